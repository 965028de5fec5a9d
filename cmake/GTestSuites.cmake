# Run after a test program is linked (vnt_test): lists its GoogleTest suites
# and writes one CTest test per suite to CTEST_FILE, named PROGRAM/SUITE and
# running the suite's cases in one process. A process per case would spend
# most of a sanitizer run starting instrumented programs.
#
#   cmake -D TEST_EXECUTABLE=... -D TEST_NAME=... -D CTEST_FILE=...
#         -D WORKING_DIRECTORY=... -D BINARY_DIR=... -P GTestSuites.cmake
#
# Every suite sees the build folder (VNT_TEST_BINARY_DIR) and waits for the
# run's schema template (Database/Schema/SchemaTemplate.h).

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}\n${errors}")
endif()

set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite line: "Suite." or "Prefix/Suite/0.", maybe followed by a comment.
  if(line MATCHES "^([A-Za-z_][^ .#]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    set(name "${TEST_NAME}/${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] "
      "ENVIRONMENT [==[VNT_TEST_BINARY_DIR=${BINARY_DIR}]==] FIXTURES_REQUIRED vnt_schema_template)\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}.new" "${script}")
file(RENAME "${CTEST_FILE}.new" "${CTEST_FILE}")
