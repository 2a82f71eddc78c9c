# Cross-build for big-endian 64-bit IBM Z Linux (s390x) with Debian's g++-s390x-linux-gnu.
# The compiler brings its own C and C++ libraries (/usr/s390x-linux-gnu). The libraries of
# the tests (zlib, libpng, MPFR, GMP, GoogleTest) are Debian's s390x packages unpacked, not
# installed, into build/root-s390x by scripts/setup.sh s390x: installed, a multiarch
# package needs a foreign C library of exactly the host's version, which a mirror need not
# carry for s390x. The programs of the build run under qemu-user on the compiler's C
# library and find the unpacked ones through their run paths.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)

get_filename_component(INTERSECT_S390X_ROOT "${CMAKE_CURRENT_LIST_DIR}/../build/root-s390x" ABSOLUTE)
if(NOT EXISTS "${INTERSECT_S390X_ROOT}/usr/include/mpfr.h")
  message(FATAL_ERROR "No s390x libraries in ${INTERSECT_S390X_ROOT}: run scripts/setup.sh s390x")
endif()
# Searched under the unpacked root first; the compiler's own files and the host's
# programs as ever.
set(CMAKE_FIND_ROOT_PATH "${INTERSECT_S390X_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# gmp.h sits in the machine's own folder, which the compiler searches only in its own root.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    "${INTERSECT_S390X_ROOT}/usr/include/s390x-linux-gnu" "${INTERSECT_S390X_ROOT}/usr/include")
# A run path (not a run-only path) in the programs, so that the unpacked libraries find
# each other too (libpng its zlib, MPFR its GMP).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--disable-new-dtags -Wl,-rpath-link,${INTERSECT_S390X_ROOT}/usr/lib/s390x-linux-gnu")

find_program(INTERSECT_QEMU_S390X qemu-s390x REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${INTERSECT_QEMU_S390X} -L /usr/s390x-linux-gnu)
