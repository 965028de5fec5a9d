#pragma once
// The status updaters of the tools' windows. A long operation reports to a
// StatusUpdater and asks it whether the user wants to stop.
//
// WindowsStatusUpdater holds the abort request. MinimalStatusUpdater runs
// the operation on the window's own thread and keeps the window alive: each
// call lets pending window events run, the window's title shows the status,
// and a logged line beginning "ERROR:" is remembered.

#include <atomic>

#include "Sharewell/Log/StatusUpdater.h"

class QWidget;

// On the thread that owns the windows: lets every pending window event run
// (a request to quit the application stays pending for after the
// operation). On any other thread: nothing.
void PumpPendingMessages();

class WindowsStatusUpdater : public StatusUpdater {
public:
    // Lets pending window events run, then answers the abort request.
    bool IsAbortRequested() override;
    virtual void RequestAbort();
    virtual void ClearAbortRequest();

private:
    std::atomic<bool> abortRequested_{false};
};

class MinimalStatusUpdater : public WindowsStatusUpdater {
public:
    explicit MinimalStatusUpdater(QWidget& window);

    void LogMessage(std::string_view text) override;
    void SetStatus(std::string_view text) override;
    void Step() override;
    void SetProgress(int value) override;
    void SetRange(int low, int high) override;
    void SetValue(int value) override;
    virtual bool ErrorSeen() const { return errorSeen_; }

private:
    QWidget& window_;
    bool errorSeen_ = false;
};
