/*
 * Passes the arguments after argv[0] and the standard streams to RunDatabaseSetup.
 */
#include <iostream>

#include "Tools/DatabaseSetup/DatabaseSetupCommand.h"

int main(int argc, char** argv) {
    return RunDatabaseSetup(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
