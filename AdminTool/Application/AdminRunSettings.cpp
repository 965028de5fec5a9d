#include "AdminTool/Application/AdminRunSettings.h"

#include "AdminTool/Application/AdminRunSettingsInternal.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"

namespace {

bool Same(std::string_view a, std::string_view b) {
    return EqualsIgnoringCase(ConstData(a.data(), a.size()), ConstData(b.data(), b.size()));
}

bool IsYes(const std::string& value) { return Same(value, "Yes"); }

}  // namespace

ScannedAdminArguments ScanAdminArguments(std::string_view commandLine) {
    enum class State { Seeking, Word, ValueStart, PlainValue, QuotedValue };
    ScannedAdminArguments scanned;
    State state = State::Seeking;
    std::string word;
    std::string value;
    const std::string text = std::string(commandLine) + " ";
    for (const char c : text) {
        switch (state) {
            case State::Seeking:
                if (c == '/') state = State::Word;
                break;
            case State::Word:
                if (c == ' ') {
                    scanned.modeWords.push_back(word);
                    word.clear();
                    state = State::Seeking;
                } else if (c == ':' || c == '=') {
                    state = State::ValueStart;
                } else {
                    word.push_back(c);
                }
                break;
            case State::ValueStart:
                if (c == '"') {
                    state = State::QuotedValue;
                } else if (c == ' ') {
                    scanned.parameters.emplace_back(word, std::string());
                    word.clear();
                    state = State::Seeking;
                } else {
                    value.push_back(c);
                    state = State::PlainValue;
                }
                break;
            case State::PlainValue:
            case State::QuotedValue:
                if ((state == State::PlainValue && c == ' ') || (state == State::QuotedValue && c == '"')) {
                    scanned.parameters.emplace_back(word, value);
                    word.clear();
                    value.clear();
                    state = State::Seeking;
                } else {
                    value.push_back(c);
                }
                break;
        }
    }
    return scanned;
}

bool ApplyAdminModeWord(AdminRunSettings& settings, std::string_view word) {
    if (Same(word, "installerui")) {
        settings.installer = true;
    } else if (Same(word, "upgrade")) {
        settings.installer = settings.upgradeOnly = true;
    } else if (Same(word, "silentupgrade")) {
        settings.installer = settings.upgradeOnly = settings.silent = true;
    } else if (Same(word, "quietdetach")) {
        settings.quietDetach = true;
    } else if (Same(word, "deletealltables")) {
        settings.deleteAllTables = true;
    } else if (Same(word, "clearcomputerdata")) {
        settings.clearComputerData = true;
    } else if (Same(word, "mastheadCreationUI")) {
        settings.mastheadCreation = true;
    } else if (Same(word, "propagateAllOperatorSites")) {
        settings.propagateAllOperatorSites = true;
    } else if (Same(word, "findInvalidSignatures")) {
        settings.findInvalidSignatures = true;
    } else if (Same(word, "resignInvalidSignatures")) {
        settings.resignInvalidSignatures = true;
    } else if (Same(word, "isReplicated")) {
        settings.replicated = true;
    } else if (Same(word, "resetDatabaseEpoch")) {
        settings.resetDatabaseEpoch = true;
    } else {
        return false;
    }
    return true;
}

bool ApplyAdminParameter(AdminRunSettings& settings, std::string_view name, const std::string& value) {
    auto user = [&](bool& flag) {
        flag = true;
        settings.operatorName = value;
    };
    if (Same(name, "dsn")) {
        settings.dataSourceName = value;
    } else if (Same(name, "username")) {
        settings.databaseUserName = value;
    } else if (Same(name, "password")) {
        settings.databasePassword = value;
        settings.secretsOnCommandLine.emplace_back("password");
    } else if (Same(name, "dbname")) {
        settings.databaseName = value;
    } else if (Same(name, "trytoattach")) {
        settings.fileToAttach = value;
    } else if (Same(name, "mastheadLocation")) {
        settings.mastheadLocation = FileLocation(value);
    } else if (Same(name, "createUser")) {
        user(settings.createUser);
    } else if (Same(name, "deleteUser")) {
        user(settings.deleteUser);
    } else if (Same(name, "editUser")) {
        user(settings.editUser);
    } else if (Same(name, "userPassword")) {
        settings.operatorPassword = value;
        settings.secretsOnCommandLine.emplace_back("userPassword");
    } else if (Same(name, "userEmail")) {
        settings.operatorEmail = value;
    } else if (Same(name, "unmanagedAssetPrivilege")) {
        if (Same(value, "All")) {
            settings.unmanagedAssetPrivilege = kUnmanagedAssetsAll;
        } else if (Same(value, "None")) {
            settings.unmanagedAssetPrivilege = kUnmanagedAssetsNone;
        } else if (Same(value, "ScanPoint")) {
            settings.unmanagedAssetPrivilege = kUnmanagedAssetsScanPoint;
        }
    } else if (Same(name, "userKeysOutputFolder")) {
        settings.operatorKeysOutputFolder = FileLocation(value);
    } else if (Same(name, "masterOp")) {
        settings.masterOperator = IsYes(value);
    } else if (Same(name, "customContent")) {
        settings.customContent = IsYes(value);
    } else if (Same(name, "sitePassword")) {
        settings.siteKeyPassword = value;
        settings.secretsOnCommandLine.emplace_back("sitePassword");
    } else if (Same(name, "sitePvkFile")) {
        settings.sitePrivateKeyFile = FileLocation(value);
    } else if (Same(name, "keyLength")) {
        settings.keyLength = ParseUInt32Numeral(ConstData(value));
    } else if (Same(name, "databaseDNS")) {
        settings.databaseDNS = value;
    } else if (Same(name, "serverURL")) {
        settings.serverURL = value;
    } else {
        return false;
    }
    return true;
}

AdminRunSettings ParseAdminArguments(std::string_view commandLine) {
    AdminRunSettings settings;
    const ScannedAdminArguments scanned = ScanAdminArguments(commandLine);
    for (const std::string& word : scanned.modeWords) ApplyAdminModeWord(settings, word);
    for (const auto& [name, value] : scanned.parameters) ApplyAdminParameter(settings, name, value);
    return settings;
}

AdminRunMode ChooseAdminRunMode(const AdminRunSettings& settings) {
    if (settings.quietDetach) return AdminRunMode::DetachDatabase;
    if (settings.mastheadCreation) return AdminRunMode::MastheadCreation;
    if (settings.installer) return AdminRunMode::Installer;
    if (settings.deleteAllTables) return AdminRunMode::DeleteAllTables;
    if (settings.clearComputerData) return AdminRunMode::ClearComputerData;
    if (settings.createUser) return AdminRunMode::CreateUser;
    if (settings.deleteUser) return AdminRunMode::DeleteUser;
    if (settings.editUser) return AdminRunMode::EditUser;
    if (settings.findInvalidSignatures) return AdminRunMode::FindInvalidSignatures;
    if (settings.resetDatabaseEpoch) return AdminRunMode::ResetDatabaseEpoch;
    return AdminRunMode::AdminUI;
}

const char* AdminRunModeMethod(AdminRunMode mode) {
    switch (mode) {
        case AdminRunMode::DetachDatabase: return "CVNEAdminApp::DoDetachDatabase";
        case AdminRunMode::MastheadCreation: return "CVNEAdminApp::DoMastheadCreationUI";
        case AdminRunMode::Installer: return "CVNEAdminApp::DoInstallerUI";
        case AdminRunMode::DeleteAllTables: return "CVNEAdminApp::DoDeleteAllTables";
        case AdminRunMode::ClearComputerData: return "CVNEAdminApp::DoClearComputerData";
        case AdminRunMode::CreateUser: return "CVNEAdminApp::DoCreateUser";
        case AdminRunMode::DeleteUser: return "CVNEAdminApp::DoDeleteUser";
        case AdminRunMode::EditUser: return "CVNEAdminApp::DoEditUser";
        case AdminRunMode::FindInvalidSignatures: return "CVNEAdminApp::DoFindInvalidSignatures";
        case AdminRunMode::ResetDatabaseEpoch: return "CVNEAdminApp::ResetDatabaseEpoch";
        case AdminRunMode::AdminUI: return "CVNEAdminApp::DoAdminUI";
    }
    return "";
}
