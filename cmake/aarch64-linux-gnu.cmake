# Cross-build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu. The arm64 libraries
# are Debian's multiarch -dev packages (libraries under /usr/lib/aarch64-linux-gnu, their
# machine-specific headers under /usr/include/aarch64-linux-gnu), where this compiler and
# its linker look by themselves. The programs of the build run under qemu-user, no binfmt
# needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# No re-rooted search: the host's own libraries sit under /usr/lib/x86_64-linux-gnu, where
# the library architecture above keeps the searches from looking.
# The emulated programs load the arm64 C library of the multiarch packages (libc6:arm64),
# under the host's own root. Not the cross-compiler's copy in /usr/aarch64-linux-gnu: a
# child forked under qemu-user with that one (2.36-8) spins for ever before its first
# system call.
find_program(INTERSECT_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${INTERSECT_QEMU_AARCH64} -L /)
