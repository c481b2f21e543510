# The fuzz targets build apart with clang (tests/fuzz/CMakeLists.txt) into
# <build>/fuzz, through the same compiler cache; each runs as a test for a
# bounded time beside the rest of the suite. A longer run:
#   tests/fuzz/run-fuzz gedcom 3600
option(KL_FUZZ "Build and run the fuzz targets (needs clang)" ON)
set(KL_FUZZ_SECONDS 45 CACHE STRING "How long each fuzz target runs in the suite")
if(KL_FUZZ)
  find_program(KL_CLANGXX NAMES clang++ clang++-14)
  if(NOT KL_CLANGXX)
    message(FATAL_ERROR "The fuzz targets need clang++ (scripts/setup installs it; -DKL_FUZZ=OFF builds without them)")
  endif()
  include(ExternalProject)
  ExternalProject_Add(kl_fuzz
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
    CMAKE_GENERATOR Ninja
    CMAKE_CACHE_ARGS
      -DCMAKE_CXX_COMPILER:FILEPATH=${KL_CLANGXX}
      -DCMAKE_CXX_COMPILER_LAUNCHER:STRING=${CMAKE_CXX_COMPILER_LAUNCHER}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  foreach(target gedcom date archive picture sync)
    add_test(NAME fuzz.${target}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run-fuzz ${target} ${KL_FUZZ_SECONDS} ${CMAKE_BINARY_DIR})
    # Room for a loaded machine: libFuzzer stops itself after the time given.
    math(EXPR timeout "${KL_FUZZ_SECONDS} * 3 + 120")
    # Started first among the tests (ctest starts the costly ones first where
    # no earlier run measured them): a run of fixed length that starts last
    # would end the suite alone on a single processor.
    set_tests_properties(fuzz.${target} PROPERTIES TIMEOUT ${timeout} COST ${KL_FUZZ_SECONDS})
  endforeach()
endif()
