#pragma once
// The edit box a report list lays over one cell to let the user change its
// text. It lives while it has the focus: Enter or a click elsewhere ends the
// edit, Escape cancels it. Either way the list announces the end of the edit
// once (CMyListCtrl::EndLabelEdit, with no text when cancelled) and the box
// goes away; the list's owner decides whether to store the text.

#include <QLineEdit>
#include <string>

class CMyListCtrl;

class CInPlaceEdit : public QLineEdit {
public:
    // Made by CMyListCtrl::EditSubLabel over the cell; takes the focus with
    // its whole text selected.
    CInPlaceEdit(int item, int subItem, const std::string& initialText, CMyListCtrl& list, QWidget* parent);

    int GetItem() const { return item_; }
    int GetSubItem() const { return subItem_; }
    bool IsCancelled() const { return cancelled_; }

protected:
    // Enter, Escape, Delete and every Ctrl key go to the box itself, never to
    // the dialog's shortcuts.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // After each typed character: wider than the text by 5 pixels, never past
    // the list's area, never narrower.
    void WidenToText();
    void EndEdit();

    const int item_;
    const int subItem_;
    CMyListCtrl& list_;
    bool cancelled_ = false;
    bool ended_ = false;
};
