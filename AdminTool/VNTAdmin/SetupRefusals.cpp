#include "AdminTool/VNTAdmin/SetupRefusals.h"

#include "AdminTool/UserManagement/OperatorKeyFiles.h"
#include "AdminTool/VNTAdmin/SetupDeployment.h"
#include "AdminTool/VNTAdmin/SetupLogin.h"
#include "AdminTool/VNTAdmin/SetupSettings.h"
#include "Sharewell/Paths/InstallationRoot.h"

namespace {

const std::string kProductKey = "HKLM\\Software\\Vantrel\\Veroridira Dezovu";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

void RefuseAnotherDatabase(const SetupValues& setup, const std::string& password) {
    const std::string set = ProductSetting("Database", "Database");
    if (set.empty() || set == setup.database) return;
    std::string text = "--database " + setup.database + ": this server is set up for the server database " + set +
                       " (the setting Database\\Database names it; the root server, the filling service and the "
                       "site loader use it), and a server serves one deployment's action site. Setup wrote nothing. ";
    if (HoldsDeployment(SetupConnectionSettings(setup, password, "postgres"), set)) {
        text += set + " holds this server's deployment: leave out --database (or give " + set + "). To set up " +
                setup.database +
                ", run setup on a server of its own, where it makes its own certificates, masthead and action site.";
    } else {
        const std::string reg = InstallationProgramPath("vntreg", "Tools/SettingsTool/vntreg");
        text += set +
                " holds no deployment yet (an earlier run stopped before the installation): leave out "
                "--database to go on with " +
                set + ", or set this server up for " + setup.database + " instead: " + reg + " set " +
                Quoted(kProductKey + "\\Database") + " Database REG_SZ " + setup.database + "; " + reg + " set " +
                Quoted(kProductKey + "\\AggregateIngest") + " LocalDBDatabase REG_SZ " + setup.reportingDatabase +
                "; then run setup again.";
    }
    throw SetupRefused(text);
}

void RefuseAdministratorKeysInTheWay(const SetupValues& setup, const std::string& password) {
    if (HoldsDeployment(SetupConnectionSettings(setup, password, "postgres"), setup.database)) return;
    try {
        CheckOperatorKeyFolder(setup.administratorKeys, "--first-administrator-keys");
    } catch (const OperatorKeyKept& kept) {
        throw SetupRefused(kept.GetMessage());
    }
}
