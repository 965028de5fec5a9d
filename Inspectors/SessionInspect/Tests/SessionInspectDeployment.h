#pragma once
// The fixture of the session-inspector tests and benchmark: a generated
// deployment on the private PostgreSQL (the report generator's computers
// through the filling service's passes, then whatever rows the fixture adds,
// then the rows of deployment.sql) loaded into a session, and expressions
// evaluated over it as the relevance page evaluates them (as text). Targets
// define BASE_INSPECT_PATH, SESSION_INSPECT_PATH and SESSION_INSPECT_SOURCE.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Store/Computer/UnmanagedAssetStore.h"
#include "Store/Property/RetrievedPropertyResultStore.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Relevance/LinkedEngine.h"
#include "WebReports/Base/Relevance/Tests/LeakCheckPause.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionDeploymentTest.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Web/Inspection/SessionEvaluation.h"

// Loads an inspector library as the server loads it.
inline void* LoadInspectorLibrary(const char* path) {
    void* library = WithLeakCheckPaused([&] { return dlopen(path, RTLD_NOW | RTLD_LOCAL); });
    EXPECT_NE(library, nullptr) << dlerror();
    return library;
}

// The engine bound to this process, then the base inspectors.
inline void LoadEngineAndBaseInspectors() {
    BoundEngineEntryPoints() = LinkedEngineEntryPoints();
    LoadInspectorLibrary(BASE_INSPECT_PATH);
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string JoinedAnswers(const std::vector<std::string>& values) {
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) joined += (i ? "|" : "") + values[i];
    return joined;
}

class SessionInspectDeployment : public SessionDeploymentTest {
protected:
    // The test PKI's root also anchors the external site's masthead.
    static void SetUpTestSuite() {
        SessionDeploymentTest::SetUpTestSuite();
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindEnterprise, pki_->Root().certificate.Get());
    }

    void SetUp() override {
        SessionDeploymentTest::SetUp();
        if (HasFatalFailure()) return;
        PrepareDatabase();
        if (HasFatalFailure()) return;
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(SessionEntry(), false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_, loadPasses_);
        // The unmanaged assets arrive with a full refresh; the result store
        // loads the lock property's results after its first refresh.
        state_->RefreshSessions(true);
        const auto session = state_->FindSession(0);
        const ResultSetKey locked(RetrievedPropertyID{kActionSiteID, 22, 1});
        auto loaded = [&] {
            return session->GetUnmanagedAssetStore().IsLoaded() &&
                   session->GetRetrievedPropertyResultStore().GetLoadState(locked) == ResultSetLoadState::Loaded;
        };
        for (int pass = 0; pass < loadPasses_ && !loaded(); ++pass) {
            state_->ServiceForegroundTasks();
            state_->RethrowBackgroundFailures();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(loaded());
    }
    void TearDown() override {
        state_.reset();
        SessionDeploymentTest::TearDown();
    }

    // The rows of the deployment in the test's database: the signed
    // mastheads, then AddRows, then deployment.sql.
    virtual void PrepareDatabase() {
        SignMastheads();
        AddRows();
        Execute(ReadWholeFile(SESSION_INSPECT_SOURCE "/Tests/deployment.sql"));
    }
    // Rows written after the filling service's and before deployment.sql's
    // (which follow every computer then in the database).
    virtual void AddRows() {}
    // The database the session loads.
    virtual RemoteDatabaseEntry SessionEntry() const { return Good("Main"); }

    // The action site's and the external site's mastheads, signed by this
    // run's test PKI.
    void SignMastheads() {
        StoreActionSiteMasthead();
        SignExternalSite();
    }

    // The generator's external site, with a masthead the sessions verify.
    void SignExternalSite() {
        const std::string url = QueryText("select SiteURL from SITENAMEMAP where SiteID = 2");
        const std::string masthead = pki_->MakeMastheadText(url, {});
        ODBCStatement statement(Handle());
        ODBCParameters parameters(statement);
        parameters.LongText(masthead);
        statement.ExecuteDirect("update SITENAMEMAP set Masthead = ? where SiteID = 2");
    }

    // A data context for an administrator who sees every database, or for a
    // login restricted to the computers whose operating system is Debian 12.
    std::unique_ptr<SessionDataContext> MakeDataContext(bool restricted) {
        auto data = std::make_unique<SessionDataContext>(*state_, nullptr);
        data->SetUser("admin", restricted ? "restricted-key" : "key");
        data->GetRestrictionFilter().GetDatabases().IncludeAll();
        data->GetReportFilter().GetDatabases().IncludeAll();
        if (restricted)
            data->GetRestrictionFilter().GetComputers().properties.AddCondition(
                PropertyCondition("OS", "Debian GNU/Linux 12"), true);
        data->PrepareVisibleSets();
        return data;
    }

    // The values as text joined by "|", or "!" and the error text.
    static std::string Evaluate(SessionDataContext& data, const std::string& expression) {
        RelevanceAnswers answers;
        const bool ok = EvaluateRelevanceInSession(RelevanceEvaluationLock(), data, expression, answers, "string");
        return (ok ? "" : "!") + JoinedAnswers(answers.values);
    }
    std::string Evaluate(const std::string& expression, bool restricted = false) {
        std::unique_ptr<SessionDataContext> data = MakeDataContext(restricted);
        return Evaluate(*data, expression);
    }

    std::string Rows(const std::string& sql) { return JoinedAnswers(QueryColumn(sql)); }

    std::unique_ptr<SessionGlobalState> state_;
    // How long the loads may take, in passes of about a millisecond.
    int loadPasses_ = 1000000;
};
