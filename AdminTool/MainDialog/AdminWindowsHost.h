#pragma once
// The administration program's windows: the program's main makes one host
// and gives its factory to RunVNTAdmin. A run that the windows answer (the
// installers' form, or no argument at all, which opens the main dialog) gets
// them when a display is there; the application object is made then, so
// --help and the commands never need one. Without a display the console
// answers.
//
//     int main(int argc, char** argv) {
//         AdminWindowsHost windows(argc, argv);
//         return RunVNTAdmin(arguments, std::cout, std::cerr, windows.Factory());
//     }

#include <memory>

#include "AdminTool/VNTAdmin/VNTAdminCommand.h"

class QApplication;

class AdminWindowsHost {
public:
    AdminWindowsHost(int& argc, char** argv);
    AdminWindowsHost(const AdminWindowsHost&) = delete;
    AdminWindowsHost& operator=(const AdminWindowsHost&) = delete;
    ~AdminWindowsHost();

    AdminWindowsFactory Factory();

    // Whether windows can be shown: a platform chosen by QT_QPA_PLATFORM,
    // or an X11 or Wayland display.
    static bool IsDisplayAvailable();

private:
    void StartApplication();

    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> application_;
};

// The main dialog's pages beyond its own: the replication servers.
void RegisterStandardAdminDialogPages();
