/*
 * Settles once, at construction, which dialog to show; Run then blocks in that dialog's modal loop
 * until it closes, so a QApplication must exist before Run is called.
 */
#include "Diagnostics/Interface/DiagnosticsApplication.h"

#include "Diagnostics/Application/CommandLineSwitches.h"
#include "Diagnostics/Interface/MainDialog.h"
#include "Diagnostics/Interface/MinimalDialog.h"

CVNTDiagnosticsApp::CVNTDiagnosticsApp(const std::string& commandLine)
    : fullInterface_(!AsksForMinimalInterface(ParseCommandLineSwitches(commandLine))) {}

void CVNTDiagnosticsApp::Run() {
    if (fullInterface_) {
        CVNTDiagnosticsDlg dialog;
        dialog.exec();
    } else {
        CMinimalDiagnosticDialog dialog;
        dialog.exec();
    }
}
