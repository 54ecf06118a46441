# The core library, morva_core, built outside R from the sources beside this file with the engine
# that ./configure would choose; included by the C++ tests (tests/cpp) and the benchmarks (bench/).
# The very Armadillo headers that the R package compiles with.
execute_process(
  COMMAND Rscript -e "cat(system.file('include', package = 'RcppArmadillo'))"
  OUTPUT_VARIABLE ARMADILLO_INCLUDE
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${ARMADILLO_INCLUDE}/armadillo")
  message(FATAL_ERROR "RcppArmadillo's headers not found (got '${ARMADILLO_INCLUDE}')")
endif()

set(MORVA_SRC ${CMAKE_CURRENT_LIST_DIR})
file(GLOB MORVA_CORE_SOURCES CONFIGURE_DEPENDS
  ${MORVA_SRC}/core/*.cpp ${MORVA_SRC}/xi/*.cpp
  ${MORVA_SRC}/surrogates/*.cpp ${MORVA_SRC}/analyses/*.cpp ${MORVA_SRC}/registered/*.cpp)

find_package(Threads REQUIRED)
add_library(morva_core STATIC ${MORVA_CORE_SOURCES})
target_link_libraries(morva_core PUBLIC Threads::Threads)
target_include_directories(morva_core PUBLIC ${MORVA_SRC})
target_include_directories(morva_core SYSTEM PUBLIC ${ARMADILLO_INCLUDE})
target_compile_options(morva_core PRIVATE -Wall -Wextra)

# The transform engine, chosen as ./configure chooses it, from MORVA_FFT in the environment at
# configure time: fftw requires FFTW, armadillo selects Armadillo's built-in engine, unset takes
# FFTW when it is found and Armadillo's engine otherwise; anything else is refused.
set(MORVA_FFT "$ENV{MORVA_FFT}")
if(NOT (MORVA_FFT STREQUAL "" OR MORVA_FFT STREQUAL "fftw" OR MORVA_FFT STREQUAL "armadillo"))
  message(FATAL_ERROR "MORVA_FFT must be fftw or armadillo, not '${MORVA_FFT}'")
endif()
if(NOT MORVA_FFT STREQUAL "armadillo")
  find_path(FFTW3_INCLUDE_DIR fftw3.h)
  find_library(FFTW3_LIBRARY fftw3)
  if(NOT FFTW3_INCLUDE_DIR OR NOT FFTW3_LIBRARY)
    if(MORVA_FFT STREQUAL "fftw")
      message(FATAL_ERROR "MORVA_FFT=fftw, but FFTW 3 was not found (libfftw3-dev on Debian)")
    endif()
    message(STATUS "FFTW 3 not found: the core uses Armadillo's built-in transforms")
    set(MORVA_FFT "armadillo")
  endif()
endif()
if(MORVA_FFT STREQUAL "armadillo")
  target_compile_definitions(morva_core PUBLIC MORVA_FFT_ARMADILLO)
else()
  target_include_directories(morva_core SYSTEM PUBLIC ${FFTW3_INCLUDE_DIR})
  target_link_libraries(morva_core PUBLIC ${FFTW3_LIBRARY})
endif()
