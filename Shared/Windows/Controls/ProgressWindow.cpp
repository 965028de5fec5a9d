#include "Windows/Controls/ProgressWindow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <thread>

#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/WindowsStatusUpdater.h"

namespace {

class ProgressWindowDialog : public QDialog {
public:
    ProgressWindowDialog(QWidget* parent, const std::string& title, bool cancellable)
        : QDialog(parent), cancellable_(cancellable) {
        setObjectName(QStringLiteral("ProgressWindow"));
        setWindowTitle(AnsiToQString(title));
        setModal(true);
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("Status"));
        status_->setMinimumWidth(360);
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("Progress"));
        bar_->setRange(0, 0);
        cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
        cancel_->setObjectName(QStringLiteral("Cancel"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(status_);
        layout->addWidget(bar_);
        layout->addWidget(cancel_, 0, Qt::AlignRight);
        connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
        cancel_->setVisible(cancellable);
    }

    void SetStatus(const QString& text) { status_->setText(text); }
    void SetRange(int low, int high) { bar_->setRange(low, std::max(low, high)); }
    void SetValue(int value) { bar_->setValue(value); }
    void Step() { bar_->setValue(bar_->value() + 1); }

    void Finish() {
        finished_ = true;
        QDialog::accept();
    }

    std::function<void()> onCancel;

    // Closing or Escape asks the work to stop; the window goes when it has.
    void reject() override { Cancel(); }
    void accept() override {}

private:
    void Cancel() {
        if (finished_ || !cancellable_) return;
        cancel_->setEnabled(false);
        status_->setText(QStringLiteral("Cancelling..."));
        if (onCancel) onCancel();
    }

    QLabel* status_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool finished_ = false;
    bool cancellable_;
};

// Forwards every report of the worker to the window, on the window's thread.
class ProgressWindowStatusUpdater : public WindowsStatusUpdater {
public:
    explicit ProgressWindowStatusUpdater(ProgressWindowDialog& window) : window_(&window) {}

    void LogMessage(std::string_view) override {}
    void SetStatus(std::string_view text) override {
        Post([text = AnsiToQString(text)](ProgressWindowDialog& window) { window.SetStatus(text); });
    }
    void Step() override {
        Post([](ProgressWindowDialog& window) { window.Step(); });
    }
    void SetProgress(int value) override { SetValue(value); }
    void SetRange(int low, int high) override {
        Post([low, high](ProgressWindowDialog& window) { window.SetRange(low, high); });
    }
    void SetValue(int value) override {
        Post([value](ProgressWindowDialog& window) { window.SetValue(value); });
    }

private:
    template <typename Change>
    void Post(Change change) {
        QPointer<ProgressWindowDialog> window = window_;
        QMetaObject::invokeMethod(
            window_,
            [window, change] {
                if (window) change(*window);
            },
            Qt::QueuedConnection);
    }

    ProgressWindowDialog* window_;
};

}  // namespace

void RunWithProgressWindow(QWidget* parent, const std::string& title,
                           const std::function<void(StatusUpdater& status)>& work, bool cancellable) {
    ProgressWindowDialog window(parent, title, cancellable);
    ProgressWindowStatusUpdater status(window);
    window.onCancel = [&status] { status.RequestAbort(); };
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work(status);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &window, [&window] { window.Finish(); }, Qt::QueuedConnection);
    });
    window.exec();
    worker.join();
    if (failure) std::rethrow_exception(failure);
}
