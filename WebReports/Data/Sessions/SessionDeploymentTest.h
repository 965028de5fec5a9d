#pragma once
// For the tests of the global state and the store walks: a generated
// deployment on the private PostgreSQL (eight computers reported through the
// filling service's passes, run by vntstorefill; the action site's masthead
// signed by a test PKI), the web-reports settings in a temporary
// installation root with data folders of their own, and the remote-database
// entries that reach the database. Test targets define VNT_STORE_FILL_PATH.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "ReportIngest/Batches/FillTestDatabase.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

inline constexpr char kSessionDeploymentURL[] = "http://root.example:52311/cgi-bin/vngather.exe/actionsite";

class SessionDeploymentTest : public FillTestDatabase {
protected:
    static void SetUpTestSuite() {
        pki_ = new CommandLinePKI("Deployment", kSessionDeploymentURL);
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindActionSite, pki_->Root().certificate.Get());
        masthead_ = new std::string(pki_->MakeMastheadText(kSessionDeploymentURL, {}));
    }
    static void TearDownTestSuite() {
        delete masthead_;
        delete pki_;
    }

    void SetUp() override {
        FillTestDatabase::SetUp();
        if (HasFatalFailure()) return;
        root_ = std::make_unique<TemporaryInstallationRoot>();
        CreateWebReportsSettingsKeys("reports.example");
        folder_ = std::make_unique<test_support::TemporaryFolder>("globalstate");
        for (const char* name : {"buffer", "bad", "data", "private"})
            std::filesystem::create_directory(folder_->Path() + "/" + name);
        const std::string preferences = std::string(kWebReportsKeyPath) + "\\Preferences";
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, preferences));
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(preferences), StringPL("Data Directory"),
                                        StringPL(folder_->Path() + "/data")));
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(preferences), StringPL("Private Data Directory"),
                                        StringPL(folder_->Path() + "/private")));
        configuration_.Reload();
        ::setenv("VNT_FILL_DATABASE", role_->GetDatabase().c_str(), 1);
        ::setenv("VNT_FILL_USER", role_->GetName().c_str(), 1);
        ::setenv("VNT_FILL_PASSWORD", role_->GetPassword().c_str(), 1);
        SetAdminField(*connection_, "Masthead", *masthead_);
        ReportGeneratorOptions options;
        options.ComputerCount = 8;
        ReportGenerator generator(options);
        const std::string buffer = folder_->Path() + "/buffer";
        WritePlainReportFiles(FileLocation(buffer), generator.MakeRound(true), 1);
        const std::string command =
            std::string("'") + VNT_STORE_FILL_PATH + "' '" + buffer + "' '" + folder_->Path() + "/bad'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void TearDown() override {
        folder_.reset();
        root_.reset();
        FillTestDatabase::TearDown();
    }

    RemoteDatabaseEntry Entry(const std::string& name, const std::string& password) const {
        const DatabaseConnectionSettings settings = role_->DriverFormSettings();
        RemoteDatabaseEntry entry(name);
        entry.isDSN = false;
        entry.server = settings.Server;
        entry.driver = settings.Driver;
        entry.userName = settings.UID;
        entry.password = password;
        entry.database = settings.Database;
        return entry;
    }
    RemoteDatabaseEntry Good(const std::string& name = "Main") const { return Entry(name, role_->GetPassword()); }

    // The action site's row carries the signed masthead, so the site store
    // verifies and keeps the site.
    void StoreActionSiteMasthead() {
        ODBCStatement statement(Handle());
        ODBCParameters parameters(statement);
        parameters.LongText(*masthead_);
        statement.ExecuteDirect("update SITENAMEMAP set Masthead = ? where SiteID = " + std::to_string(kActionSiteID));
    }

    // The console stamps every object with its field count, which the
    // action-site section of the cache file checks; the seed rows are
    // written without it.
    void StampFieldCounts() {
        Execute(
            "update LOCAL_OBJECT_DEFS set Fields = convert_to(replace(coalesce(convert_from(Fields, 'UTF8'), "
            "'<Object></Object>'), '</Object>', '<Fields><Name>__FieldCount</Name><Number>0</Number><Contents>' || "
            "((length(coalesce(convert_from(Fields, 'UTF8'), '')) - length(replace(coalesce(convert_from(Fields, "
            "'UTF8'), ''), '<Fields>', ''))) / 8 + 1) || '</Contents></Fields></Object>'), 'UTF8') where "
            "position('__FieldCount' in coalesce(convert_from(Fields, 'UTF8'), '')) = 0");
    }

    // One statistical bin of the property (a minute from time 0, every
    // value 1), whatever value columns the table has.
    void AddStatisticalBin(const RetrievedPropertyID& property) {
        const std::string key = std::to_string(property.SiteID) + ", " + std::to_string(property.AnalysisID) + ", " +
                                std::to_string(property.PropertyID);
        Execute(
            "DO $$ DECLARE cols text; vals text; BEGIN "
            "SELECT string_agg(column_name, ', '), string_agg('1', ', ') INTO cols, vals "
            "FROM information_schema.columns WHERE table_schema = current_schema() AND table_name = "
            "'statistical_bins' AND (column_name LIKE 'integralt%' OR column_name LIKE 'mint%' OR column_name LIKE "
            "'maxt%'); EXECUTE 'insert into STATISTICAL_BINS (SiteID, AnalysisID, PropertyID, OriginServerID, "
            "StartTime, Duration, ' || cols || ') values (" +
            key + ", 1, 0, 60, ' || vals || ')'; END $$");
    }

    // Registers the entry in the registry list.
    void Register(const RemoteDatabaseEntry& entry) {
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, RemoteDatabasesKeyPath()));
        ASSERT_TRUE(WriteRemoteDatabase(entry, false));
        SetRemoteDatabaseValue("Username", entry.userName, entry.name);
        SetRemoteDatabaseValue("Password", entry.password, entry.name);
    }

    // Runs the background thread's servicing until the database is loaded,
    // for at most that many passes of about a millisecond.
    void LoadAll(SessionGlobalState& state, int passes = 100000) {
        for (int pass = 0; pass < passes && !state.AreAllDatabasesLoaded(); ++pass) {
            state.ServiceForegroundTasks();
            state.RethrowBackgroundFailures();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(state.AreAllDatabasesLoaded());
    }

    inline static CommandLinePKI* pki_ = nullptr;
    inline static std::string* masthead_ = nullptr;
    std::unique_ptr<TemporaryInstallationRoot> root_;
    std::unique_ptr<test_support::TemporaryFolder> folder_;
    WebReportsConfiguration configuration_;
};
