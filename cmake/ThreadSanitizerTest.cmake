# The ThreadSanitizer build (VELMO_TSAN): the threaded tests and the libraries they link, all built
# with -fsanitize=thread: the threaded render test (with the threaded document writer's test) and
# the export and batch export windows' worker tests. dev.sh runs them after the main test run.
if(VELMO_SANITIZE)
  message(FATAL_ERROR "ThreadSanitizer cannot be combined with VELMO_SANITIZE's AddressSanitizer")
endif()
add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
add_link_options(-fsanitize=thread)

foreach(folder platform framework/core framework/graphics framework/media framework/gui lib_kavo scripting library legacy app)
  add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
endforeach()

find_package(GTest REQUIRED)
# The document writer formats layers on several threads too.
add_executable(renderthreads_tsan ${CMAKE_SOURCE_DIR}/tests/lib_kavo/render/renderthreads_test.cpp
                                  ${CMAKE_SOURCE_DIR}/tests/lib_kavo/document/kavodoc_layerblocks_test.cpp)
target_link_libraries(renderthreads_tsan PRIVATE lib_kavo GTest::gtest_main)
target_include_directories(renderthreads_tsan PRIVATE ${CMAKE_SOURCE_DIR})

# The export and render windows and their threads, with the window's and the application's own threads.
add_executable(exportwindow_tsan ${CMAKE_SOURCE_DIR}/tests/app/exportwindows/animwnd_test.cpp
                                 ${CMAKE_SOURCE_DIR}/tests/app/exportwindows/renderwnd_test.cpp)
target_link_libraries(exportwindow_tsan PRIVATE velmo_app GTest::gtest_main)
target_include_directories(exportwindow_tsan PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(exportwindow_tsan PRIVATE VELMO_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/Resources"
                           VELMO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")

# The batch export window's worker, the same way.
add_executable(batchwindow_tsan ${CMAKE_SOURCE_DIR}/tests/app/exportwindows/batchwnd_test.cpp)
target_link_libraries(batchwindow_tsan PRIVATE velmo_app GTest::gtest_main)
target_include_directories(batchwindow_tsan PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(batchwindow_tsan PRIVATE VELMO_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/Resources"
                           VELMO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
