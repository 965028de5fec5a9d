#include "Diagnostics/Controls/HelpLinkButton.h"

#include "Diagnostics/Controls/TransparentColour.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

QImage MakePicture() {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(0, 0, 128));
    painter.setBrush(QColor(32, 96, 224));
    painter.drawEllipse(0, 0, 15, 15);
    painter.setPen(QColor(255, 255, 255));
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "?");
    return picture;
}

}  // namespace

CHelpLinkButton::CHelpLinkButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(16, 16);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

const QImage& CHelpLinkButton::Picture() {
    static const QImage picture = MakePicture();
    return picture;
}

void CHelpLinkButton::SetToolTipText(const QString& text) { toolTipText_ = text; }

bool CHelpLinkButton::event(QEvent* event) {
    // One tool over the whole button, its text asked for when it shows.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (toolTipText_.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTipText_, this, rect());
        return true;
    }
    return QAbstractButton::event(event);
}

void CHelpLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, WithTransparentColour(Picture(), qRgb(0, 0, 0)));
}
