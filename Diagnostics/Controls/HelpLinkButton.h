#pragma once
// CHelpLinkButton: the "?" button beside each check. It draws its
// question-mark picture (black parts of the picture show the background), no
// pressed or focus state, shows the check's support link as its tooltip and
// the hand cursor under the mouse; a click is an ordinary button click.

#include <QAbstractButton>
#include <QImage>
#include <QString>

class CHelpLinkButton : public QAbstractButton {
public:
    explicit CHelpLinkButton(QWidget* parent = nullptr);

    void SetToolTipText(const QString& text);
    const QString& ToolTipText() const { return toolTipText_; }

    // The 16 x 16 question-mark picture; black is its transparent colour.
    static const QImage& Picture();

    QSize sizeHint() const override { return {16, 16}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString toolTipText_;
};
