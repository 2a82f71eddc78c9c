# What every build of the project is, whatever the preset: the arithmetic model and the
# hardening of the programs. Stated here once; the presets add only what they are for
# (sanitizers, coverage, a cross compiler).
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

# The arithmetic model. Every operation is rounded on its own, in source order: no
# contraction into fused multiply-adds, no fast-math. The floating-point traps are part of
# the program (division by zero is run-time error 200): an operation may not be moved out
# of the branch that guards it, nor its flags assumed unseen. GCC keeps that with
# -ftrapping-math; clang, whose default is -fno-trapping-math, only with its strict
# exception behaviour. A compiler whose model cannot be stated is refused, not trusted.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(INTERSECT_ARITHMETIC_MODEL -ftrapping-math -ffp-contract=off -fno-fast-math)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(EMSCRIPTEN)
    # WebAssembly has no floating-point exceptions to trap (clang warns that it cannot
    # honour any trapping model there): its reals are the software real, which raises the
    # stops itself, in integer arithmetic.
    set(INTERSECT_ARITHMETIC_MODEL -ffp-contract=off -fno-fast-math)
  else()
    set(INTERSECT_ARITHMETIC_MODEL -ffp-exception-behavior=strict -ffp-contract=off -fno-fast-math)
  endif()
else()
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER}: the project states its arithmetic model "
                      "(trapping maths kept, no contraction, no fast-math) for GCC and clang only")
endif()
add_compile_options(${INTERSECT_ARITHMETIC_MODEL})
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The cut and the mapping check join booleans with & on purpose: every operand is
  # evaluated, without a branch on the data.
  add_compile_options(-Wno-bitwise-instead-of-logical)
endif()

# The hardening of the programs on Linux, the same in every build people run as in the
# package: position-independent executables, full RELRO with immediate binding, the
# stack protector, stack clash protection, control-flow protection where the compiler has
# it for the machine, and _FORTIFY_SOURCE where the build optimises (it needs the
# optimiser and warns without it) and runs without the sanitizers (whose own checks of the
# C library's calls take its place).
option(INTERSECT_HARDEN "Build the programs hardened (PIE, full RELRO, BIND_NOW, stack protector, FORTIFY)" ON)
if(INTERSECT_HARDEN AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT EMSCRIPTEN)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(INTERSECT_HARDENING -fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "INTERSECT_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      list(APPEND INTERSECT_HARDENING ${flag})
    endif()
  endforeach()
  # Whether the programs call the C library's checked functions, for the test that reads
  # them (tests/hardening): 1 or 0, a generator expression.
  set(INTERSECT_FORTIFIED 0)
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(optimising "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
    list(APPEND INTERSECT_HARDENING "$<${optimising}:-U_FORTIFY_SOURCE>" "$<${optimising}:-D_FORTIFY_SOURCE=2>")
    set(INTERSECT_FORTIFIED "$<IF:${optimising},1,0>")
  endif()
  add_compile_options(${INTERSECT_HARDENING})
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  set(INTERSECT_HARDENED ON)
endif()
