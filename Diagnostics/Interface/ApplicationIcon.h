#pragma once
// The diagnostics tool's icon, drawn once: a green and a red LED on a panel.

#include <QIcon>

const QIcon& DiagnosticsIcon();
