// vnttestmasthead: a signed action-site masthead for the end-to-end tests'
// generated deployments, made with the openssl command line by the tests'
// PKI, and the root certificate that anchors it.
//
//   vnttestmasthead MASTHEAD-FILE ANCHOR-FILE [GATHER-URL] [--action ID:NAME]...
//
// The masthead goes into the enterprise database's "Masthead" field; the
// anchor belongs in <installation root>/etc/trust-anchors/actionsite/. With
// the gather URL of another site, the masthead is that site's (its row of
// SITENAMEMAP carries it) and its anchor belongs in
// <installation root>/etc/trust-anchors/enterprise/.
//
// Each --action is a custom action of the action site, issued and signed by
// the operator "admin" under the masthead's own chain as the console writes
// it, put into the database that VNT_FILL_DATABASE names (with
// VNT_FILL_USER and VNT_FILL_PASSWORD, as vntstorefill reads them).

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Database/Interface/ConnectionString.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Objects/DatabaseObject.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

constexpr unsigned kContentTypeOfAction = 7;

struct TestAction {
    std::uint32_t id = 0;
    std::string name;
};

TestAction ParseAction(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        throw std::runtime_error("--action needs ID:NAME, not \"" + text + "\"");
    return {ParseUInt32Numeral(ConstData(text.substr(0, colon))), text.substr(colon + 1)};
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

// The actions as the console issues them: relevant everywhere, issued now by
// admin, signed by admin's operator certificate.
void WriteActions(CommandLinePKI& pki, const std::vector<TestAction>& actions) {
    const CommandLinePKI::Identity admin = pki.MakeOperator("Admin", "Administrator", 1, "admin");
    DatabaseConnectionSettings settings = DatabaseConnectionSettings::ForDSN(
        EnsurePrivateDatabase().dsn, Environment("VNT_FILL_USER"), Environment("VNT_FILL_PASSWORD"));
    settings.Database = Environment("VNT_FILL_DATABASE");
    DatabaseConnection connection(settings);
    const ZonedTime now = ZonedTime::FromInstant(GetCurrentInstant(), 0);
    for (const TestAction& action : actions) {
        DatabaseObject object(CPropertiesRow(kActionSiteName, action.id, false, ManyVersion(), 0, now, "admin",
                                             kContentTypeOfAction, action.name));
        object.SetFieldText("Relevance", ConstData("true"));
        object.SetFieldText("Issuer", ConstData("admin"));
        object.SetFieldText("TimeIssued", ConstData(FormatZonedTime(now)));
        object.SetFieldText("SMIME", ConstData(pki.Sign(action.name + "\r\n", admin)));
        CreateObject(connection, object);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> operands;
    std::vector<TestAction> actions;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--action") {
                if (++i == argc) throw std::runtime_error("--action needs ID:NAME");
                actions.push_back(ParseAction(argv[i]));
            } else {
                operands.push_back(argument);
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "vnttestmasthead: " << error.what() << '\n';
        return 2;
    }
    if (operands.size() != 2 && operands.size() != 3) {
        std::cerr << "usage: vnttestmasthead MASTHEAD-FILE ANCHOR-FILE [GATHER-URL] [--action ID:NAME]...\n";
        return 2;
    }
    try {
        const std::string gatherURL =
            operands.size() == 3 ? operands[2] : "http://root.example:52311/cgi-bin/vngather.exe/actionsite";
        CommandLinePKI pki("Deployment", gatherURL);
        std::ofstream masthead(operands[0], std::ios::binary | std::ios::trunc);
        masthead << pki.MakeMastheadText(gatherURL, {});
        if (!masthead.flush()) throw std::runtime_error("cannot write " + operands[0]);
        std::filesystem::copy_file(pki.Root().certificatePath, operands[1],
                                   std::filesystem::copy_options::overwrite_existing);
        if (!actions.empty()) WriteActions(pki, actions);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "vnttestmasthead: " << error.what() << '\n';
        return 1;
    }
}
