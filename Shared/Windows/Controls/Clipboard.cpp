/*
 * Converts ANSI text to Qt's form before handing it to the application's clipboard.
 */
#include "Windows/Controls/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "Windows/Controls/ControlTexts.h"

void CopyTextToClipboard(const std::string& ansiText) {
    QGuiApplication::clipboard()->setText(AnsiToQString(ansiText));
}
