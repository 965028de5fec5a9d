#pragma once
// Long work of a window (propagation, re-signing) off the window's thread:
// a modal window shows the work's status text and progress while the work
// runs on a thread of its own, and its Cancel button asks the work to stop
// (the work sees it at its next IsAbortRequested). The window stays until
// the work has ended; a failure of the work is raised again on the
// window's thread.
//
// Work that cannot stop part way (one that would leave half a change) runs
// without the Cancel button.
//
// The window is "ProgressWindow", its parts "Status", "Progress" and "Cancel".

#include <functional>
#include <string>

class QWidget;
class StatusUpdater;

void RunWithProgressWindow(QWidget* parent, const std::string& title,
                           const std::function<void(StatusUpdater& status)>& work, bool cancellable = true);
