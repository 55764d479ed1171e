# The ThreadSanitizer build (VELMO_TSAN): the libraries the threaded render test links and that
# one test program (with the threaded document writer's test), all built with -fsanitize=thread. dev.sh runs it after the main test run.
if(VELMO_SANITIZE)
  message(FATAL_ERROR "ThreadSanitizer cannot be combined with VELMO_SANITIZE's AddressSanitizer")
endif()
add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
add_link_options(-fsanitize=thread)

foreach(folder platform framework/core framework/graphics framework/media lib_kavo)
  add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
endforeach()

find_package(GTest REQUIRED)
# The document writer formats layers on several threads too.
add_executable(renderthreads_tsan ${CMAKE_SOURCE_DIR}/tests/lib_kavo/render/renderthreads_test.cpp
                                  ${CMAKE_SOURCE_DIR}/tests/lib_kavo/document/kavodoc_layerblocks_test.cpp)
target_link_libraries(renderthreads_tsan PRIVATE lib_kavo GTest::gtest_main)
