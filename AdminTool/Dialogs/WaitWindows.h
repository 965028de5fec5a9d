#pragma once
// The windows shown while the administration tool prepares or changes a
// database: the installer's status window, whose status line follows the
// work, and the wait windows of emptying the tables and of clearing the
// computer data. They are shown modelessly and closed by their owner; they
// never end themselves.

#include <QDialog>
#include <string>

class QLabel;

class CInstallerUIDialog : public QDialog {
public:
    explicit CInstallerUIDialog(QWidget* parent = nullptr);

    void SetStatusText(const std::string& text);
    std::string GetStatusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* status_;
};

// A window with the tool's wait picture and one line of text.
class AdminWaitDialog : public QDialog {
public:
    AdminWaitDialog(const char* templateId, const std::string& text, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class CDeletingAllTablesDialog : public AdminWaitDialog {
public:
    explicit CDeletingAllTablesDialog(QWidget* parent = nullptr);
};

class CClearingComputerDataDialog : public AdminWaitDialog {
public:
    explicit CClearingComputerDataDialog(QWidget* parent = nullptr);
};

// "About VNTAdmin": the icon, the version line and OK.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

inline constexpr char kAdminToolVersion[] = "7.0.9.110";
