# The core library, morva_core, built outside R from src/ with the engine that src/Makevars would
# choose; shared by the tests here and by the benchmarks in bench/.
# The very Armadillo headers that the R package compiles with.
execute_process(
  COMMAND Rscript -e "cat(system.file('include', package = 'RcppArmadillo'))"
  OUTPUT_VARIABLE ARMADILLO_INCLUDE
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${ARMADILLO_INCLUDE}/armadillo")
  message(FATAL_ERROR "RcppArmadillo's headers not found (got '${ARMADILLO_INCLUDE}')")
endif()

set(MORVA_SRC ${CMAKE_CURRENT_LIST_DIR}/../../src)
file(GLOB MORVA_CORE_SOURCES CONFIGURE_DEPENDS
  ${MORVA_SRC}/core/*.cpp ${MORVA_SRC}/xi/*.cpp
  ${MORVA_SRC}/surrogates/*.cpp ${MORVA_SRC}/analyses/*.cpp)

find_package(Threads REQUIRED)
add_library(morva_core STATIC ${MORVA_CORE_SOURCES})
target_link_libraries(morva_core PUBLIC Threads::Threads)
target_include_directories(morva_core PUBLIC ${MORVA_SRC})
target_include_directories(morva_core SYSTEM PUBLIC ${ARMADILLO_INCLUDE})
target_compile_options(morva_core PRIVATE -Wall -Wextra)

# The transform engine, as src/Makevars chooses it: MORVA_FFT=armadillo in the environment at
# configure time selects Armadillo's built-in engine, anything else but fftw is refused.
set(MORVA_FFT "$ENV{MORVA_FFT}")
if(MORVA_FFT STREQUAL "armadillo")
  target_compile_definitions(morva_core PUBLIC MORVA_FFT_ARMADILLO)
elseif(MORVA_FFT STREQUAL "" OR MORVA_FFT STREQUAL "fftw")
  find_path(FFTW3_INCLUDE_DIR fftw3.h REQUIRED)
  find_library(FFTW3_LIBRARY fftw3 REQUIRED)
  target_include_directories(morva_core SYSTEM PUBLIC ${FFTW3_INCLUDE_DIR})
  target_link_libraries(morva_core PUBLIC ${FFTW3_LIBRARY})
else()
  message(FATAL_ERROR "MORVA_FFT must be fftw or armadillo, not '${MORVA_FFT}'")
endif()
