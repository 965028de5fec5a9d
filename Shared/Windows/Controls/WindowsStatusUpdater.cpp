#include "Windows/Controls/WindowsStatusUpdater.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include "Windows/Controls/ControlTexts.h"

void PumpPendingMessages() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WindowsStatusUpdater::IsAbortRequested() {
    PumpPendingMessages();
    return abortRequested_;
}

void WindowsStatusUpdater::RequestAbort() { abortRequested_ = true; }
void WindowsStatusUpdater::ClearAbortRequest() { abortRequested_ = false; }

MinimalStatusUpdater::MinimalStatusUpdater(QWidget& window) : window_(window) {}

void MinimalStatusUpdater::LogMessage(std::string_view text) {
    if (text.starts_with("ERROR:")) errorSeen_ = true;
    PumpPendingMessages();
}

void MinimalStatusUpdater::SetStatus(std::string_view text) {
    window_.setWindowTitle(AnsiToQString(text));
    PumpPendingMessages();
}

void MinimalStatusUpdater::Step() { PumpPendingMessages(); }
void MinimalStatusUpdater::SetProgress(int) { PumpPendingMessages(); }
void MinimalStatusUpdater::SetRange(int, int) { PumpPendingMessages(); }
void MinimalStatusUpdater::SetValue(int) { PumpPendingMessages(); }
