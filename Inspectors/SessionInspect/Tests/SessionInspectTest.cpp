// The session inspectors through the real engine and both inspector
// libraries, loaded as the server loads them, over a generated deployment on
// the private PostgreSQL (the report generator's computers through the
// filling service's passes, then the rows of deployment.sql) loaded into a
// session. Each expression is evaluated as the relevance page evaluates it
// (as text), and compared with the answer SQL computes from the same rows,
// or with what the rules of the vocabulary give for the rows written.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "WebReports/Configuration/WebReportsConfiguration.h"
#include "WebReports/Inspection/SessionEvaluation.h"
#include "WebReports/Inspection/WebReportsInspectorContext.h"
#include "WebReports/Relevance/LinkedEngine.h"
#include "WebReports/Relevance/Tests/LeakCheckPause.h"
#include "WebReports/Sessions/SessionDataContext.h"
#include "WebReports/Sessions/SessionDeploymentTest.h"
#include "WebReports/Sessions/WebReportsSession.h"
#include "Store/Site/VNTSiteStore.h"
#include "Store/Action/ActionStore.h"
#include "Store/Computer/UnmanagedAssetStore.h"
#include "Store/Property/RetrievedPropertyResultStore.h"
#include <iostream>

namespace {

// Registrations in force before and after the session inspectors loaded.
std::size_t gRegistrationsBefore = 0;
std::size_t gRegistrationsAfter = 0;

class LibrariesLoaded : public ::testing::Environment {
public:
    void SetUp() override {
        BoundEngineEntryPoints() = LinkedEngineEntryPoints();
        library_.push_back(Load(BASE_INSPECT_PATH));
        gRegistrationsBefore = Count_Inspector_Registrations();
        library_.push_back(Load(SESSION_INSPECT_PATH));
        gRegistrationsAfter = Count_Inspector_Registrations();
    }
    void TearDown() override {
        for (auto it = library_.rbegin(); it != library_.rend(); ++it)
            if (*it != nullptr) dlclose(*it);
    }

private:
    static void* Load(const char* path) {
        void* library = WithLeakCheckPaused([&] { return dlopen(path, RTLD_NOW | RTLD_LOCAL); });
        EXPECT_NE(library, nullptr) << dlerror();
        return library;
    }
    std::vector<void*> library_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LibrariesLoaded);

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Joined(const std::vector<std::string>& values) {
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) joined += (i ? "|" : "") + values[i];
    return joined;
}

struct Case {
    const char* expression;
    const char* expected;  // values joined by "|", "!" and the error text, or the SQL that gives them
};

const char kNonexistent[] = "!Singular expression refers to nonexistent object.";

class SessionInspectTest : public SessionDeploymentTest {
protected:
    // The test PKI's root also anchors the external site's masthead.
    static void SetUpTestSuite() {
        SessionDeploymentTest::SetUpTestSuite();
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindEnterprise, pki_->Root().certificate.Get());
    }

    void SetUp() override {
        SessionDeploymentTest::SetUp();
        if (HasFatalFailure()) return;
        StoreActionSiteMasthead();
        SignExternalSite();
        Execute(ReadFile(SESSION_INSPECT_SOURCE "/Tests/deployment.sql"));
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(Good("Main"), false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_);
        // The unmanaged assets arrive with a full refresh; the result store
        // loads the lock property's results after its first refresh.
        state_->RefreshSessions(true);
        const auto session = state_->FindSession(0);
        const ResultSetKey locked(RetrievedPropertyID{kActionSiteID, 22, 1});
        auto loaded = [&] {
            return session->GetUnmanagedAssetStore().IsLoaded() &&
                   session->GetRetrievedPropertyResultStore().GetLoadState(locked) == ResultSetLoadState::Loaded;
        };
        for (int pass = 0; pass < 10000 && !loaded(); ++pass) {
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
    std::string Evaluate(const std::string& expression, bool restricted = false) {
        std::unique_ptr<SessionDataContext> data = MakeDataContext(restricted);
        RelevanceAnswers answers;
        const bool ok = EvaluateRelevanceInSession(RelevanceEvaluationLock(), *data, expression, answers, "string");
        return (ok ? "" : "!") + Joined(answers.values);
    }

    std::string Rows(const std::string& sql) { return Joined(QueryColumn(sql)); }

    std::unique_ptr<SessionGlobalState> state_;
};

TEST(SessionInspectLibrary, RegistersItsWholeVocabularyWhenLoaded) {
    EXPECT_EQ(gRegistrationsAfter - gRegistrationsBefore, 641u);
}

// Each expression against the answer SQL computes from the same rows.
TEST_F(SessionInspectTest, AnswersAgreeWithTheRowsOfTheDatabase) {
    // The display status of a result of an action without settings (a
    // retry limit of 0), as the rules derive it from the reported state.
    const std::string status =
        "case when State = 7 then 'Pending Restart' when State in (8, 22) then 'Pending Message' "
        "when State = 19 then 'Pending Login' when State = 2 then 'Running' when State in (3, 24) then 'Fixed' "
        "when State = 0 then 'Not Relevant' when State = 17 then 'Cancelled' when State = 21 then 'Postponed' "
        "when State = 23 then 'Invalid Signature' when State = 5 then 'Locked' when State = 25 then '<error>' "
        "when State in (6, 26) then 'Pending Downloads' when State = 18 then 'Download Failed' "
        "when State = 20 then 'Expired' when State = 4 then 'Failed' when RetryCount > 0 then 'Failed' "
        "when State = 1 then 'Evaluating' when State = 16 then 'Constrained' "
        "when State = 27 then 'Pending Offer Acceptance' when State = 28 then 'Offers Disabled' "
        "when State in (9, 10, 11, 12, 14, 15) then 'Waiting' when State < 0 then '<error>' else '' end";
    const std::string binMinute =
        "to_char(to_timestamp(StartTime) at time zone 'UTC', 'Dy, DD Mon YYYY HH24:MI:SS') || ' +0000'";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"names of vnt computers",
         "select rtrim(ResultsText, E'\\n') from QUESTIONRESULTS where SiteID = 1 and AnalysisID = 1 and "
         "PropertyID = 1 order by ComputerID"},
        {"number of vnt computers", "select count(*) from COMPUTERS where IsDeleted = 0"},
        {"size of vnt computer set", "select count(*) from COMPUTERS where IsDeleted = 0"},
        {"(id of it, operating system of it, cpu of it) of vnt computers",
         "select o.ComputerID || ', ' || rtrim(o.ResultsText, E'\\n') || ', ' || rtrim(c.ResultsText, E'\\n') from "
         "QUESTIONRESULTS o join QUESTIONRESULTS c on c.ComputerID = o.ComputerID and c.AnalysisID = 21 where "
         "o.AnalysisID = 20 order by o.ComputerID"},
        {"number of vnt computers whose (operating system of it = \"Debian GNU/Linux 12\")",
         "select count(*) from QUESTIONRESULTS where AnalysisID = 20 and ResultsText = E'Debian GNU/Linux 12\\n'"},
        {"number of vnt computers whose (value of result from (vnt property \"OS\") of it contains \"Debian\")",
         "select count(*) from QUESTIONRESULTS where AnalysisID = 20 and ResultsText like '%Debian%'"},
        {"ids of vnt computers whose (locked flag of it)",
         "select ComputerID from QUESTIONRESULTS where AnalysisID = 22 and ResultsText = E'Yes\\n' order by 1"},
        {"(id of it, number of relevant patchels of it) of vnt computers",
         "select c.ComputerID || ', ' || (select count(*) from PATCHELRESULTS r where r.ComputerID = c.ComputerID "
         "and r.IsRelevant = 1 and r.SiteID = 2 and r.ID between 1 and 20) from COMPUTERS c order by 1"},
        {"names of relevant patchels of vnt computers whose (id of it = 1003)",
         "select 'Patchel ' || ID from PATCHELRESULTS where ComputerID = 1003 and IsRelevant = 1 and SiteID = 2 "
         "order by ID"},
        {"(id of it, applicable computer count of it) of vnt patchels whose (id of it <= 20)",
         "select p.ID || ', ' || count(r.ComputerID) filter (where r.IsRelevant = 1) from EXTERNAL_OBJECT_DEFS p "
         "left join PATCHELRESULTS r on r.SiteID = 2 and r.ID = p.ID group by p.ID order by p.ID"},
        {"(id of it, number of results whose (status of it = vnt action status fixed) of it) of vnt actions",
         "select a.ID || ', ' || count(r.ComputerID) filter (where r.State in (3, 24)) from ACTION_DEFS a left "
         "join ACTIONRESULTS r on r.ActionID = a.ID group by a.ID order by a.ID"},
        {"(id of action of it, id of computer of it, status of it as string) of results of vnt actions",
         "select ActionID || ', ' || ComputerID || ', ' || " + status +
             " from ACTIONRESULTS where ActionID in (select ID from ACTION_DEFS) and State <> 0 order by ActionID, "
             "ComputerID"},
        {"names of vnt sites", "select UndecoratedSitename from SITENAMEMAP order by SiteID"},
        {"names of all vnt sites",
         "select name from (select 1 as g, SiteID as k, UndecoratedSitename as name from SITENAMEMAP union all "
         "select 2, UserID, Username from USERINFO where IsMaster = 0 union all select 3, 0, Sitename from "
         "CUSTOM_SITES) s order by g, k"},
        {"names of vnt users", "select Username from USERINFO order by lower(Username)"},
        {"(start of it, mean of it, mean computer count of it) of bins of statistic range of vnt property "
         "\"Hardware::Disk::Size\"",
         "select " + binMinute +
             " || ', ' || (IntegralT_SumC_SumV_X / IntegralT_SumC_SumV_1) || ', ' || "
             "(IntegralT_SumC_1 / Duration) from STATISTICAL_BINS order by StartTime"},
        {"means of totals (\"01:00:00\" as time interval) of statistic range of vnt property "
         "\"Hardware::Disk::Size\"",
         "select sum(IntegralT_SumC_SumV_X) / sum(IntegralT_SumC_SumV_1) from STATISTICAL_BINS"},
        {"(count of it, time of it) of all computer counts",
         "select ComputerCount || ', ' || to_char(Time, 'Dy, DD Mon YYYY HH24:MI:SS') || ' +0000' from "
         "HISTORICAL_COMPUTER_COUNTS order by Time"},
        {"(names of it, values of it) of vnt deployment options",
         "select substr(FieldName, 3) || ', ' || FieldContents from ADMINFIELDS where FieldName like 'Z:%' order by "
         "FieldName"},
        {"(id of asset of it, name of it, value of it) of fields of vnt unmanagedassets",
         "select f.AssetID || ', ' || t.FieldName || ', ' || f.FieldContents from UNMANAGEDASSET_FIELDS f join "
         "UNMANAGEDASSET_FIELDS_TYPES t on t.FieldID = f.FieldID order by f.AssetID, f.FieldID"},
    };
    for (const auto& [expression, sql] : cases) EXPECT_EQ(Evaluate(expression), Rows(sql)) << expression;
}

}  // namespace
