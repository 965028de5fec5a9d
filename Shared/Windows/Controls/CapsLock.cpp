/*
 * Asks the X server for the core keyboard's indicator lights and takes the lowest bit as Caps
 * Lock; no application, no X11 platform or no answer counts as off.
 */
#include "Windows/Controls/CapsLock.h"

#include <QGuiApplication>
// clang-format off
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
// clang-format on

bool IsCapsLockOn() {
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr) return false;
    unsigned int indicators = 0;
    if (XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &indicators) != Success) return false;
    return (indicators & 1U) != 0;
#else
    return false;
#endif
}
