# Targets are made from the files that stand in a folder, so that adding a
# class means adding its file pair and its test, nothing more:
#   foo.cc, foo.h      part of the folder's library
#   foo_test.cc        a unit test of it
#   *_bench.cc         benchmarks (bench/ only)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# lexcore_add_sources(target dir): a static library of the non-test sources
# under dir (recursively), and an object library target_obj of the same
# objects for the shared libraries.
function(lexcore_add_sources target dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cc ${dir}/*.c)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cc$")
  list(FILTER srcs EXCLUDE REGEX "_bench\\.cc$")
  list(FILTER srcs EXCLUDE REGEX "/testdata/")
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cc)
  endif()
  add_library(${target}_obj OBJECT ${srcs})
  target_compile_definitions(${target}_obj PRIVATE LEXCORE_BUILDING)
  add_library(${target} STATIC $<TARGET_OBJECTS:${target}_obj>)
endfunction()

# lexcore_add_unit_tests(name dir lib): one test program of every *_test.cc
# directly in dir and its subfolders, registered with CTest test by test.
function(lexcore_add_unit_tests name dir lib)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cc)
  if(NOT tests)
    return()
  endif()
  set(exe unit_${name})
  add_executable(${exe} ${tests})
  target_link_libraries(${exe} PRIVATE ${lib} lxtestsupport GTest::gmock GTest::gtest_main)
  # Labelled unit (beside the code) or e2e (under tests/), for ctest -L.
  if(name STREQUAL "e2e")
    set(label e2e)
  else()
    set(label unit)
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label} ENVIRONMENT "TZ=UTC;LEXCORE_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
endfunction()
