#pragma once
// Whether the windows are drawn with a themed style, and the switch of a
// tab page between the tab control's themed background and a plain one.
//
// Themed means the application's style is not Qt's classic "windows" style:
// that one draws flat grey pages with no theme of their own. The header's
// sort arrows are always the style's own, so no check of a control version
// is needed.

class QWidget;

bool AreVisualStylesActive();

// Enabled: the page draws no background of its own, so the tab control's
// themed page shows through. Disabled: the page fills itself with the
// dialog colour. An ExceptionPL "Call to EnableThemeDialogTexture with
// IsThemeActive()==false" when visual styles are not active; callers check
// AreVisualStylesActive first.
void SetThemedTabTexture(QWidget& window, bool enable);
