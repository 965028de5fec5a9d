#pragma once
// Test support: answers the modal windows that code under test opens, as a
// user would. Each time a modal dialog, message box or popup menu is shown,
// the next step of the script runs with it, once the window is up; a step
// added with ThenOnActive runs instead as soon as the step before it has
// returned, on the modal window then active (the dialog that stayed open
// after its message box). A window that comes when the script has no step
// left is recorded and closed, and so are the modal windows still open when
// no step ran for five seconds, so a test fails instead of hanging. The
// progress window of long work (RunWithProgressWindow) is left alone.

#include <QMessageBox>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace controls_test {

class ModalDriver {
public:
    using Step = std::function<void(QWidget& window)>;

    ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;
    ~ModalDriver();

    ModalDriver& Then(Step step);
    ModalDriver& ThenOnActive(Step step);
    // A message box: keeps its title and text, presses the button.
    ModalDriver& ThenMessage(QMessageBox::StandardButton button = QMessageBox::Ok);

    // The message boxes seen, as "title|text".
    const std::vector<std::string>& Messages() const { return messages_; }
    std::string LastMessage() const { return messages_.empty() ? std::string() : messages_.back(); }
    // Windows that came with no step left (their titles).
    const std::vector<std::string>& Unexpected() const { return unexpected_; }
    std::size_t StepsLeft() const { return steps_.size(); }

    // Called by the event filter.
    void OnShown(QWidget& window);

private:
    class Filter;
    struct Entry {
        Step step;
        bool onShown;
    };

    void Run(QWidget& window);
    void ContinueIfDue();
    void WatchForStall(std::size_t stepsRunBefore);

    std::deque<Entry> steps_;
    std::size_t stepsRun_ = 0;
    std::vector<std::string> messages_;
    std::vector<std::string> unexpected_;
    Filter* filter_;
};

// Saves a picture of the window as window-grabs/<name>.png in the test's
// working folder (under the build folder), kept as a test artefact.
void SaveWindowGrab(QWidget& window, const std::string& name);

// Types the text into the focused or given widget as key presses.
void TypeText(QWidget& widget, const std::string& text);

}  // namespace controls_test
