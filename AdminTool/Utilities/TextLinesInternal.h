#pragma once
// The parts of TextLines that only its own file and its tests use; not for
// other production code.

#include "AdminTool/Utilities/TextLines.h"

// The lines of the text (CR, LF or CR LF end a line); a text that ends with
// a line end gives a last, empty line.
void SplitIntoLines(ConstData text, std::deque<std::string>& lines);
