#pragma once
// Modal message boxes of the tools' windows. Texts are the program's own
// (ANSI, line breaks written "\r\n"); a box shows each "\r\n" as one line
// break.

#include <functional>
#include <string>

class QWidget;

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// The caption of boxes that name the application: the application name the
// program set (QCoreApplication::applicationName).
std::string ApplicationCaption();

// Shows the box and waits for the answer; closing it counts as Cancel (No
// for Yes and No). An empty caption shows ApplicationCaption().
MessageAnswer ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption = "",
                             MessageIcon icon = MessageIcon::None, MessageButtons buttons = MessageButtons::Ok);

// Runs a window's handler and answers what it throws, as the tools' windows
// do for every message: UserCancelled ends it quietly; any other failure
// is written to the log "critical" and shown as a warning with its text
// (the application's caption), and the window stays open. Answers whether
// the handler ran to its end.
bool RunGuardedHandler(QWidget* parent, const std::function<void()>& handler);

// Shows a failure's text in a box with the caption (an error icon), after
// writing it to the log "critical".
void ShowFailureMessage(QWidget* parent, const std::string& text, const std::string& caption,
                        MessageIcon icon = MessageIcon::Error);
