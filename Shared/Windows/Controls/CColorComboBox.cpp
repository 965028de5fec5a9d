#include "Windows/Controls/CColorComboBox.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

#include "Windows/Controls/ControlTexts.h"

const std::array<NamedColor, 19> kNamedColors = {{
    {"Aquamarine", RGB(127, 255, 212)},
    {"Black", RGB(0, 0, 0)},
    {"Blue", RGB(0, 0, 255)},
    {"Cyan", RGB(0, 255, 255)},
    {"Dark green", RGB(0, 100, 0)},
    {"Dark blue", RGB(0, 0, 139)},
    {"Dark gray", RGB(169, 169, 169)},
    {"Green", RGB(0, 255, 0)},
    {"Light gray", RGB(211, 211, 211)},
    {"Magenta", RGB(255, 0, 255)},
    {"Maroon", RGB(128, 0, 0)},
    {"Olive", RGB(128, 128, 0)},
    {"Orange", RGB(255, 150, 50)},
    {"Purple", RGB(128, 0, 128)},
    {"Red", RGB(255, 0, 0)},
    {"Teal", RGB(0, 128, 128)},
    {"White", RGB(255, 255, 255)},
    {"Yellow", RGB(255, 255, 0)},
    {"", 0},
}};

namespace {

constexpr int kColorRole = Qt::UserRole;

// Draws an item as a framed swatch of its colour and its name: a white frame
// on the highlight colour when selected, a black one otherwise.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QRect item = option.rect;
        QRect swatch = item.adjusted(2, 2, -2, -2);
        swatch.setRight(swatch.left() + swatch.height());
        QRect text = item;
        text.setLeft(swatch.right() + 1 + 4);
        if (selected) {
            painter->fillRect(item, option.palette.color(QPalette::Highlight));
            painter->fillRect(swatch, Qt::white);
            painter->setPen(option.palette.color(QPalette::HighlightedText));
        } else {
            painter->fillRect(item, option.palette.color(QPalette::Base));
            painter->fillRect(swatch, Qt::black);
            painter->setPen(option.palette.color(QPalette::Text));
        }
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        const QRect inner = swatch.adjusted(1, 1, -1, -1);
        painter->fillRect(inner, ColorRefToQColor(index.data(kColorRole).toUInt()));
        painter->restore();
    }

    // The height of the item's text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics metrics(option.font);
        const QString text = index.data(Qt::DisplayRole).toString();
        return QSize(metrics.height() + 4 + metrics.horizontalAdvance(text), metrics.height());
    }
};

// The swatch the closed box shows beside the selected name.
QIcon SwatchIcon(COLORREF color) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.fillRect(1, 1, 10, 10, ColorRefToQColor(color));
    return QIcon(pixmap);
}

}  // namespace

CColorComboBox::CColorComboBox(QWidget* parent) : QComboBox(parent) { setItemDelegate(new ColorItemDelegate(this)); }

void CColorComboBox::FillColors() {
    for (const NamedColor& named : kNamedColors) {
        if (named.name[0] == '\0') break;
        addItem(SwatchIcon(named.color), AnsiToQString(named.name),
                QVariant::fromValue(static_cast<uint>(named.color)));
    }
    setCurrentIndex(0);
}

void CColorComboBox::SelectColor(COLORREF color) {
    for (int i = 0; i < count(); ++i) {
        if (itemData(i, kColorRole).toUInt() == color) {
            setCurrentIndex(i);
            return;
        }
    }
    // The first item after item 0 whose text begins with "Custom", wrapping
    // to the top.
    int custom = -1;
    for (int step = 1; step <= count() && custom < 0; ++step) {
        const int i = step % count();
        if (itemText(i).startsWith(QStringLiteral("Custom"), Qt::CaseInsensitive)) custom = i;
    }
    if (custom < 0) {
        addItem(QStringLiteral("Custom"));
        custom = count() - 1;
    }
    setItemData(custom, QVariant::fromValue(static_cast<uint>(color)), kColorRole);
    setItemIcon(custom, SwatchIcon(color));
    setCurrentIndex(custom);
}

COLORREF CColorComboBox::GetSelectedColor() const {
    if (currentIndex() < 0) return static_cast<COLORREF>(-1);
    return itemData(currentIndex(), kColorRole).toUInt();
}

int CColorComboBox::CompareItem(const std::string& a, const std::string& b) {
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
