# The fuzz build (VELMO_FUZZ, clang only): the libraries the readers live in, instrumented for
# libFuzzer and built with AddressSanitizer and UndefinedBehaviorSanitizer, and the targets in
# fuzz/. dev.sh runs each target over its seeds and its kept crash inputs.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELMO_FUZZ needs clang (libFuzzer); configure with CXX=clang++-14")
endif()
if(VELMO_SANITIZE OR VELMO_TSAN)
  message(FATAL_ERROR "VELMO_FUZZ brings its own sanitizers: leave VELMO_SANITIZE and VELMO_TSAN off")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
                    -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined,float-cast-overflow)
# Pictures up to 2^20 pixels: a larger one is refused as too large, as one above 2^28 is elsewhere.
add_compile_definitions(VELMO_ASSERTS=1 VELMO_MAX_IMAGE_PIXELS=1048576)

foreach(folder platform framework/core framework/graphics framework/media framework/gui lib_kavo legacy library)
  add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
endforeach()
add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
