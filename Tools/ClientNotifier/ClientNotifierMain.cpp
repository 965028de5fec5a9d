#include <iostream>
#include <string>
#include <vector>

#include "Tools/ClientNotifier/ClientNotifier.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = RunClientNotifier(arguments, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
