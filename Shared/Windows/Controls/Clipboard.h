#pragma once
// The text the tools copy: put on the system clipboard as plain text. Line
// ends stay line feeds, the form text readers on this platform expect.

#include <string>

void CopyTextToClipboard(const std::string& ansiText);
