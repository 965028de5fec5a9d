// The session inspectors through the real engine and both inspector
// libraries, loaded as the server loads them, over a generated deployment on
// the private PostgreSQL (the report generator's computers through the
// filling service's passes, then the rows of deployment.sql) loaded into a
// session. Each expression is evaluated as the relevance page evaluates it
// (as text), and compared with the answer SQL computes from the same rows,
// or with what the rules of the vocabulary give for the rows written.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Inspectors/SessionInspect/Tests/SessionInspectDeployment.h"
#include "WebReports/Web/Inspection/WebReportsInspectorContext.h"

namespace {

// Registrations in force before and after the session inspectors loaded.
std::size_t gRegistrationsBefore = 0;
// Both counts stay zero until the environment's SetUp has run, so they mean something only inside
// tests. Their difference is what loading the session library added on top of the base inspectors.
std::size_t gRegistrationsAfter = 0;
// Handle from dlopen, null if the load failed. The test that closes the library must store a new
// handle here, because the old one may not be used after dlclose.
void* gSessionInspect = nullptr;

// Both inspector libraries, loaded as the server loads them and, as there,
// kept until the process ends (a library keeps some texts of its own, such
// as the class names of its exceptions, that the host reads).
class LibrariesLoaded : public ::testing::Environment {
public:
    // GoogleTest calls this once, before the first test of the program. The order of the steps
    // matters: the first count is taken between the two loads, so the registrations of the base
    // inspectors are in both counts and drop out of the difference.
    void SetUp() override {
        // This binds the engine's entry points before it opens any inspector library, so the
        // engine is in place when the session library is loaded below.
        LoadEngineAndBaseInspectors();
        gRegistrationsBefore = Count_Inspector_Registrations();
        // A failed load is recorded as a non-fatal failure and leaves null here, so the run goes
        // on. The first test checks the handle before it uses it.
        gSessionInspect = LoadInspectorLibrary(SESSION_INSPECT_PATH);
        gRegistrationsAfter = Count_Inspector_Registrations();
    }
};

// The initializer of this namespace-scope variable registers the environment before main can start
// the tests. GoogleTest takes ownership of the object and deletes it itself, so nothing here may
// delete it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LibrariesLoaded);

// The leading "!" is what Evaluate puts before an error; the rest is the engine's text when a
// singular expression finds no object. The plural form of the same question gives an empty answer
// instead.
const char kNonexistent[] = "!Singular expression refers to nonexistent object.";

using SessionInspectTest = SessionInspectDeployment;

// Runs before any expression is evaluated.
TEST(SessionInspectLibrary, RegistersItsWholeVocabularyAndUnregistersItOnceWhenUnloaded) {
    // The number is pinned exactly, so adding or removing an inspector registration in the session
    // library means changing it here as well.
    EXPECT_EQ(gRegistrationsAfter - gRegistrationsBefore, 646u);
    // The steps below close this handle, so a library that failed to load has to end the test
    // here.
    ASSERT_NE(gSessionInspect, nullptr);
    // The library must undo its registrations while this call runs, since the count is read
    // straight afterwards. A result other than 0 means the close itself failed, and the count
    // would then prove nothing.
    ASSERT_EQ(dlclose(gSessionInspect), 0);
    // A registration left behind would make the count too high and one undone twice would make it
    // too low, so a single equality covers both.
    EXPECT_EQ(Count_Inspector_Registrations(), gRegistrationsBefore) << "every registration undone, none twice";
    // The tests that follow run in the same process and need the session inspectors, so the
    // library has to be back before this test ends.
    gSessionInspect = LoadInspectorLibrary(SESSION_INSPECT_PATH);
    EXPECT_EQ(Count_Inspector_Registrations(), gRegistrationsAfter) << "loaded again";
}

// Each expression of answers.txt against the answer its SQL computes from
// the same rows (the server's interfaces are tested with the same file).
TEST_F(SessionInspectTest, AnswersAgreeWithTheRowsOfTheDatabase) {
    // The path is a string literal joined to the SESSION_INSPECT_SOURCE macro at compile time, so
    // the macro has to expand to a quoted string.
    std::ifstream file(SESSION_INSPECT_SOURCE "/Tests/answers.txt");
    ASSERT_TRUE(file.is_open());
    // Each pair holds an expression and the SQL text that computes its answer.
    std::vector<std::pair<std::string, std::string>> cases;
    // A line that does not begin with four spaces starts a new case, and the indented lines after
    // it are its SQL, joined with single spaces. For example "names of x", "    select a" and "
    // from t" become the pair "names of x" and "select a from t".
    for (std::string line; std::getline(file, line);) {
        // Empty lines and lines starting with "#" are skipped wherever they stand, even between
        // the SQL lines of one case, which then simply continues.
        if (line.empty() || line[0] == '#') continue;
        // rfind with position 0 can match only at the start of the line, so this is a "starts
        // with" test. An indented line before the first expression has no case to belong to and is
        // dropped.
        if (line.rfind("    ", 0) != 0)
            cases.emplace_back(line, "");
        else if (!cases.empty())
            cases.back().second += (cases.back().second.empty() ? "" : " ") + line.substr(4);
    }
    // Without a lower bound, an empty file or a changed layout would leave the loop below with
    // little or nothing to compare, and the test would still pass.
    ASSERT_GE(cases.size(), 20u);
    // Both sides are joined with "|", so the order of the values counts too: SQL that returns
    // several rows must return them in the order the engine lists them. Each call builds its own
    // data context, so no case depends on the one before it.
    for (const auto& [expression, sql] : cases) EXPECT_EQ(Evaluate(expression), Rows(sql)) << expression;
}

// What the rules of the vocabulary give for the rows deployment.sql wrote.
TEST_F(SessionInspectTest, FollowsTheRulesOfTheVocabulary) {
    // Several cases end with this text. Bin k covers five minutes and holds the value k + 1, and
    // the range is one hour, so it has bins 0 to 11. The half-hour totals of the part from 00:10
    // to 01:00 give one total, starting at 00:30: it covers bins 6 to 11 with the values 7 to 12,
    // whose mean is 9.5. The piece from 00:10 to 00:30 is no full half hour and gives none.
    const std::string disk = "statistic range of vnt property \"Hardware::Disk::Size\"";
    // This time lies exactly on the border between two bins. The cases below expect the bin from
    // 00:05 to 00:10, so a bin includes its start and leaves its end to the next one. That bin is
    // number 1 and holds the value 2.
    const std::string minute5 = "\"Thu, 01 Jan 2026 00:05:00 +0000\" as time";
    // Values of a plural are joined with "|", the parts of a tuple with ", ", and an error starts
    // with "!". An expected "" matches no value at all but also one empty text, so cases that must
    // tell the two apart ask for "number of" or "exists". The answer "SELECT" is a marker and not
    // an expected text: it stands for an answer that is read from the database after the loop.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Computers: reserved texts, compared exactly.
        {"names of vnt computers whose (id of it = 1000)", "SIM-1000"},
        {"locked flags of vnt computers whose (id of it < 1002)", "True|False"},
        {"(relay server flag of it, root server flag of it) of vnt computers whose (id of it < 1002)",
         "True, False|False, False"},
        {"relay distances of vnt computers whose (id of it = 1000)", "0"},
        {"relay distances of vnt computers whose (id of it = 1001)",
         "!The expression could not be evaluated: class NotANumeral"},
        {"ip addresses of vnt computers whose (id of it = 1000)", "10.0.232.1|192.168.1.5"},
        {"ip addresses of vnt computers whose (id of it = 1004)", ""},
        {"(name of it, value of it, scope of it) of client settings of vnt computers whose (id of it = 1000)",
         ", x, Local|a, 1000, Local"},
        {"active directory paths of vnt computers whose (id of it = 1000)", "CN=SIM-1000,OU=Lab,DC=example,DC=com"},
        {"active directory paths of vnt computers whose (id of it = 1001)",
         "!The expression could not be evaluated: class SessionInspect::InvalidDistinguishedName"},
        {"exists current computer", "False"},
        {"(text of it, deleted flag of it, name of author of it, timestamp of it) of comments of vnt computers",
         "first note, False, admin, Thu, 01 Jan 2026 10:00:00 +0000|second note, True, Bob, Thu, 01 Jan 2026 "
         "11:00:00 +0000"},
        {"sizes of reported property sets of vnt computers whose (id of it = 1000)", "12"},
        {"names of properties of property results of vnt computers whose (id of it = 1000)",
         "Computer Name|Client Administrators|VNT Relay Service Installed|OS|CPU|Locked|DNS Name|Active Directory "
         "Path|Client Settings|IP Address|Distance to VNT Relay|Hardware::Disk::Size"},
        // Properties and their results.
        {"(simple name of it, category of it) of vnt properties whose (name of it = \"Hardware::Disk::Size\" or name "
         "of it = \"OS\")",
         "OS, |Size, Hardware::Disk"},
        {"evaluation period of vnt property \"Hardware::Disk::Size\"", "01:00:00"},
        {"evaluation period of vnt property \"OS\"", kNonexistent},
        {"(exists source analysis of it, exists source name of it, exists source id of it) of vnt property \"OS\"",
         "False, False, False"},
        {"definition of vnt property \"os\"", "name of operating system"},
        {"exists vnt property \"OS \"", "False"},
        {"keep statistics flag of vnt property \"Hardware::Disk::Size\"", "True"},
        {"(value count of it, error flag of it, error message of it) of results from (vnt computers whose (id of it "
         "= 1004)) of vnt property \"IP Address\"",
         "0, True, The operator \"ip\" is not defined."},
        {"number of values of results from (vnt computers whose (id of it = 1004)) of vnt property \"IP Address\"",
         "0"},
        {"(value count of it, plural flag of it, exists error message of it) of results from (vnt computers whose (id "
         "of it = 1000)) of vnt property \"IP Address\"",
         "2, True, False"},
        {"values of results (vnt property \"OS\", vnt computers whose (id of it = 1002))", "Debian GNU/Linux 12"},
        {"values of results (vnt computers whose (id of it = 1002), vnt property \"OS\")", "Debian GNU/Linux 12"},
        // Patchels: texts, kinds, actions, baselines, sites.
        {"(name of it, relevance of it, type of it) of vnt patchels whose (id of it >= 50)",
         "Local Patchel, (A) AND (B), Patchel|Local Task, false, Task|Local Baseline, true, Baseline|Lab Computers, "
         "true, ComputerGroup"},
        {"number of categories of vnt patchels whose (id of it = 51)", "0"},
        {"(mime field \"x-patchel-cve\" of it, cve id list of it) of vnt patchels whose (id of it = 50)",
         "CVE-2026-0001, CVE-2026-0001"},
        {"number of mime fields \"X-PATCHEL-CVE\" of vnt patchels whose (id of it = 50)", "0"},
        {"(download size of it, source release date of it, source severity of it) of vnt patchels whose (id of it = "
         "50)",
         "1024, Wed, 04 Mar 2026, Critical"},
        {"(task flag of it, patchel flag of it) of vnt patchels whose (id of it = 51)", "True, False"},
        {"content ids of actions of vnt patchels whose (id of it = 50)", "Action1|Action2"},
        {"content ids of actions \"action2\" of vnt patchels whose (id of it = 50)", "Action2"},
        {"content ids of actions 1 of vnt patchels whose (id of it = 50)", "Action2"},
        // A position past the last action is no object: the plural is empty.
        {"content ids of actions 2 of vnt patchels whose (id of it = 50)", ""},
        {"(content id of it, script of it, script type of it) of default actions of vnt patchels whose (id of it = "
         "50)",
         "Action1, run first, application/x-Patchel-Windows-Shell"},
        {"number of default actions of vnt patchels whose (id of it = 51)", "0"},
        {"charsets of vnt patchels whose (id of it = 50)", "Windows-1252"},
        {"(name of it, names of components of it) of component groups of vnt patchels whose (id of it = 52)",
         "First, One|First, Two"},
        {"(id of it, name of it, include in relevance flag of it, relevance of it) of components of component "
         "groups of vnt patchels whose (id of it = 52)",
         "0, One, True, true|1, Two, False, false"},
        {"components xmls of vnt patchels whose (id of it = 52)",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BaselineComponentCollection>\n<BaselineComponentGroup "
         "Name=\"First\">\n<BaselineComponent Name=\"One\" IncludeInRelevance=\"true\">\n<Relevance>true</Relevance>"
         "\n</BaselineComponent>\n<BaselineComponent Name=\"Two\" IncludeInRelevance=\"false\">\n<Relevance>false"
         "</Relevance>\n</BaselineComponent>\n</BaselineComponentGroup>\n</BaselineComponentCollection>"},
        {"number of components xmls of vnt patchels whose (id of it = 50)", "0"},
        {"(name of it, master site flag of it, external site flag of it) of sites of vnt patchels whose (id of it = "
         "50 or id of it = 1)",
         "Updates for Testing, False, True|ActionSite, True, False"},
        {"exists current task", "False"},
        {"relevants (vnt computers whose (id of it = 1003)) of vnt patchels whose (id of it <= 3)", "SELECT"},
        {"relevants (vnt patchels whose (id of it <= 3)) of vnt computers whose (id of it = 1003)", "SELECT"},
        {"number of first became relevants of results from (vnt computers whose (id of it = 1003)) of vnt patchels "
         "whose (id of it = 51)",
         "0"},
        // Sites.
        {"(name of it, external site flag of it, master site flag of it, operator site flag of it, custom site flag "
         "of it, globally readable flag of it) of all vnt sites",
         "ActionSite, False, True, False, False, True|Updates for Testing, True, False, False, False, True|Bob, "
         "False, False, True, False, False|Lab, False, False, False, True, True"},
        {"(names of owners of it, creation date of it) of all vnt sites whose (operator site flag of it)",
         "Bob, Fri, 02 Jan 2026 03:04:05 +0000"},
        {"(number of ids of it, number of owner flags (vnt users whose (name of it = \"Bob\")) of it, exists reader "
         "set of it, exists writer set of it) of all vnt sites whose (operator site flag of it)",
         "0, 0, False, False"},
        {"(description of it, name of creator of it, globally readable flag of it, creation date of it, owner flag "
         "(vnt user whose (name of it = \"Bob\")) of it) of vnt custom sites",
         "Computers of the lab, Bob, True, Tue, 03 Feb 2026 04:05:06 +0000, False"},
        {"(exists description of it, exists creator of it, exists owner set of it, exists writer set of it, exists "
         "creation date of it, exists reader set of it) of vnt sites whose (external site flag of it)",
         "False, False, False, False, False, True"},
        {"(number of patchels of it, name of patchel 51 of it, exists patchel 4294967296 of it) of vnt sites whose "
         "(master site flag of it)",
         "4, Local Task, False"},
        {"ids of patchels of vnt sites whose (external site flag of it)",
         "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20"},
        // Users.
        {"(name of it, master flag of it, unmanagedasset privilege showall flag of it, number of last login times "
         "of it) of vnt users",
         "admin, True, False, 1|Bob, False, True, 0"},
        {"ids of issued actions of vnt users whose (name of it = \"admin\")", "10|11|14"},
        {"number of administered computers of vnt users whose (name of it = \"admin\")", "8"},
        {"exists current console user", "False"},
        // Actions, their results and statuses.
        {"(name of it, state of it, single flag of it, multiple flag of it, hidden flag of it) of vnt actions",
         "Action 10, Open, True, False, False|Action 11, Open, True, False, False|Action 14, Open, True, False, "
         "False"},
        {"(number of applicability relevances of it, number of source relevances of it) of vnt actions whose (id of "
         "it = 11)",
         "0, 1"},
        {"(targeting method of it, targeted list of it, targeted names of it) of vnt actions whose (id of it = 14)",
         "By List, sim-a\r\nsim-b, sim-a|By List, sim-a\r\nsim-b, sim-b"},
        {"(retry limit of it, retry delay of it, retry wait for reboot flag of it, show message flag of it, message "
         "title of it, message text of it, message postpone delay of it) of vnt actions whose (id of it = 14)",
         "3, 01:00:00, False, True, Install, Please wait, 01:00:00"},
        {"(restart flag of it, shutdown flag of it, postaction message title of it, show running message flag of "
         "it, number of running message titles of it) of vnt actions whose (id of it = 14)",
         "True, False, Restart now, False, 0"},
        {"(parameter \"name\" of it, number of parameters \"Name\" of it, (name of it, value of it) of parameters "
         "of it) of vnt actions whose (id of it = 14)",
         "first value, 0, ( name, first value )"},
        {"number of parameters of vnt actions whose (id of it = 10)", "0"},
        {"names of issuers of vnt actions whose (id of it = 10)", "admin"},
        {"(exists parent group of it, exists member action set of it, subscription flag of it, settings flag of "
         "it) of vnt actions whose (id of it = 10)",
         "False, False, False, False"},
        {"ids of top level vnt actions", "10|11|14"},
        {"number of hidden vnt actions", "0"},
        {"(id of computer of it, status of it as string, detailed status of it, apply count of it, retry count of "
         "it, line number of it) of results whose (id of computer of it < 1007) of vnt actions whose (id of it = 14)",
         "1000, Waiting, Action has failed and is waiting before trying again., 1, 0, 2|1001, Failed, Action has "
         "failed and is waiting before trying again., 1, 4, 2|1002, Fixed, The action executed successfully., 1, 4, "
         "2|1003, , , 1, 0, 2|1004, <error>, Invalid action content: the action type is invalid., 1, 0, 2|1005, , , "
         "1, 0, 2|1006, Fixed, The action executed successfully, but the post-action restart was cancelled by the "
         "user., 7, 0, 5"},
        {"number of results whose (status of it = vnt action status irrelevant) of vnt actions", "0"},
        {"(vnt action status fixed as string, vnt action status unreported as string, vnt action status fixed = "
         "vnt action status irrelevant)",
         "Fixed, <not reported>, False"},
        {"number of results whose (status of it = vnt action status unreported) of vnt actions", "0"},
        // Computer groups and deployment options.
        {"(name of it, manual flag of it, automatic flag of it, client evaluated flag of it, name of site of it, "
         "names of members of it) of vnt computer groups",
         "Lab Computers, True, False, True, ActionSite, SIM-1000|Lab Computers, True, False, True, ActionSite, "
         "SIM-1001|Lab Computers, True, False, True, ActionSite, SIM-1002"},
        {"(name of it, value of it, database id of it, database name of it) of vnt deployment options \"Option\"",
         "Option, on, 0, Main"},
        {"number of vnt deployment options \"None\"", "0"},
        // Histories and statistics.
        {"(time of it, (source severity of it, count of it) of count maps of it) of all patchel counts",
         "Fri, 02 Jan 2026 03:04:05 +0000, ( Critical, 3 )|Fri, 02 Jan 2026 03:04:05 +0000, ( Low, 4 )|Sun, 01 Feb "
         "2026 00:00:00 +0000, ( Low, 1 )"},
        {"(start of it, end of it) of " + disk, "Thu, 01 Jan 2026 00:00:00 +0000, Thu, 01 Jan 2026 01:00:00 +0000"},
        {"(start of it, end of it, length of it) of bin at (" + minute5 + ") of " + disk,
         "Thu, 01 Jan 2026 00:05:00 +0000, Thu, 01 Jan 2026 00:10:00 +0000, 00:05:00"},
        {"exists bin at (\"Wed, 31 Dec 2025 23:59:59 +0000\" as time) of " + disk, "False"},
        {"number of bins of range (\"Thu, 01 Jan 2026 00:00:00 +0000 to Thu, 01 Jan 2026 00:10:00 +0000\" as time "
         "range) of " +
             disk,
         "2"},
        {"number of bins of range (\"Wed, 31 Dec 2025 00:00:00 +0000 to Thu, 01 Jan 2026 00:04:00 +0000\" as time "
         "range) of " +
             disk,
         "0"},
        {"mean of total of range (\"Thu, 01 Jan 2026 00:00:00 +0000 to Thu, 01 Jan 2026 00:05:00 +0000\" as time "
         "range) of " +
             disk,
         "1"},
        {"number of totals (\"00:07:00\" as time interval) of " + disk, "0"},
        {"(start of it, mean of it) of totals (\"00:30:00\" as time interval) of range (\"Thu, 01 Jan 2026 00:10:00 "
         "+0000 to Thu, 01 Jan 2026 01:00:00 +0000\" as time range) of " +
             disk,
         "Thu, 01 Jan 2026 00:30:00 +0000, 9.5"},
        {"(variance of it, skewness of it, geometric mean of it, success rate of it, mean sample rate of it, mean "
         "sample interval of it) of bin at (" +
             minute5 + ") of " + disk,
         "0, NaN, 2, 0.5, 0.01 per second, 00:00:30"},
        {"(mean value count of it, mean zero value count of it, mean nonzero value count of it, kurtosis of it, "
         "minimum value of it, total upper bound of it) of bin at (" +
             minute5 + ") of " + disk,
         "1, 0, 1, NaN, 2, 4"},
        {"exists statistic range of vnt property \"OS\"", "False"},
        // Rates.
        {"((2 as floating point) / (\"00:00:01\" as time interval)) * (\"00:00:03\" as time interval)", "6"},
        {"(\"00:00:03\" as time interval) * ((2 as floating point) / (\"00:00:01\" as time interval))", "6"},
        {"((6 as floating point) / (\"00:00:03\" as time interval)) as string", "2 per second"},
        {"(-((2 as floating point) / (\"00:00:01\" as time interval))) as string", "-2 per second"},
        {"((1 as floating point) / (\"00:00:01\" as time interval)) * (\"00:00:00.000001\" as time interval)",
         "0.000001"},
        // Unmanaged assets.
        {"(id of it, source of it, client installed flag of it) of vnt unmanagedassets",
         "1, Scanner A, False|2, Scanner A, True"},
        {"(value of it, name of it, editable flag of it, filterable flag of it, id of asset of it) of fields of vnt "
         "unmanagedassets",
         "Acme, Vendor, False, True, 1|A-1, Serial, True, False, 1|Globex, Vendor, False, True, 2"},
        // Links and JavaScript arrays.
        {"links of vnt unmanagedassets whose (id of it = 1)",
         "<A href=\"/webreports?page=SingleUnmanagedAssetReport&AssetID=Main%2f1\">Unmanaged Asset</A>"},
        {"link hrefs of vnt computers whose (id of it = 1000)",
         "/webreports?page=SingleComputerReport&ComputerName=Main%2f1000"},
        {"links \"a<b\" of vnt computers whose (id of it = 1000)",
         "<A href=\"/webreports?page=SingleComputerReport&ComputerName=Main%2f1000\">a&lt;b</A>"},
        {"links (html \"a<b\") of vnt computers whose (id of it = 1000)",
         "<A href=\"/webreports?page=SingleComputerReport&ComputerName=Main%2f1000\">a<b</A>"},
        {"links of vnt computers whose (id of it = 1000)",
         "<A href=\"/webreports?page=SingleComputerReport&ComputerName=Main%2f1000\">SIM-1000</A>"},
        {"links of vnt actions whose (id of it = 10)",
         "<A href=\"/webreports?page=SingleActionReport&ActionID=Main%2f10\">Action 10</A>"},
        {"links of vnt users whose (name of it = \"Bob\")",
         "<A href=\"/webreports?page=SingleOperatorReport&OperatorID=Main%2fBob\">Bob</A>"},
        {"javascript array \"b\" of (true; false)", "var b = new Array();b[0] = true;b[1] = false;"},
        {"javascript array \"s\" of (\"He said %22<b>%22\"; \"tab%09\")",
         "var s = new Array();s[0] = \"He said \\u0022\\u003cb>\\u0022\";s[1] = \"tab\\u0009\";"},
        {"javascript array \"n\" of (1; -1)", "var n = new Array();n[0] = 1;n[1] = 18446744073709551615;"},
        // Tuple strings and context flags.
        {"tuple string items of \"a, b, c\"", "a|b|c"},
        {"tuple string item 1 of \"a, b, c\"", "b"},
        {"tuple string item 3 of \"a, b, c\"", kNonexistent},
        {"tuple string items of \"( 1, 2 ), 3\"", "1, 2|3"},
        {"number of tuple string items of \"\"", "0"},
        {"tuple string items of \"a, b, \"", "a|b"},
        {"number of tuple string items of \"a,b\"", "0"},
        {"tuple string item -1 of \"a, b\"", "a"},
        {"tuple string items of \"a, (b\"", "!The expression could not be evaluated: class MismatchedParentheses"},
        {"(in web reports context, in console context)", "True, False"},
        // What the web-reports server does not serve.
        {"(number of vnt filters, exists vnt filter 1, exists vnt filter 4294967296, exists vnt filter set)",
         "0, False, False, False"},
        {"exists (vnt action set as xml)", "False"},
        {"(number of vnt wizards, exists current wizard)", "0, False"},
    };
    for (const auto& [expression, expected] : cases) {
        // The marked expressions would fail against the literal word; their real answer is checked
        // below, together with the other ways of asking the same question.
        if (expected == "SELECT") continue;
        // A failed expectation does not stop the loop, so one run reports every wrong answer, each
        // with its expression.
        EXPECT_EQ(Evaluate(expression), expected) << expression;
    }
    // The four forms of "relevant" agree with each other and with the rows.
    const std::string relevant = Rows(
        "select case when r.IsRelevant = 1 then 'True' else 'False' end from generate_series(1, 3) g left join "
        "PATCHELRESULTS r on r.SiteID = 2 and r.ID = g and r.ComputerID = 1003 order by g");
    // The query starts from the numbers 1 to 3 and joins the stored results to them, so it gives
    // three values even where a patchel has no row: the missing IsRelevant is null and falls to
    // 'False'. The engine therefore has to answer for such a patchel too, and not leave it out.
    EXPECT_EQ(Evaluate("relevants (vnt computers whose (id of it = 1003)) of vnt patchels whose (id of it <= 3)"),
              relevant);
    // Here the patchels are the argument and the computer is the object, yet the answers must
    // still come in the order of the patchel ids.
    EXPECT_EQ(Evaluate("relevants (vnt patchels whose (id of it <= 3)) of vnt computers whose (id of it = 1003)"),
              relevant);
    // In this form the pair is built anew for each patchel, with "it" standing for the patchel,
    // and each pair gives one flag.
    EXPECT_EQ(Evaluate("(relevant (it, vnt computer whose (id of it = 1003))) of vnt patchels whose (id of it <= 3)"),
              relevant);
    // The same pair with the computer first: the order of the two parts must not change the
    // answer.
    EXPECT_EQ(Evaluate("(relevant (vnt computer whose (id of it = 1003), it)) of vnt patchels whose (id of it <= 3)"),
              relevant);
    // This form goes through the result objects, so it can agree only if there is a result for
    // each of the three patchels, also where the query above found no row.
    EXPECT_EQ(Evaluate("relevant flags of results from (vnt computers whose (id of it = 1003)) of vnt patchels whose "
                       "(id of it <= 3)"),
              relevant);
}

// Statistical bins written as one JavaScript array: the array declared once
// at the start, then per bin its object, two dates in milliseconds and the
// 26 numbers, with nothing between the statements; a number without a value
// (0 / 0) is written "Number.NaN".
TEST_F(SessionInspectTest, StatisticalBinsAreWrittenAsOneJavaScriptArray) {
    // The ten minutes asked for cover exactly two bins, from 00:00 to 00:05 and from 00:05 to
    // 00:10.
    const std::string text = Evaluate(
        "javascript array \"b\" of bins of range (\"Thu, 01 Jan 2026 00:00:00 +0000 to Thu, 01 Jan 2026 00:10:00 "
        "+0000\" as time range) of statistic range of vnt property \"Hardware::Disk::Size\"");
    // The statements without their semicolons, in the order they were written; the checks below
    // find them by position.
    std::vector<std::string> statements;
    // Cutting at each semicolon works because neither the names nor the numbers contain one. The
    // last statement must end in a semicolon as well, or the search fails on it.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find(';', at);
        // This must end the test and not only record a failure: with npos, end + 1 would wrap
        // round to 0 and the loop would start again from the beginning for ever.
        ASSERT_NE(end, std::string::npos) << text.substr(at);
        statements.push_back(text.substr(at, end - at));
        // Only the semicolon is skipped. A space or line break between two statements would stay
        // at the front of the next one and make its comparison fail.
        at = end + 1;
    }
    // One declaration, then for each of the two bins one object, two dates and 26 numbers, which
    // makes 1 + 2 * 29 = 59. The indexes below rely on this count, so a different one ends the
    // test.
    ASSERT_EQ(statements.size(), 1u + 2u * 29u) << text;
    EXPECT_EQ(statements[0], "var b = new Array()");

    // The order is part of the check: name number i belongs to the statement at place i after the
    // dates, and to entry i of the two value lists below. A new statistic needs an entry at the
    // same place in all three lists, and the counts 26 and 29 changed with it.
    const char* const keys[] = {"MeanComputerCount",
                                "MeanSuccessfulComputerCount",
                                "MeanFailingComputerCount",
                                "SuccessRate",
                                "FailureRate",
                                "MeanValueCount",
                                "MeanZeroCount",
                                "MeanNonzeroCount",
                                "Mean",
                                "Variance",
                                "StandardDeviation",
                                "Skewness",
                                "Kurtosis",
                                "LogMean",
                                "LogVariance",
                                "LogStandardDeviation",
                                "LogSkewness",
                                "LogKurtosis",
                                "GeometricMean",
                                "MinimumValue",
                                "MaximumValue",
                                "MinimumSingleComputerTotal",
                                "MaximumSingleComputerTotal",
                                "MeanTotal",
                                "TotalLowerBound",
                                "TotalUpperBound"};
    // Bin k of deployment.sql: 2 computers over 300 seconds, one of them
    // failing, one value k + 1 each, all the values of a bin equal (so the
    // variance is 0 and the skewness and kurtosis are 0 / 0).
    const char* const first[] = {"2", "1", "1",          "0.5",        "0.5", "1", "0", "1",          "1",
                                 "0", "0", "Number.NaN", "Number.NaN", "0",   "0", "0", "Number.NaN", "Number.NaN",
                                 "1", "1", "1",          "1",          "1",   "2", "2", "2"};
    // A null entry means that only the name is checked and not the number. These are the five
    // logarithm entries, 13 to 17: the first bin holds the value 1, whose logarithm is exactly 0,
    // while ln 2 has no short decimal form to compare with. The totals are twice the mean here
    // too, 4 for a value of 2.
    const char* const second[] = {"2", "1", "1",          "0.5",        "0.5",   "1",     "0",     "1",     "2",
                                  "0", "0", "Number.NaN", "Number.NaN", nullptr, nullptr, nullptr, nullptr, nullptr,
                                  "2", "2", "2",          "2",          "2",     "4",     "4",     "4"};
    for (int k = 0; k < 2; ++k) {
        const std::string element = "b[" + std::to_string(k) + "]";
        // Statement 0 is the declaration, so bin 0 starts at statement 1 and bin 1 at statement
        // 30.
        const std::size_t at = 1 + 29 * static_cast<std::size_t>(k);
        // 1767225600 is the start of 1 January 2026 UTC in seconds since 1970, and JavaScript
        // dates count milliseconds. Bin 1 therefore starts at 1767225900000. The LL suffixes keep
        // the product in 64 bits, since it does not fit into 32.
        const long long start = (1767225600LL + 300LL * k) * 1000LL;
        EXPECT_EQ(statements[at], element + " = new Object()");
        EXPECT_EQ(statements[at + 1], element + ".StartTime = new Date( " + std::to_string(start) + " )");
        // A bin lasts 300 seconds, or 300000 milliseconds, so the end of bin 0 is the very number
        // that bin 1 has as its start.
        EXPECT_EQ(statements[at + 2], element + ".EndTime = new Date( " + std::to_string(start + 300000) + " )");
        for (std::size_t key = 0; key < 26; ++key) {
            const char* value = (k == 0 ? first : second)[key];
            // The 3 steps over the object and its two dates. The logarithmic mean of bin 1, for
            // example, is statement 30 + 3 + 13 = 46.
            const std::string& statement = statements[at + 3 + key];
            const std::string left = element + "." + keys[key] + " = ";
            // The name is checked for every entry, also where the number is not, so a missing or
            // misplaced statistic is noticed in the second bin as well.
            ASSERT_EQ(statement.rfind(left, 0), 0u) << statement;
            if (value != nullptr) {
                // The whole statement is compared as text, so the way a number is written counts
                // too: "1.0" would not do for "1".
                EXPECT_EQ(statement, left + value);
            }
        }
    }
    // The logarithms of the second bin come from ln 2 as the database wrote it.
    EXPECT_EQ(statements[1 + 29 + 3 + 13].rfind("b[1].LogMean = 0.693147", 0), 0u) << statements[1 + 29 + 3 + 13];
    // No bin, no text.
    EXPECT_EQ(Evaluate("javascript array \"b\" of bins of range (\"Wed, 31 Dec 2025 00:00:00 +0000 to Thu, 01 Jan "
                       "2026 00:00:00 +0000\" as time range) of statistic range of vnt property "
                       "\"Hardware::Disk::Size\""),
              "");
}

// A login restricted to the computers that run Debian 12 meets no other
// computer through any object an expression can reach, and counts only its
// own computers.
TEST_F(SessionInspectTest, ARestrictedLoginReachesOnlyItsComputers) {
    // The visible computers are read from the stored answers to the OS property, whose text ends
    // in a line break in the database. This gives the expected set independently of the session's
    // own filter.
    const std::string visible = Rows(
        "select ComputerID from QUESTIONRESULTS where AnalysisID = 20 and ResultsText = E'Debian GNU/Linux 12\\n' "
        "order by 1");
    // The queries and the loop below name 1002 and 1005 outright, so if the generated computers
    // ever change, the test has to end here before it compares with the wrong ids.
    ASSERT_EQ(visible, "1002|1005");
    // The argument true makes MakeDataContext add the Debian 12 condition to the restriction
    // filter. The report filter stays open to every database, so what is missing here is missing
    // because of the restriction.
    EXPECT_EQ(Evaluate("ids of vnt computers", true), visible);
    // The set form has to be narrowed like the plural above it.
    EXPECT_EQ(Evaluate("ids of elements of vnt computer set", true), visible);
    EXPECT_EQ(Evaluate("names of vnt computers", true), "SIM-1002|SIM-1005");
    // For an administrator the group has the members 1000, 1001 and 1002. Only 1002 also runs
    // Debian 12, and 1005 is visible but not a member.
    EXPECT_EQ(Evaluate("ids of members of vnt computer groups", true), "1002");
    // The patchels themselves are not hidden by the restriction, only the computers counted for
    // them. The left join keeps a patchel that applies to neither computer, with a count of 0, so
    // the engine has to list it with 0 too.
    EXPECT_EQ(Evaluate("(id of it, applicable computer count of it) of vnt patchels whose (id of it <= 20)", true),
              Rows("select p.ID || ', ' || count(r.ComputerID) filter (where r.IsRelevant = 1 and r.ComputerID in "
                   "(1002, 1005)) from EXTERNAL_OBJECT_DEFS p left join PATCHELRESULTS r on r.SiteID = 2 and r.ID = "
                   "p.ID group by p.ID order by p.ID"));
    // Rows with State 0 and rows whose action has no definition are left out of the count, so the
    // engine must not offer them as results either.
    EXPECT_EQ(Evaluate("number of results of vnt actions", true),
              Rows("select count(*) from ACTIONRESULTS where State <> 0 and ComputerID in (1002, 1005) and ActionID "
                   "in (select ID from ACTION_DEFS)"));
    // Every way to a computer: only the two appear.
    for (const char* expression : {
             "ids of computers of results of vnt properties",
             "ids of elements of reported computer sets of vnt properties",
             "ids of computers of results of vnt actions",
             "ids of elements of reported computer sets of vnt actions",
             "ids of targeted computers of vnt actions",
             "ids of computers of results of vnt patchels",
             "ids of applicable computers of vnt patchels",
             "ids of elements of applicable computer sets of vnt patchels",
             "ids of members of vnt computer groups",
             "ids of administered computers of vnt users",
             "ids of subscribed computers of all vnt sites",
             "ids of computers of property results of vnt computers",
             "ids of computers of action results of vnt computers",
             "ids of computers of results from (vnt property \"OS\") of vnt computers",
             "ids of elements of unions of (applicable computer sets of vnt patchels; member sets of vnt computer "
             "groups)",
         }) {
        const std::string answer = Evaluate(expression, true);
        // An error text holds no ids to check, so an expression that fails has to end the test
        // here. An empty answer goes on: it reaches no computer, and the loop below has nothing to
        // do.
        ASSERT_NE(answer.substr(0, 1), "!") << expression << ": " << answer;
        // The answers were joined with "|", so reading up to each "|" gives the single ids back.
        std::stringstream ids(answer);
        for (std::string id; std::getline(ids, id, '|');)
            EXPECT_TRUE(id == "1002" || id == "1005") << expression << " reaches computer " << id;
    }
}

// A whose clause that asks for one "id" takes the host's look-up by key; the
// same clause put so that it walks (the test before the key) must give the
// same answers, for an administrator and for a login restricted to the
// Debian computers (1002 and 1005), with the database loaded a second time
// under another name (so every key is in two databases).
TEST_F(SessionInspectTest, FindsByIdGiveWhatTheWalksGive) {
    // A second entry for the database that is already loaded as "Main", so both hold the same rows
    // and every key occurs twice.
    RemoteDatabaseEntry copy = Good("Copy");
    // The server text has the form "host,port". The host is replaced and the port kept, so
    // "host,5432" becomes "localhost,5432".
    copy.server = "localhost," + copy.server.substr(copy.server.find(',') + 1);
    // The second database gets the id 1, next to 0 for the first, as the cases below expect. The
    // session state is built anew for each test, so the other tests still see a single database.
    ASSERT_TRUE(state_->ConnectDatabase(copy, false));
    // The copy has to be fully loaded before anything is evaluated, or the answers would lack its
    // half.
    LoadAll(*state_);
    // One expression with the answer for each of the two logins, written as Evaluate returns it.
    struct FindCase {
        std::string expression;
        std::string administrator;  // the answer, "" for none
        std::string restricted;
    };
    // The results name a site by its number and the definitions by its name, so the inner query
    // translates the one into the other. Without that condition, a patchel of another site with
    // the same ID could join as well. The names come from one database, so they serve the cases
    // that also ask for database id 0.
    const std::string relevant1003 = Rows(
        "select d.Name from PATCHELRESULTS r join EXTERNAL_OBJECT_DEFS d on d.ID = r.ID and d.Sitename = (select "
        "Sitename from SITENAMEMAP where SiteID = 2) where r.SiteID = 2 and r.ComputerID = 1003 and r.IsRelevant = 1 "
        "order by d.ID");
    // With no relevant patchel, the case for computer 1003 would compare one empty answer with
    // another and show nothing.
    ASSERT_FALSE(relevant1003.empty());
    // Computer 1002 runs Debian 12, so this answer is expected for the administrator and for the
    // restricted login alike.
    const std::string relevant1002 = Rows(
        "select d.Name from PATCHELRESULTS r join EXTERNAL_OBJECT_DEFS d on d.ID = r.ID and d.Sitename = (select "
        "Sitename from SITENAMEMAP where SiteID = 2) where r.SiteID = 2 and r.ComputerID = 1002 and r.IsRelevant = 1 "
        "order by d.ID");
    // The expression names no database and so finds computer 1002 in both, which counts each of
    // its relevant patchels twice.
    const std::string relevantIn1002Twice = Rows(
        "select 2 * count(*) from PATCHELRESULTS r join EXTERNAL_OBJECT_DEFS d on d.ID = r.ID and d.Sitename = "
        "(select Sitename from SITENAMEMAP where SiteID = 2) where r.SiteID = 2 and r.ComputerID = 1002 and "
        "r.IsRelevant = 1");
    // The id 4294968296 is 2^32 + 1000: a look-up that cut it to 32 bits would wrongly find
    // computer 1000. The clause that compares the id with itself names no single key and must give
    // every computer, 8 in each of 2 databases, or 2 in each for the restricted login. Computer
    // 1003 exists twice for the administrator, so the singular form is not unique, while for the
    // restricted login it does not exist. Patchels and actions are the same for both logins.
    const std::vector<FindCase> cases = {
        {"(database id of it, name of it) of vnt computers whose (id of it = 1002)", "0, SIM-1002|1, SIM-1002",
         "0, SIM-1002|1, SIM-1002"},
        {"(database id of it, name of it) of vnt computers whose (id of it = 1000)", "0, SIM-1000|1, SIM-1000", ""},
        {"names of vnt computers whose (id of it = 4242)", "", ""},
        {"names of vnt computers whose (id of it = -1000)", "", ""},
        {"names of vnt computers whose (id of it = 4294968296)", "", ""},
        {"name of vnt computer whose (id of it = 1003)", "!Singular expression refers to non-unique object.",
         kNonexistent},
        {"number of vnt computers whose (id of it = 1005)", "2", "2"},
        {"number of vnt computers whose (id of it = id of it)", "16", "4"},
        {"number of vnt computers whose (database id of it = 1)", "8", "2"},
        {"names of vnt computers whose (id of it = 1002) whose (database id of it = 1)", "SIM-1002", "SIM-1002"},
        {"names of relevant patchels of vnt computers whose (id of it = 1003) whose (database id of it = 0)",
         relevant1003, ""},
        {"number of relevant patchels of vnt computers whose (id of it = 1002)", relevantIn1002Twice,
         relevantIn1002Twice},
        {"names of relevant patchels of vnt computers whose (id of it = 1002) whose (database id of it = 0)",
         relevant1002, relevant1002},
        {"(name of it, id of it) of vnt patchels whose (id of it = 51)", "Local Task, 51|Local Task, 51",
         "Local Task, 51|Local Task, 51"},
        {"names of vnt patchels whose (id of it = 4242)", "", ""},
        {"(database id of it, id of it) of vnt actions whose (id of it = 14)", "0, 14|1, 14", "0, 14|1, 14"},
        {"ids of top level vnt actions whose (id of it = 11)", "11|11", "11|11"},
        {"ids of hidden vnt actions whose (id of it = 11)", "", ""},
        {"ids of vnt actions whose (id of it = 12)", "", ""},
    };
    for (const FindCase& c : cases) {
        // The copy is rewritten so that the id test is no longer the first thing in its clause,
        // which keeps the look-up by key from being taken.
        std::string walked = c.expression;
        // "(id of it = 1002)" becomes "(true and id of it = 1002)", which means the same. The
        // search goes on one place further, where the inserted text cannot match again, so every
        // such clause of an expression is rewritten. A clause on the database id starts with other
        // words and stays as it is.
        for (std::size_t at = walked.find("(id of it = "); at != std::string::npos;
             at = walked.find("(id of it = ", at + 1))
            walked.insert(at + 1, "true and ");
        for (const bool restricted : {false, true}) {
            const std::string expected = restricted ? c.restricted : c.administrator;
            // The fixed answer guards against the look-up and the walk being wrong in the same
            // way, which comparing them with each other could not show.
            EXPECT_EQ(Evaluate(c.expression, restricted), expected) << c.expression;
            // Error texts are compared as well, since Evaluate returns them with "!" in front: the
            // singular form has to fail with the same message either way.
            EXPECT_EQ(Evaluate(c.expression, restricted), Evaluate(walked, restricted))
                << c.expression << (restricted ? " (restricted)" : "");
        }
    }
}

// Wrong types, unknown properties and missing objects give the engine's
// answers.
TEST_F(SessionInspectTest, MistakesGiveTheEnginesAnswers) {
    // The same missing computer gives an error in the singular and an empty answer in the plural,
    // so both forms are listed. A parameter is found by its name and not by a position, so asking
    // for number 3 is an unknown operator and not a missing object.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"name of 3", "!The operator \"name\" is not defined."},
        {"operating system of vnt property \"OS\"", "!The operator \"operating system\" is not defined."},
        {"vnt computer set + vnt action set", "!The operator \"+\" is not defined."},
        {"name of vnt computers", "!A singular expression is required."},
        {"name of vnt property \"No Such Property\"", kNonexistent},
        {"name of vnt computer whose (id of it = 4242)", kNonexistent},
        {"names of vnt computers whose (id of it = 4242)", ""},
        {"parameter 3 of vnt action whose (id of it = 14)", "!The operator \"parameter\" is not defined."},
        {"vnt computers whose (name of it)", "!A boolean expression is required."},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Evaluate(expression), expected) << expression;
}

// A host that serves filters and XML (the console side does): the filter
// inspectors and the "xml" casts as the rules give them there.
class FilterServingContext : public WebReportsInspectorContext {
public:
    using WebReportsInspectorContext::WebReportsInspectorContext;

    // Three numbers are known. The last one, 4294967295, is what -1 becomes in an unsigned 32-bit
    // number, and it lets the test follow a negative number through to the host. Any other number
    // throws NoSuchObject, as a host does that has no such filter.
    NumberedObject MakeFilterObject(std::uint32_t filterNumber) override {
        // The number is noted before it is judged, so the list also shows requests that end in the
        // exception.
        asked.push_back(filterNumber);
        if (filterNumber != 1 && filterNumber != 2 && filterNumber != 4294967295u) throw NoSuchObject();
        return NumberedObject(0, filterNumber);
    }
    // Filter 2 is handed over before filter 1, while the test expects the answers for 1 first. The
    // order therefore has to be made by the inspectors and not taken from the host.
    ObjectHandle<ObjectList<std::uint32_t>> GetAllFilters() override {
        return Hold(ObjectList<std::uint32_t>{NumberedObject(0, 2), NumberedObject(0, 1)});
    }
    // The pointers lead to members of this object: the caller does not own them, and they are
    // valid only as long as the context is.
    const InspectorFilterRecord* GetFilter(const NumberedObject& filter) override {
        if (filter.key == 1) return &computers_;
        if (filter.key == 2) return &patchels_;
        if (filter.key == 4294967295u) return &strange_;
        throw NoSuchObject();
    }
    // The computers are the same for every filter and again out of order: 1003 comes first here,
    // and the test expects "1001|1003".
    ObjectHandle<ObjectList<ComputerID>> GetFilterComputerSet(const NumberedObject&) override {
        return Hold(ObjectList<ComputerID>{ComputerObject(0, 1003), ComputerObject(0, 1001)});
    }
    // Filter 1 has an empty set, which is not the same as having none: its number of elements is 0
    // and no error arises. Any other filter gets the one task 51 of site 1.
    ObjectHandle<ObjectList<VNTPatchelID>> GetFilterTaskSet(const NumberedObject& filter) override {
        if (filter.key == 1) return Hold(ObjectList<VNTPatchelID>{});
        return Hold(ObjectList<VNTPatchelID>{PatchelObject(0, VNTPatchelID{1, 51})});
    }
    // The text only lists the keys in the order received, each followed by a semicolon, so the
    // test can read from the answer which actions the inspector passed. The actions 10, 11 and 14
    // give "<Actions>10;11;14;</Actions>".
    ObjectHandle<std::string> GetActionsXML(const std::vector<ActionObject>& actions) override {
        std::string text = "<Actions>";
        for (const ActionObject& action : actions) text += std::to_string(action.key) + ";";
        return Hold(text + "</Actions>");
    }
    // Only the ID is written and not the site, which is enough to compare two sets of patchels by
    // their texts.
    ObjectHandle<std::string> GetPatchelsXML(const std::vector<PatchelObject>& patchels) override {
        std::string text = "<Patchels>";
        for (const PatchelObject& patchel : patchels) text += std::to_string(patchel.key.ID) + ";";
        return Hold(text + "</Patchels>");
    }

    // The numbers MakeFilterObject was asked for, in order. It is public so that the test can
    // clear and read it.
    std::vector<std::uint32_t> asked;

private:
    // Moves the value into a holder on the heap and ties the handle to this context, which later
    // releases it. A handle must therefore not outlive the context that made it.
    template <typename T>
    ObjectHandle<T> Hold(T value) {
        return ObjectHandle<T>(new ObjectHolderImpl<T>(std::move(value)), this);
    }
    // The counterpart of the new in Hold. The holder is deleted through its base class, which
    // needs a virtual destructor there for the value inside to be destroyed properly.
    void ReleaseObjectHolder(ObjectHolderBase* holder) override { delete holder; }

    // The first case of the test expects this record to read as private, joined by intersection
    // and a filter of computers.
    InspectorFilterRecord computers_{"Lab machines", true, 2, 1};
    // This one differs from the first in every field: it is expected to be neither private nor
    // joined by intersection, and to be a filter of patchels.
    InspectorFilterRecord patchels_{"Urgent", false, 3, 0};
    // The test expects all nine kind flags of this filter to be False, so a kind that fits none of
    // them has to give plain answers and no error.
    InspectorFilterRecord strange_{"Strange", false, 12, 0};
};

TEST_F(SessionInspectTest, AHostThatServesFiltersAndXmlGetsThem) {
    // The context is built on a pointer to this data, so the data is declared first and is
    // destroyed last.
    std::unique_ptr<SessionDataContext> data = MakeDataContext(false);
    FilterServingContext context(data.get());
    // Does what the fixture's Evaluate does, but hands the engine this test's own context, so that
    // the questions about filters and XML reach the methods above. The lock is taken anew for each
    // expression.
    auto evaluate = [&](const std::string& expression) {
        RelevanceAnswers answers;
        const bool ok = EvaluateRelevanceUnderLock(RelevanceEvaluationLock(), &context,
                                                   ConstData(expression.data(), expression.size()), answers, "string");
        return (ok ? "" : "!") + JoinedAnswers(answers.values);
    };
    // The filters are expected in the order 1, 2 although the host gives them the other way round,
    // and -1 comes back as 4294967295. The last case compares two XML texts inside the expression:
    // the set of computer groups and the patchels with the group flag have to hand the same ids to
    // the host.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(id of it, name of it, private flag of it, join by intersection flag of it, computer flag of it, patchel "
         "flag of it, task flag of it) of vnt filters",
         "1, Lab machines, True, True, True, False, False|2, Urgent, False, False, False, True, False"},
        {"size of vnt filter set", "2"},
        {"name of vnt filter 2", "Urgent"},
        {"id of vnt filter -1", "4294967295"},
        {"(action flag of it, computer flag of it, patchel flag of it, task flag of it, analysis flag of it, baseline "
         "flag of it, group flag of it, user flag of it, unmanagedasset flag of it) of vnt filter -1",
         "False, False, False, False, False, False, False, False, False"},
        {"ids of elements of computer set of vnt filter 1", "1001|1003"},
        {"number of elements of task set of vnt filter 1", "0"},
        {"ids of elements of task set of vnt filter 2", "51"},
        {"vnt action set as xml", "<Actions>10;11;14;</Actions>"},
        {"(vnt action whose (id of it = 11)) as xml", "<Actions>11;</Actions>"},
        {"(vnt computer group set as xml) = ((set of vnt patchels whose (group flag of it)) as xml)", "True"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(evaluate(expression), expected) << expression;
    // The cases above have already asked for filters by number, so the list is emptied to show
    // only what the next expression does.
    context.asked.clear();
    // 4294967296 is 2^32, which would become 0 if it were cut to 32 bits. The host refuses 0 as
    // well, so the answer "False" alone does not show where the number was stopped; the empty list
    // does.
    EXPECT_EQ(evaluate("exists vnt filter 4294967296"), "False");
    EXPECT_TRUE(context.asked.empty()) << "a number of 2^32 or more is refused without asking the host";
}

}  // namespace
