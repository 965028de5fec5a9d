/*
 * Passes the arguments after the program name to RunTrustCheck and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "Tools/TrustCheck/TrustCheck.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = RunTrustCheck(arguments, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
