#include "Windows/Controls/CDialogTab.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "Windows/Controls/CMyListCtrl.h"
#include "Windows/Controls/VisualStyles.h"

namespace {

constexpr COLORREF kPageBackground = RGB(252, 252, 254);

// The text box of a focus: nullptr for another kind of control.
struct FocusedText {
    QLineEdit* line = nullptr;
    QTextEdit* rich = nullptr;
    QPlainTextEdit* plain = nullptr;

    bool Any() const { return line != nullptr || rich != nullptr || plain != nullptr; }
    bool ReadOnly() const {
        if (line != nullptr) return line->isReadOnly();
        if (rich != nullptr) return rich->isReadOnly();
        return plain != nullptr && plain->isReadOnly();
    }
    bool HasSelection() const {
        if (line != nullptr) return line->hasSelectedText();
        if (rich != nullptr) return rich->textCursor().hasSelection();
        return plain != nullptr && plain->textCursor().hasSelection();
    }
};

FocusedText FindFocusedText() {
    QWidget* focus = QApplication::focusWidget();
    return {dynamic_cast<QLineEdit*>(focus), dynamic_cast<QTextEdit*>(focus), dynamic_cast<QPlainTextEdit*>(focus)};
}

CMyListCtrl* FocusedList() { return dynamic_cast<CMyListCtrl*>(QApplication::focusWidget()); }

}  // namespace

CDialogTab::CDialogTab(QWidget* parent)
    : QWidget(parent),
      cut_(new QAction(QStringLiteral("Cu&t"), this)),
      copy_(new QAction(QStringLiteral("&Copy"), this)),
      paste_(new QAction(QStringLiteral("&Paste"), this)),
      selectAll_(new QAction(QStringLiteral("Select &All"), this)) {
    connect(cut_, &QAction::triggered, this, [this] { OnEditCut(); });
    connect(copy_, &QAction::triggered, this, [this] { OnEditCopy(); });
    connect(paste_, &QAction::triggered, this, [this] { OnEditPaste(); });
    connect(selectAll_, &QAction::triggered, this, [this] { OnEditSelectAll(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && isAncestorOf(now)) UpdateEditCommands();
    });
    UpdateBackgroundBrush();
}

void CDialogTab::SetColourTarget(QWidget* target) {
    colourTarget_ = target;
    ApplyBackground();
}

void CDialogTab::UpdateEditCommands() {
    const FocusedText text = FindFocusedText();
    if (text.Any()) {
        cut_->setEnabled(!text.ReadOnly() && text.HasSelection());
        copy_->setEnabled(text.HasSelection());
        paste_->setEnabled(!text.ReadOnly());
        selectAll_->setEnabled(true);
    } else if (CMyListCtrl* list = FocusedList()) {
        copy_->setEnabled(!list->GetSelectedItems().empty());
        selectAll_->setEnabled(true);
    }
}

void CDialogTab::OnEditCut() {
    const FocusedText text = FindFocusedText();
    if (text.line != nullptr) text.line->cut();
    if (text.rich != nullptr) text.rich->cut();
    if (text.plain != nullptr) text.plain->cut();
}

void CDialogTab::OnEditCopy() {
    const FocusedText text = FindFocusedText();
    if (text.line != nullptr) text.line->copy();
    if (text.rich != nullptr) text.rich->copy();
    if (text.plain != nullptr) text.plain->copy();
    if (CMyListCtrl* list = FocusedList()) list->CopySelection();
}

void CDialogTab::OnEditPaste() {
    const FocusedText text = FindFocusedText();
    if (text.line != nullptr) text.line->paste();
    if (text.rich != nullptr) text.rich->paste();
    if (text.plain != nullptr) text.plain->paste();
}

void CDialogTab::OnEditSelectAll() {
    const FocusedText text = FindFocusedText();
    if (text.line != nullptr) text.line->selectAll();
    if (text.rich != nullptr) text.rich->selectAll();
    if (text.plain != nullptr) text.plain->selectAll();
    if (CMyListCtrl* list = FocusedList()) list->SelectAll();
}

void CDialogTab::UpdateBackgroundBrush() {
    if (!AreVisualStylesActive()) {
        hasBrush_ = false;
    } else {
        backgroundColor_ = kPageBackground;
        hasBrush_ = true;
    }
    ApplyBackground();
}

void CDialogTab::ApplyBackground() {
    updatingPalette_ = true;
    if (colourTarget_ != nullptr) {
        setPalette(colourTarget_->palette());
        setAutoFillBackground(true);
    } else if (textureOn_ || !hasBrush_) {
        // The style's own colours (and, with the texture, its tab page).
        setPalette(QPalette());
        setAutoFillBackground(!textureOn_ && hasBrush_);
    } else {
        QPalette page = palette();
        page.setColor(QPalette::Window, ColorRefToQColor(backgroundColor_));
        page.setColor(QPalette::Button, ColorRefToQColor(backgroundColor_));
        setPalette(page);
        setAutoFillBackground(true);
    }
    updatingPalette_ = false;
}

void CDialogTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!applyTabTexture_ || textureDecisionHeight_ != 0) return;
    textureOn_ = height() <= 500;
    if (AreVisualStylesActive()) SetThemedTabTexture(*this, textureOn_);
    textureDecisionHeight_ = height();
    ApplyBackground();
}

void CDialogTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange && !updatingPalette_) UpdateBackgroundBrush();
}

void CDialogTab::SetDefaultButton(QPushButton* button) { defaultButton_ = button; }

void CDialogTab::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && defaultButton_ != nullptr && defaultButton_->isEnabled() &&
        defaultButton_->isVisible()) {
        defaultButton_->click();
        return;
    }
    // Enter and Escape belong to the dialog around the page.
    event->ignore();
}
