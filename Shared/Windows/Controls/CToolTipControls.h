#pragma once
// A label and a combo box for dialogs whose texts may be longer than their
// space: when the text does not fit, hovering shows the whole text as a
// tooltip; the combo box also opens its list wide enough for its longest
// item.

#include <QComboBox>
#include <QLabel>

class CToolTipStaticText : public QLabel {
public:
    explicit CToolTipStaticText(QWidget* parent = nullptr);
    explicit CToolTipStaticText(const QString& text, QWidget* parent = nullptr);

    // Whether the whole text would be shown as a tooltip.
    bool NeedsToolTip() const;

protected:
    bool event(QEvent* event) override;
};

class CToolTipComboBox : public QComboBox {
public:
    explicit CToolTipComboBox(QWidget* parent = nullptr);

    // Whether the selection's whole text would be shown as a tooltip.
    bool NeedsToolTip() const;
    // The width the drop-down list opens with: the margin and the widest item.
    int DroppedWidth() const;

    void showPopup() override;

protected:
    bool event(QEvent* event) override;
};
