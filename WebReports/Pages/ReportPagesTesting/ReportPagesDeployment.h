#pragma once
// For the tests of the report pages over actions, analyses, Patchels and
// issues: one generated deployment per test suite on the private
// PostgreSQL, filled as a real one is. The server database gets the seed
// rows of a new installation, the content a site loader and a console
// would have written (the Patchels, tasks, baselines and analyses of one
// external site; signed actions, a multiple action group and analysis
// activations of the action site; comments; a hidden Patchel and a hidden
// analysis; historical counts), and then the generated reports of twelve
// computers go through the filling service's passes (vntstorefill). A
// web-reports session loads the database, and pages are rendered through
// the page router's report factory over it.
//
// The first eight computers (1000 to 1007) name the operator "admin" as
// their client administrator, the last four (1008 to 1011) "admin" and
// "bob"; "admin" is a master operator, "bob" is not.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Database/Objects/StoreIdentities.h"

class SessionGlobalState;
struct PageContext;
class WebReportsDataContext;

namespace report_pages_test {

inline constexpr std::int32_t kActionSiteID = 1;
inline constexpr std::int32_t kExternalSiteID = 2;
inline constexpr std::uint32_t kFirstComputer = 1000;
inline constexpr std::uint32_t kComputerCount = 12;
inline constexpr std::uint32_t kFirstBobComputer = 1008;

// The external site's content.
inline constexpr std::uint32_t kFirstPatchel = 1;  // Patchels 1 to 14
inline constexpr std::uint32_t kLastPatchel = 14;
inline constexpr std::uint32_t kHostilePatchel = 3;  // a name with markup and quotes
inline constexpr std::uint32_t kHiddenPatchel = 15;  // visibility 0 in the database
inline constexpr std::uint32_t kTwinPatchel = 16;    // the same name as Patchel 1
inline constexpr std::uint32_t kFirstTask = 17;      // tasks 17 and 18
inline constexpr std::uint32_t kBaseline = 19;
inline constexpr std::uint32_t kHiddenBaseline = 21;   // visibility 0 in the database
inline constexpr std::uint32_t kAnalysis = 100;        // activated globally by admin, locally by bob
inline constexpr std::uint32_t kIdleAnalysis = 101;    // never activated
inline constexpr std::uint32_t kHiddenAnalysis = 102;  // hidden, never activated

// The action site's actions: 10 from Patchel 1, 11 (a name with markup)
// from Patchel 2, 12 from task 17, 13 (issued by bob) from the baseline, 14
// custom, 15 and 16 members of the group 17, 18 from the hidden Patchel.
inline constexpr std::uint32_t kFirstAction = 10;
inline constexpr std::uint32_t kLastReportedAction = 18;
inline constexpr std::uint32_t kGroup = 17;
inline constexpr std::uint32_t kGlobalActivation = 30;
inline constexpr std::uint32_t kLocalActivation = 31;

// For the computer, property, operator and asset pages: an automatic
// computer group of the external site (its members are the computers its
// result holds for), the action site's custom property "Tag" (values of
// every kind: two spellings of one value, markup, an error, none, two
// values, very long text; computer 1007 without a result) and the reserved
// "Client Settings", a computer whose name holds markup and quotes,
// comments on computers, the operator "Carol" who never logged in, and
// unmanaged assets of two sources.
inline constexpr std::uint32_t kComputerGroup = 20;
inline constexpr std::int32_t kTagProperty = 60;
inline constexpr std::int32_t kClientSettingsProperty = 61;
inline constexpr std::uint32_t kHostileComputer = 1005;
inline constexpr char kHostileComputerName[] = "<script>alert('c')</script> & \"Quoted\"";
inline constexpr char kHostileTag[] = "<b onmouseover=\"x\">bold</b> 'v'";
inline constexpr std::size_t kLongTagLength = 3000;

// The parts of a page the tests read back.
struct RenderOptions {
    std::string userName = "admin";
    bool administrator = true;
    std::string resultsPerPage = "100";
    std::map<std::string, std::string> settings;
    // Restricts the user (fills the data context's restriction filter)
    // before the visible sets are made; a different login key for each
    // distinct restriction keeps the cached sets apart.
    std::function<void(WebReportsDataContext&)> restrict;
    std::string loginKey = "key-admin";
};

class Deployment {
public:
    Deployment();
    ~Deployment();
    Deployment(const Deployment&) = delete;
    Deployment& operator=(const Deployment&) = delete;

    SessionGlobalState& State() { return *state_; }
    // The display name of the external site and of a Patchel's identifier.
    std::string ExternalSiteName();
    std::string PatchelIdentifier(std::uint32_t id);
    std::string DatabaseName() const { return "Main"; }

    // Connects the same database once more under another name (another
    // server text, so the session keeps folders of its own), loaded or not.
    void ConnectCopy(const std::string& name, bool load);

    // The page the query asks for ("page=..." and its parameters), written
    // through the report factory or the Create Report page's handler.
    std::string Render(const std::string& query, const RenderOptions& options = {});
    // The same through a handler of the test's (a page the router does not
    // build itself).
    std::string RenderWith(const std::string& query, const RenderOptions& options,
                           const std::function<void(PageContext&)>& handler);
    // Whether the page's thread still holds the sessions lock when the page
    // has written itself (while its data context lives): a page must drop
    // its walks' handles when it is done with them.
    bool PageLeavesSessionsHeld(const std::string& query, const RenderOptions& options = {});

    // SQL on the deployment's database.
    void Execute(const std::string& sql);
    std::string QueryText(const std::string& sql);
    std::vector<std::string> QueryColumn(const std::string& sql);
    long long Count(const std::string& sql) { return std::stoll(QueryText(sql)); }

    // A refresh of the session, as the background thread makes it, with
    // every task it queued applied (what changed in the database since is
    // then in the stores).
    void Refresh();

private:
    void LoadAll();

    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<SessionGlobalState> state_;
};

// A restriction to the computers whose client administrators include bob
// (1008 to 1011), as the router builds it for a user of console operator bob.
void RestrictToBob(WebReportsDataContext& context);

// The base of the page test suites: one deployment for all tests of the
// suite.
class ReportPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static Deployment& D() { return *deployment_; }
    static inline Deployment* deployment_ = nullptr;
};

// The texts of the links to a page in the output, in order
// ("page=<name>..." anchors).
std::vector<std::string> LinkTexts(const std::string& output, const std::string& page);
// The rows of a CSV answer, split into fields (quotes and doubled quotes
// removed).
std::vector<std::vector<std::string>> CSVRows(const std::string& output);
// A text as a query value, URL-encoded.
std::string Encoded(const std::string& text);

}  // namespace report_pages_test
