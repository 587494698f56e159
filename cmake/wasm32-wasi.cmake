# Cross-compiling Velt's command line to a WebAssembly (WASI) command module with Debian's
# clang 22 and its WebAssembly libraries:
#   clang-22 lld-22 wasi-libc libc++-22-dev-wasm32 libc++abi-22-dev-wasm32 libclang-rt-22-dev-wasm32
# The configure preset `web` uses this file.
#
# Debian's clang ends the WebAssembly include path with the host's own include folders, so a
# host header could slip into the module unnoticed: -nostdinc leaves them out and the WebAssembly
# folders are named one by one. The one host library the module uses, nlohmann/json (headers
# only, portable), is reached through a folder of the build tree that holds nothing but it.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# wasm32-wasi, not wasm32-wasip1: Debian's libc++ for WebAssembly lies under the wasm32-wasi
# names. clang calls the old name deprecated, a warning that only -Wno-deprecated silences.
set(VELT_WASM_TARGET wasm32-wasi)
set(VELT_WASM_LLVM /usr/lib/llvm-22)

find_program(VELT_WASM_CXX NAMES clang++-22 PATHS ${VELT_WASM_LLVM}/bin NO_DEFAULT_PATH)
find_program(VELT_WASM_CXX NAMES clang++-22)
if(NOT VELT_WASM_CXX)
  message(FATAL_ERROR "The web build needs clang 22 (Debian: clang-22 lld-22 wasi-libc "
                      "libc++-22-dev-wasm32 libc++abi-22-dev-wasm32 libclang-rt-22-dev-wasm32)")
endif()
set(CMAKE_CXX_COMPILER ${VELT_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET ${VELT_WASM_TARGET})
set(CMAKE_EXECUTABLE_SUFFIX .wasm)

set(VELT_WASM_INCLUDES
  /usr/include/${VELT_WASM_TARGET}/c++/v1
  ${VELT_WASM_LLVM}/lib/clang/22/include
  /usr/include/${VELT_WASM_TARGET})
set(velt_wasm_flags "-Wno-deprecated -nostdinc")
foreach(dir ${VELT_WASM_INCLUDES})
  string(APPEND velt_wasm_flags " -isystem ${dir}")
endforeach()
set(CMAKE_CXX_FLAGS_INIT "${velt_wasm_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wno-deprecated")
# The compiler check links a program, which a WebAssembly linker does as any other.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Nothing of the host is searched for: packages, libraries and headers come from the folders
# above; programs (node, wasm-opt, gzip) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/lib/${VELT_WASM_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(VELT_WEB ON CACHE BOOL "Build the WebAssembly module of the command line" FORCE)
