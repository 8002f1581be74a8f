# Warnings and sanitizers for every target of the project, in one place.
function(set_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 reports impossible overlaps inside inlined std::string code at -O2 and above
  # (a known false positive of its -Wrestrict), never in our own code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  # Clang 14 crashes while it notes the calls of a failed constant evaluation that point into a
  # `_cp` literal. A note of one call avoids it for a local std::string made from one; other
  # forms (a literal handed to a call inside a lambda) still crash it, so literals of messages
  # stand at namespace scope.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
    target_compile_options(${target} PRIVATE -fconstexpr-backtrace-limit=1)
  endif()
  if(VANTARO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(VANTARO_FUZZ)
    # Undefined behaviour stops the run like a crash, so the fuzzer keeps the input.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# The include root of one folder: a directory in the build tree that holds nothing but a link
# named like the folder's path (include/NAME/model -> the source folder model/). A target sees
# the headers of the folders it links and of no other, so a header of a higher layer included
# from a lower one does not compile.
function(vantaro_include_root out name folder_dir)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${folder_dir})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${rel})
    file(CREATE_LINK ${folder_dir} ${root}/${rel} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# A library of one folder: vantaro_add_library(NAME SOURCES ... [DEPS ...]). DEPS are exactly the
# libraries whose headers the folder includes; they are public, as the folder's headers include
# theirs.
function(vantaro_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  vantaro_include_root(root ${name} ${CMAKE_CURRENT_SOURCE_DIR})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_options(${name})
endfunction()

# The include root of the test helpers (tests/...), for tests, fuzz targets and benchmarks.
function(vantaro_use_test_helpers target)
  vantaro_include_root(root vantaro_tests ${PROJECT_SOURCE_DIR}/tests)
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# A test binary: vantaro_add_test(NAME [POSTGRES] SOURCES ... [DEPS ...]); each case shows in
# ctest. POSTGRES: its cases run with the throwaway PostgreSQL server of cmake/pg_scratch.cmake
# (VANTARO_TEST_PG holds its connection string).
function(vantaro_add_test name)
  cmake_parse_arguments(ARG "POSTGRES" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VANTARO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  vantaro_use_test_helpers(${name})
  set_options(${name})
  if(ARG_POSTGRES)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES FIXTURES_REQUIRED pg_server
                 ENVIRONMENT "VANTARO_TEST_PG=${VANTARO_TEST_PG_CONNINFO}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
