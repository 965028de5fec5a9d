/*
 * Takes the program icon and a 48 by 48 wait picture from Qt's current style.
 */
#include "AdminTool/Dialogs/AdminIcons.h"

#include <QApplication>
#include <QStyle>

QIcon AdminProgramIcon() { return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon); }

QPixmap AdminWaitPicture() { return QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48); }
