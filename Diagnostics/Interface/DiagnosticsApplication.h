#pragma once
// CVNTDiagnosticsApp: which face the program shows, and showing it. The full
// interface unless the command line asks for the minimal one; the program
// ends when the dialog it showed (and, from the minimal interface, the full
// dialog it opened) closes.

#include <string>

class CVNTDiagnosticsApp {
public:
    // commandLine: the program's arguments joined by blanks.
    explicit CVNTDiagnosticsApp(const std::string& commandLine);

    bool IsFullInterface() const { return fullInterface_; }
    // Shows the chosen dialog modally and returns when it has closed.
    void Run();

private:
    bool fullInterface_ = true;
};
