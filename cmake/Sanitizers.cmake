add_library(analyzer_sanitizers INTERFACE)
if(ANALYZER_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(ANALYZER_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ANALYZER_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ANALYZER_SANITIZE must be '', 'address' or 'thread'")
endif()
if(ANALYZER_SANITIZE STREQUAL "address" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12's -Wmaybe-uninitialized misfires inside libstdc++ (std::regex, std::function) once ASan
  # instruments the code at -O2; it stays an error in the TSan and board builds.
  list(APPEND _san -Wno-error=maybe-uninitialized)
endif()
if(_san)
  target_compile_options(analyzer_sanitizers INTERFACE ${_san})
  target_link_options(analyzer_sanitizers INTERFACE ${_san})
endif()

# Fuzz build (clang): every library is instrumented for coverage; the fuzz programs link libFuzzer.
option(ANALYZER_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(ANALYZER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ANALYZER_FUZZ needs clang: CC=clang CXX=clang++")
  endif()
  target_compile_options(analyzer_sanitizers INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(analyzer_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
