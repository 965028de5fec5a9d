#include "Windows/Controls/VisualStyles.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QWidget>

#include "Sharewell/Base/Exceptions.h"

bool AreVisualStylesActive() {
    const QStyle* style = QApplication::style();
    return style != nullptr && style->name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0;
}

void SetThemedTabTexture(QWidget& window, bool enable) {
    if (!AreVisualStylesActive()) throw ExceptionPL("Call to EnableThemeDialogTexture with IsThemeActive()==false");
    if (enable) {
        window.setAutoFillBackground(false);
    } else {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
    }
}
