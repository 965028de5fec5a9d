#pragma once
// "Action Site Request Advanced Parameters": the masthead's parameters (the
// server port, the gathering interval, the initial action lock and its
// duration, who controls the lock, and one site exempt from locking), for a
// new masthead or to edit the database's. OK refuses what
// CheckMastheadParameters refuses, one message at a time; the record keeps
// the values read before the refusal.

#include <QDialog>

#include "AdminTool/Masthead/MastheadParameters.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CActionSiteRequestAdvancedParametersDialog : public QDialog {
public:
    // A new masthead: the defaults.
    explicit CActionSiteRequestAdvancedParametersDialog(QWidget* parent = nullptr);
    // An existing masthead's parameters (editing), or those a new masthead
    // starts from. An existing masthead's port may be edited only when the
    // profile's "Settings\AllowMastheadPortEditing" is not 0.
    explicit CActionSiteRequestAdvancedParametersDialog(const MastheadParameters& parameters, bool editing = true,
                                                        QWidget* parent = nullptr);

    // After OK: the edited parameters.
    const MastheadParameters& GetParameters() const { return parameters_; }

    void accept() override;

private:
    void Build();
    void UpdateControls();

    MastheadParameters parameters_;
    bool editing_;
    QLineEdit* port_;
    QComboBox* interval_;
    QComboBox* initialLock_;
    QLineEdit* duration_;
    QLabel* minutes_;
    QComboBox* controller_;
    QCheckBox* exempt_;
    QLineEdit* exemptionURL_;
};
