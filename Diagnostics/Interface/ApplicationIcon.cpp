#include "Diagnostics/Interface/ApplicationIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap IconOfSize(int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), size / 16.0));
    painter.setBrush(QColor(90, 100, 120));
    painter.drawRoundedRect(QRectF(size * 0.05, size * 0.05, size * 0.9, size * 0.9), size * 0.15, size * 0.15);
    painter.setBrush(QColor(0, 220, 0));
    painter.drawEllipse(QRectF(size * 0.15, size * 0.3, size * 0.32, size * 0.32));
    painter.setBrush(QColor(220, 0, 0));
    painter.drawEllipse(QRectF(size * 0.53, size * 0.3, size * 0.32, size * 0.32));
    return picture;
}

}  // namespace

const QIcon& DiagnosticsIcon() {
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 32, 48}) made.addPixmap(IconOfSize(size));
        return made;
    }();
    return icon;
}
