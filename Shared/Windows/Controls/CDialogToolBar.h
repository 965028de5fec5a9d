#pragma once
// A tool bar placed in a dialog. The dialog has no idle loop that updates
// command states, so it calls OnIdleUpdateCmdUI itself (after resizing and
// whenever its state changed): each action's update handler then sets the
// action's state.

#include <QToolBar>
#include <functional>
#include <map>

class QAction;

class CDialogToolBar : public QToolBar {
public:
    using UpdateHandler = std::function<void(QAction& action)>;

    explicit CDialogToolBar(QWidget* parent = nullptr);

    void SetUpdateHandler(QAction* action, UpdateHandler handler);

    // When the bar is visible and has a parent: runs each action's update
    // handler; an action without one is disabled when disableIfNoHandler is
    // set. Otherwise nothing happens. Answers 0.
    int OnIdleUpdateCmdUI(bool disableIfNoHandler);

private:
    std::map<QAction*, UpdateHandler> handlers_;
};
