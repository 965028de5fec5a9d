#include "Windows/Controls/Testing/ListColumns.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>

#include "Windows/Controls/CMyListCtrl.h"
#include "Windows/Controls/CSortHeaderCtrl.h"

namespace controls_test {

std::vector<std::string> CutListTexts(const CMyListCtrl& list) {
    std::vector<std::string> cut;
    const QHeaderView& header = list.GetHeader();
    const QAbstractItemModel& model = *list.model();
    const int headerMargin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const int cellMargin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    for (int column = 0; column < model.columnCount(); ++column) {
        const int width = header.sectionSize(column);
        auto check = [&](const QString& text, int needed, const char* what) {
            if (needed <= width) return;
            cut.push_back("column " + std::to_string(column) + " (" + std::to_string(width) + " wide), " + what +
                          " \"" + text.toStdString() + "\" needs " + std::to_string(needed));
        };
        const QString heading = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        check(heading, header.fontMetrics().horizontalAdvance(heading) + 2 * headerMargin, "heading");
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString text = model.index(row, column).data(Qt::DisplayRole).toString();
            check(text, list.fontMetrics().horizontalAdvance(text) + 2 * cellMargin, "cell");
        }
    }
    return cut;
}

}  // namespace controls_test
