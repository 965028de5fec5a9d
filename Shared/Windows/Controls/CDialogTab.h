#pragma once
// The base of the pages a dialog shows in its tab control. A page behaves as
// part of its dialog: Enter and Escape reach the dialog (its default and its
// cancel button), the standard edit commands act on whatever control has the
// focus, and with a themed style the page either lets the tab control's
// themed background show through (pages of 500 pixels or less) or fills
// itself with a light off-white.

#include <QWidget>

#include "Windows/Controls/ColorRef.h"

class QAction;
class QPushButton;

class CDialogTab : public QWidget {
public:
    explicit CDialogTab(QWidget* parent = nullptr);

    // Set by the owner before the page is first sized: decide once, at the
    // first sizing, whether the page takes the tab texture.
    void SetApplyTabTexture(bool apply) { applyTabTexture_ = apply; }
    // Every colour the page's controls ask for comes from this window's
    // palette instead; null for the page's own.
    void SetColourTarget(QWidget* target);

    bool IsTextureOn() const { return textureOn_; }
    int GetTextureDecisionHeight() const { return textureDecisionHeight_; }
    bool HasBackgroundBrush() const { return hasBrush_; }
    COLORREF GetBackgroundColor() const { return backgroundColor_; }

    // The edit commands, acting on the focused control: an edit line or text
    // box, or a list of the kit (copy and select all).
    QAction& CutAction() const { return *cut_; }
    QAction& CopyAction() const { return *copy_; }
    QAction& PasteAction() const { return *paste_; }
    QAction& SelectAllAction() const { return *selectAll_; }
    // Sets each edit command's state from the focused control; a focus of
    // another kind leaves it as it is.
    void UpdateEditCommands();

    // The page's own default button: Enter in the page presses it instead of
    // reaching the dialog; null gives Enter back to the dialog.
    void SetDefaultButton(QPushButton* button);
    QPushButton* GetDefaultButton() const { return defaultButton_; }

    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditSelectAll();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // With visual styles: the off-white background; without: none.
    void UpdateBackgroundBrush();
    void ApplyBackground();

    COLORREF backgroundColor_ = 0;
    bool hasBrush_ = false;
    bool textureOn_ = false;
    bool applyTabTexture_ = false;
    int textureDecisionHeight_ = 0;
    QWidget* colourTarget_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    bool updatingPalette_ = false;
    QAction* cut_;
    QAction* copy_;
    QAction* paste_;
    QAction* selectAll_;
};
