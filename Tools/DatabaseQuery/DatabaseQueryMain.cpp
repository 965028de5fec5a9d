#include <iostream>
#include <string>
#include <vector>

#include "Tools/DatabaseQuery/DatabaseQueryCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = RunDatabaseQuery(arguments, std::cin, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
