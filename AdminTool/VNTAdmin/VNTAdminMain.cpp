#include <iostream>

#include "AdminTool/MainDialog/AdminWindowsHost.h"
#include "AdminTool/VNTAdmin/VNTAdminCommand.h"

int main(int argc, char** argv) {
    // The windows answer a run without a command when there is a display.
    AdminWindowsHost windows(argc, argv);
    return RunVNTAdmin(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, windows.Factory());
}
