#pragma once
// Texts between the program and Qt: the program keeps its texts in the
// process's ANSI code page, Qt in UTF-16.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

QString AnsiToQString(std::string_view ansi);
std::string QStringToAnsi(const QString& text);
