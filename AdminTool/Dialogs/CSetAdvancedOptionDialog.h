#pragma once
// "Set Advanced Option": one name/value pair for the advanced options tab. A
// new option's name is typed; an existing option's name is shown read-only.
// Names have 1 to 30 characters (the admin field adds "Z:" within its 32);
// the value may be empty. The dialog only collects and checks the texts.

#include <QDialog>
#include <string>

class QLineEdit;

class CSetAdvancedOptionDialog : public QDialog {
public:
    explicit CSetAdvancedOptionDialog(QWidget* parent = nullptr);
    CSetAdvancedOptionDialog(const std::string& name, const std::string& value, QWidget* parent = nullptr);

    // After OK.
    const std::string& GetName() const { return name_; }
    const std::string& GetValue() const { return value_; }

    // The name edit's current text has 1 to 30 characters.
    bool IsNameValid() const;

    void accept() override;

private:
    void Build();
    void OnNameChange();

    std::string name_;
    std::string value_;
    bool nameFixed_;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* valueEdit_ = nullptr;
};
