# The code check's own cases (scripts/check-code, run by scripts/test beside
# the format check).
find_package(Python3 COMPONENTS Interpreter)
if(VNT_TESTS AND Python3_FOUND)
  add_test(NAME CodeCheck.OwnCases COMMAND Python3::Interpreter ${VNT_ROOT}/cmake/CodeCheckTest/CodeCheckTest.py)
endif()
