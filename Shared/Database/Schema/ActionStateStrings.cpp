#include "Database/Schema/ActionStateStrings.h"

#include <string>
#include <utility>

#include "Database/Interface/ODBCStatement.h"

namespace {

const std::pair<int, const char*> kActionStateStrings[] = {
    {0, "Not Relevant"},
    {1, "Evaluating"},
    {2, "Running"},
    {3, "Fixed"},
    {4, "Failed"},
    {5, "Locked"},
    {6, "Waiting for Downloads"},
    {7, "Waiting for Restart"},
    {8, "Waiting for User Input"},
    {9, "Constrained by Retry Delay"},
    {10, "Constrained by Action Dependency"},
    {11, "Constrained by Time Range"},
    {12, "Constrained by Date Range"},
    {14, "Constrained by Distribution Time"},
    {15, "Constrained by Active User Condition"},
    {16, "Constrained by Properties Condition"},
    {17, "User Cancelled"},
    {18, "Download Failed"},
    {19, "Waiting for User Login"},
    {20, "Expired before execution"},
    {21, "Postponed by User"},
    {22, "Restart Waiting for User Input"},
    {23, "Invalid Action Signature"},
    {24, "Restart Cancelled by User"},
    {25, "Constrained by Client Version"},
    {26, "Action Files in Use"},
    {27, "Pending Offer Acceptance"},
    {28, "Offers Disabled"},
};

// The public preset's settings document, with the line breaks and tab
// indentation it is stored with.
constexpr const char* kPolicyPresetText =
    "<?xml version=\"1.0\"?>\n"
    "\t\t\t<ActionSettings>\n"
    "\t\t\t\t<Settings>\n"
    "\t\t\t\t\t<HasEndTime>false</HasEndTime>\n"
    "\t\t\t\t\t<Reapply>true</Reapply>\n"
    "\t\t\t\t\t<HasReapplyLimit>false</HasReapplyLimit>\n"
    "\t\t\t\t\t<HasReapplyInterval>false</HasReapplyInterval>\n"
    "\t\t\t\t</Settings>\n"
    "\t\t\t</ActionSettings>";

void Run(DatabaseConnection& connection, const std::string& sql) {
    ExecuteSQLStatement(connection.GetODBCHandle(), sql);
}

}  // namespace

void InitializeActionStateStrings(DatabaseConnection& connection) {
    Run(connection, "DELETE FROM ACTIONSTATESTRINGS");
    for (const auto& [state, text] : kActionStateStrings) {
        Run(connection, "INSERT INTO ActionStateStrings(ActionState, ActionStateString) VALUES(" +
                            std::to_string(state) + ", '" + text + "'); ");
    }
    for (int state = -1; state >= -12; --state) {
        Run(connection, "INSERT INTO ActionStateStrings(ActionState, ActionStateString) VALUES(" +
                            std::to_string(state) + ", '<error>'); ");
    }
    Run(connection, std::string("DO $$ BEGIN\n"
                                "IF (SELECT ServerID FROM DBINFO) = 0 AND NOT EXISTS (SELECT 1 FROM ACTIONPRESETS\n"
                                "    WHERE PresetName = 'Policy' AND IsPrivate = 0 AND Username = 'vantrel') THEN\n"
                                "  PERFORM insert_actionpreset('vantrel', 0::smallint, 'Policy', convert_to($text$") +
                        kPolicyPresetText +
                        "$text$, 'UTF8'));\n"
                        "END IF;\n"
                        "END $$");
    Run(connection,
        "DO $$ DECLARE updateSources smallint := 0; BEGIN\n"
        "IF (SELECT ServerID FROM DBINFO) = 0 AND NOT EXISTS (SELECT 1 FROM UNMANAGEDASSET_FIELDS_TYPES "
        "WHERE Fieldname = 'Keywords') THEN\n"
        "  updateSources := 1;\n"
        "  PERFORM insert_unmanagedassetFieldType('Keywords', 1::smallint, 1::smallint);\n"
        "END IF;\n"
        "IF (SELECT ServerID FROM DBINFO) = 0 AND NOT EXISTS (SELECT 1 FROM UNMANAGEDASSET_FIELDS_TYPES "
        "WHERE Fieldname = 'Notes') THEN\n"
        "  updateSources := 1;\n"
        "  PERFORM insert_unmanagedassetFieldType('Notes', 0::smallint, 1::smallint);\n"
        "END IF;\n"
        "IF updateSources = 1 THEN\n"
        "  update UNMANAGEDASSET_SOURCES set SourceName=SourceName;\n"
        "END IF;\n"
        "END $$");
}
