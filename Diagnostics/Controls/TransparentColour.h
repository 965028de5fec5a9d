#pragma once
// A picture whose pixels of one colour let the background show through, as
// the controls' pictures have it.

#include <QImage>

QImage WithTransparentColour(const QImage& picture, QRgb transparent);
