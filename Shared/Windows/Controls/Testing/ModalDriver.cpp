#include "Windows/Controls/Testing/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <utility>

namespace controls_test {

class ModalDriver::Filter : public QObject {
public:
    explicit Filter(ModalDriver& driver) : driver_(driver) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !widget->isWindow()) return false;
        const bool modal = widget->isModal() || dynamic_cast<QMenu*>(widget) != nullptr;
        if (!modal || widget->windowType() == Qt::ToolTip) return false;
        QPointer<QWidget> shown(widget);
        QTimer::singleShot(0, this, [this, shown] {
            if (shown && shown->isVisible()) driver_.OnShown(*shown);
        });
        return false;
    }

private:
    ModalDriver& driver_;
};

ModalDriver::ModalDriver() : filter_(new Filter(*this)) { qApp->installEventFilter(filter_); }

ModalDriver::~ModalDriver() {
    qApp->removeEventFilter(filter_);
    delete filter_;
}

ModalDriver& ModalDriver::Then(Step step) {
    steps_.push_back({std::move(step), true});
    return *this;
}

ModalDriver& ModalDriver::ThenOnActive(Step step) {
    steps_.push_back({std::move(step), false});
    return *this;
}

void ModalDriver::Run(QWidget& window) {
    // The window a user works in is the active one, where the focus goes.
    QApplication::setActiveWindow(&window);
    Step step = std::move(steps_.front().step);
    steps_.pop_front();
    ++stepsRun_;
    step(window);
    ContinueIfDue();
}

namespace {

// The progress window of long work is no question: the script never answers
// it, and it goes by itself when the work ends.
bool IsProgressWindow(const QWidget& window) { return window.objectName() == QStringLiteral("ProgressWindow"); }

}  // namespace

void ModalDriver::WatchForStall(std::size_t stepsRunBefore) {
    QTimer::singleShot(5000, filter_, [this, stepsRunBefore] {
        if (stepsRun_ != stepsRunBefore) return;
        QWidget* active = QApplication::activeModalWidget();
        if (active != nullptr && IsProgressWindow(*active)) {
            WatchForStall(stepsRunBefore);  // long work: wait for it
            return;
        }
        while (auto* left = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (IsProgressWindow(*left)) break;
            unexpected_.push_back("left open: " + left->windowTitle().toStdString());
            left->done(QDialog::Rejected);
            QApplication::processEvents();
            if (QApplication::activeModalWidget() == left) break;
        }
    });
}

void ModalDriver::ContinueIfDue() {
    // A window the script does not answer would wait for ever: when no step
    // ran for a while, the modal windows still open are recorded and closed,
    // so that the test fails instead.
    WatchForStall(stepsRun_);
    if (steps_.empty() || steps_.front().onShown) return;
    QTimer::singleShot(0, filter_, [this] {
        if (steps_.empty() || steps_.front().onShown) return;
        QWidget* active = QApplication::activeModalWidget();
        if (active == nullptr) {
            unexpected_.push_back("no modal window to continue on");
            steps_.pop_front();
            return;
        }
        Run(*active);
    });
}

ModalDriver& ModalDriver::ThenMessage(QMessageBox::StandardButton button) {
    return Then([this, button](QWidget& window) {
        auto* box = dynamic_cast<QMessageBox*>(&window);
        if (box == nullptr) {
            unexpected_.push_back("not a message box: " + window.windowTitle().toStdString());
            window.close();
            return;
        }
        messages_.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString());
        if (QAbstractButton* pressed = box->button(button)) {
            pressed->click();
        } else {
            unexpected_.push_back("no such button in: " + messages_.back());
            box->close();
        }
    });
}

void ModalDriver::OnShown(QWidget& window) {
    if (IsProgressWindow(window)) return;
    if (steps_.empty()) {
        std::string what = window.windowTitle().toStdString();
        if (auto* box = dynamic_cast<QMessageBox*>(&window)) what += "|" + box->text().toStdString();
        unexpected_.push_back(what);
        if (auto* dialog = dynamic_cast<QDialog*>(&window)) {
            dialog->done(QDialog::Rejected);
        } else {
            window.close();
        }
        return;
    }
    if (!steps_.front().onShown) return;  // a continuation is on its way
    Run(window);
}

void SaveWindowGrab(QWidget& window, const std::string& name) {
    QDir().mkpath(QStringLiteral("window-grabs"));
    window.grab().save(QStringLiteral("window-grabs/") + QString::fromStdString(name) + QStringLiteral(".png"));
}

void TypeText(QWidget& widget, const std::string& text) { QTest::keyClicks(&widget, QString::fromStdString(text)); }

}  // namespace controls_test
