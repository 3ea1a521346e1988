# The compiler settings every build of the tree shares (the programs and the fuzz
# targets): C++20, the warnings, -Werror on request, and std::source_location where the
# compiler's library lacks the class.
#
#   -DWERROR=ON      warnings are errors (the default of a build with the tests)
#   -DSANITIZE=ON    AddressSanitizer and UndefinedBehaviorSanitizer

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

add_compile_options(-Wall -Wextra -Wshadow)
# GCC 12 at -O3 (Release) takes std::string's operator+ with a literal, and the
# assignment of a one-character literal, for an overlapping memcpy of 2^63 bytes (GCC
# bug 105329, fixed in GCC 13): a false -Wrestrict, off for GCC 12 alone.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
# Off by default here; the main build turns it on with the tests (CMakeLists.txt).
option(WERROR "Treat compiler warnings as errors" OFF)
if(WERROR)
  add_compile_options(-Werror)
endif()

option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The programs carry GCC's C++ runtime (libstdc++, libgcc) in themselves. A later run of
# the announcer starts six C++ programs (itself, the interpreter three times, HIGH and
# IMPRT), and loading the shared C++ library was nearly half of each start (0.6 of
# 1.4 ms) and 1.1 MiB of each one's memory. Not with the sanitizers, whose runtime
# takes the shared one, nor with clang (the fuzz targets).
if(NOT SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -static-libstdc++ -static-libgcc")
endif()

# clang 14 with libstdc++ 12 has <source_location> without the class.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -std=c++20)
check_cxx_source_compiles([[
#include <source_location>
int main() { return static_cast<int>(std::source_location::current().line()) - 2; }
]] HAVE_STD_SOURCE_LOCATION)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT HAVE_STD_SOURCE_LOCATION)
  include_directories(BEFORE ${CMAKE_CURRENT_LIST_DIR}/../common/compat)
endif()
