#include <iostream>

#include "AdminTool/VNTAdmin/VNTAdminCommand.h"

int main(int argc, char** argv) {
    return RunVNTAdmin(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
