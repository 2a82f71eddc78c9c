# Cross-build for 32-bit ARM Linux (armhf: ARMv7, hard-float) with Debian's
# g++-arm-linux-gnueabihf. As for aarch64, the libraries are Debian's multiarch -dev
# packages (:armhf), where this compiler and its linker look by themselves, and the
# programs of the build run under qemu-user with the host's root as theirs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

find_program(INTERSECT_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${INTERSECT_QEMU_ARM} -L /)
