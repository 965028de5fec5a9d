#include "Diagnostics/Controls/Led.h"

#include "Diagnostics/Controls/TransparentColour.h"

#include <QPainter>

namespace {

// The bright, dim and grey form of each colour of the strip, in strip order.
struct LedColours {
    QColor lit;
    QColor dark;
};
const LedColours kColours[] = {
    {QColor(255, 0, 0), QColor(128, 0, 0)},
    {QColor(0, 255, 0), QColor(0, 128, 0)},
    {QColor(255, 255, 0), QColor(128, 128, 0)},
    {QColor(0, 96, 255), QColor(0, 0, 128)},
};
const QColor kDisabled(160, 160, 160);

QImage MakeStrip() {
    QImage strip(48, 128, QImage::Format_RGB32);
    strip.fill(CLed::kTransparent);
    QPainter painter(&strip);
    // Hard edges: every pixel is either the colour or the transparent one.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int shape = 0; shape < 2; ++shape) {
        for (int colour = 0; colour < 4; ++colour) {
            for (int mode = 0; mode < 3; ++mode) {
                const QRect cell(mode * 16, shape * 64 + colour * 16, 16, 16);
                const QColor fill = mode == 0 ? kColours[colour].lit : mode == 1 ? kColours[colour].dark : kDisabled;
                painter.setPen(QColor(64, 64, 64));
                painter.setBrush(fill);
                const QRect body = cell.adjusted(2, 2, -3, -3);
                if (shape == 0)
                    painter.drawEllipse(body);
                else
                    painter.drawRect(body);
                if (mode == 0) {
                    // A highlight on the lit form.
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(QColor(255, 255, 255));
                    painter.drawRect(cell.x() + 5, cell.y() + 5, 2, 2);
                }
            }
        }
    }
    return strip;
}

}  // namespace

CLed::CLed(QWidget* parent) : QWidget(parent) {
    setMinimumSize(16, 16);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const QImage& CLed::Strip() {
    static const QImage strip = MakeStrip();
    return strip;
}

QRect CLed::TargetSquare(QSize client) {
    if (client.width() >= 16 && client.height() >= 16)
        return {(client.width() - 16) / 2, (client.height() - 16) / 2, 16, 16};
    return {0, 0, 16, 16};
}

void CLed::SetLed(int colour, int mode, int shape) {
    colour_ = colour;
    mode_ = mode;
    shape_ = shape;
    repaint();
}

void CLed::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(TargetSquare(size()).topLeft(),
                      WithTransparentColour(Strip().copy(mode_ * 16, colour_ + shape_, 16, 16), kTransparent));
}
