#include "Windows/Controls/CDialogToolBar.h"

#include <QAction>
#include <utility>

CDialogToolBar::CDialogToolBar(QWidget* parent) : QToolBar(parent) {}

void CDialogToolBar::SetUpdateHandler(QAction* action, UpdateHandler handler) {
    handlers_[action] = std::move(handler);
}

int CDialogToolBar::OnIdleUpdateCmdUI(bool disableIfNoHandler) {
    if (!isVisible() || parentWidget() == nullptr) return 0;
    for (QAction* action : actions()) {
        if (action->isSeparator()) continue;
        const auto handler = handlers_.find(action);
        if (handler != handlers_.end() && handler->second) {
            handler->second(*action);
        } else if (disableIfNoHandler) {
            action->setEnabled(false);
        }
    }
    return 0;
}
