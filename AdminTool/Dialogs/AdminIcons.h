#pragma once
// The administration tool's icon and the picture of its wait windows.

#include <QIcon>
#include <QPixmap>

QIcon AdminProgramIcon();
QPixmap AdminWaitPicture();
