#include "Windows/Controls/MessageBoxes.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/LogStream.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/MessageBoxesInternal.h"

std::string ApplicationCaption() { return QStringToAnsi(QCoreApplication::applicationName()); }

std::string DisplayedMessageText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        shown += text[i];
    }
    return shown;
}

MessageAnswer ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, MessageIcon icon,
                             MessageButtons buttons) {
    QMessageBox box(parent);
    box.setWindowTitle(AnsiToQString(caption.empty() ? ApplicationCaption() : caption));
    box.setText(AnsiToQString(DisplayedMessageText(text)));
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
        case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
        case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    const int answer = box.exec();
    switch (answer) {
        case QMessageBox::Ok: return MessageAnswer::Ok;
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
        default: return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    }
}

void ShowFailureMessage(QWidget* parent, const std::string& text, const std::string& caption, MessageIcon icon) {
    LogStream("critical") << (caption.empty() ? ApplicationCaption() : caption) << ": " << text;
    ShowMessageBox(parent, text, caption, icon, MessageButtons::Ok);
}

bool RunGuardedHandler(QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const UserCancelled&) {
        return false;
    } catch (const std::exception& failure) {
        ShowFailureMessage(parent, failure.what(), ApplicationCaption(), MessageIcon::Warning);
        return false;
    }
}
