#include "Diagnostics/Controls/TransparentColour.h"

QImage WithTransparentColour(const QImage& picture, QRgb transparent) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x)
            if ((out.pixel(x, y) | 0xFF000000u) == (transparent | 0xFF000000u)) out.setPixel(x, y, 0);
    }
    return out;
}
