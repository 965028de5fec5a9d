#pragma once
// Test support: the texts a list shows cut. Measured with the fonts and the
// style's margins, independently of the list's own sizing: a heading needs
// its text and the header's margin on each side, a cell its text and the
// item view's focus-frame margin on each side.

#include <string>
#include <vector>

class CMyListCtrl;

namespace controls_test {

// One line per heading or cell that is wider than its column, naming the
// column, the text and both widths; empty when every text shows whole.
std::vector<std::string> CutListTexts(const CMyListCtrl& list);

}  // namespace controls_test
