# Project warning set, applied per target.
add_library(analyzer_warnings INTERFACE)
target_compile_options(analyzer_warnings INTERFACE -Wall -Wextra -Wshadow -Wformat=2)
if(CMAKE_CROSSCOMPILING AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  # GCC notes each argument whose passing changed with its 7.1 ARM ABI fix (std::vector iterators, in
  # hundreds); every object here comes from one compiler, so the notes only bury real warnings.
  target_compile_options(analyzer_warnings INTERFACE -Wno-psabi)
endif()
if(ANALYZER_WARNINGS_AS_ERRORS)
  target_compile_options(analyzer_warnings INTERFACE -Werror)
endif()

# Common settings of every project target: warnings, sanitizers, the platform switch and 64-bit time.
add_library(analyzer_options INTERFACE)
target_link_libraries(analyzer_options INTERFACE analyzer_warnings analyzer_sanitizers Threads::Threads)
if(ANALYZER_SIMULATION)
  target_compile_definitions(analyzer_options INTERFACE ANALYZER_SIMULATION=1)
endif()
if(CMAKE_CROSSCOMPILING)
  # The board is 32-bit: keep dates and file offsets valid past 2038 and 2 GiB.
  target_compile_definitions(analyzer_options INTERFACE _FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()
