# The test-seam finder's own cases (scripts/find-test-seams).
find_package(Python3 COMPONENTS Interpreter)
if(VNT_TESTS AND Python3_FOUND)
  add_test(NAME TestSeams.OwnCases COMMAND Python3::Interpreter ${VNT_ROOT}/cmake/TestSeamsTest/TestSeamsTest.py)
endif()
