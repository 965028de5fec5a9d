/*
 * Tests the e-mail code from the parsing of one address up to whole page requests. The address
 * tests need only a temporary settings root; the page tests add a reporting database and put a
 * shell script in place of the mail program, which records its arguments and copies its files, so
 * a test can read back what was mailed. Requests run through DispatchPage into a memory writer,
 * with or without the form token. Settings, recorded files and the login carry over from step to
 * step within a test, so the order of the steps matters.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/BackgroundProcesses/BackgroundProcess.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActivityPages/ActivityEmailSeams.h"
#include "WebReports/Pages/ActivityRuns/ActivityMail.h"
#include "WebReports/Pages/Email/EmailAddresses.h"
#include "WebReports/Pages/Email/EmailInputsInternal.h"
#include "WebReports/Pages/Email/EmailPages.h"
#include "WebReports/Pages/Email/SendEmail.h"
#include "WebReports/Web/FormTokens/FormTokensInternal.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/ReportCore/RowWriters.h"
#include "WebReports/Web/Router/Dispatch.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The settings keys of a test installation root, with a default domain.
class EmailAddressTest : public ::testing::Test {
protected:
    // The settings keys are created before the configuration reloads, and the domain is written
    // last, on top of the reloaded values.
    void SetUp() override {
        CreateWebReportsSettingsKeys("127.0.0.1");
        WebReportsConfiguration::Instance().Reload();
        SetDomain("example.com");
    }
    static void SetDomain(const std::string& domain) {
        WebReportsConfiguration::Instance().SetReportsValue("EmailDomain", domain);
    }
    // As a member it is built before SetUp runs, so the keys are created while the temporary root
    // is in place.
    TemporaryInstallationRoot root_;
};

}  // namespace

// The address is both input and output. A text without '@' gets the default domain appended; one
// that has an '@' keeps its text, accepted or not.
TEST_F(EmailAddressTest, SingleAddresses) {
    struct Case {
        const char* domain;
        const char* address;
        const char* error;      // "" for accepted
        const char* completed;  // the text afterwards
    };
    // The rows also pin the order of the checks. Completion comes first: the blank address becomes
    // "@example.com" and is then refused for its empty name. A second '@' is reported before a
    // missing domain ("a@b@"), and a bad domain before an empty name ("@"). A leading blank is
    // accepted and kept.
    const Case cases[] = {
        {"example.com", "ann", "", "ann@example.com"},
        {"", "ann", "No domain specified.", "ann"},
        {"example.com", "", "Email address cannot be blank.", "@example.com"},
        {"example.com", "ann@", "Invalid domain specified", "ann@"},
        {"example.com", "ann@   ", "Invalid domain specified", "ann@   "},
        {"example.com", "ann@b", "", "ann@b"},
        {"example.com", "a@b@c", "More than one '@' specified.", "a@b@c"},
        {"example.com", "a@b@", "More than one '@' specified.", "a@b@"},
        {"example.com", "@example.com", "Email address cannot be blank.", "@example.com"},
        {"example.com", "@", "Invalid domain specified", "@"},
        {"example.com", "an n@example.com", "Email address contains invalid characters.", "an n@example.com"},
        {"example.com", "ann!@example.com", "Email address contains invalid characters.", "ann!@example.com"},
        {"example.com", "o'brien+x@example.com", "", "o'brien+x@example.com"},
        {"example.com", " ann@example.com", "", " ann@example.com"},
        // A real address rule: host names, dots and line breaks.
        {"example.com", "ann@exa_mple.com", "Invalid domain specified", "ann@exa_mple.com"},
        {"example.com", "ann@-example.com", "Invalid domain specified", "ann@-example.com"},
        {"example.com", "ann@example..com", "Invalid domain specified", "ann@example..com"},
        {"example.com", "ann@[192.0.2.1]", "", "ann@[192.0.2.1]"},
        {"example.com", "ann@[192.0.2.300]", "Invalid domain specified", "ann@[192.0.2.300]"},
        {"example.com", ".ann@example.com", "Email address contains invalid characters.", ".ann@example.com"},
        {"example.com", "a..nn@example.com", "Email address contains invalid characters.", "a..nn@example.com"},
        {"example.com", "ann@example.com\r\nBcc: x@evil.example", "Email address contains invalid characters.",
         "ann@example.com\r\nBcc: x@evil.example"},
        {"example.com", "ann@example.com\n", "Email address contains invalid characters.", "ann@example.com\n"},
        {"example.com", "caf\xe9@example.com", "Email address contains invalid characters.", "caf\xe9@example.com"},
    };
    for (const Case& c : cases) {
        // Set for each row, because the second row needs an empty default domain and the others a
        // filled one.
        SetDomain(c.domain);
        std::string address = c.address;
        // A marker that shows whether the error was written: it must survive an accepted address
        // and be replaced for a refused one.
        std::string error = "unchanged";
        const bool valid = ValidateEmailAddress(address, error);
        EXPECT_EQ(valid, *c.error == 0) << c.address;
        EXPECT_EQ(error, *c.error == 0 ? "unchanged" : c.error) << c.address;
        EXPECT_EQ(address, c.completed) << c.address;
    }
}

TEST_F(EmailAddressTest, AddressLists) {
    struct Case {
        const char* list;
        bool valid;
        const char* rewritten;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {"a@x.com, b@x.com,a@x.com", true, "a@x.com,  b@x.com", {"a@x.com", " b@x.com"}},
        {"a@x.com,a@x.com, c@x.com", true, "a@x.com,  c@x.com", {"a@x.com", " c@x.com"}},
        {"a@x.com, b@x.com", true, "a@x.com,  b@x.com", {"a@x.com", " b@x.com"}},
        {"a@x.com, b@x.com, a@x.com ,b@x.com", true, "a@x.com,  b@x.com", {"a@x.com", " b@x.com"}},
        {"a@x.com,", false, "a@x.com,", {"a@x.com"}},
        {"", false, "", {}},
        {"bad address, a@x.com", false, "bad address, a@x.com", {}},
        {"a@x.com, bad address", false, "a@x.com, bad address", {"a@x.com"}},
        {"ann", true, "ann@example.com", {"ann@example.com"}},
        {"ann,,bob", false, "ann,,bob", {"ann@example.com"}},
        {"a@x.com,b@x.com\r\nBcc: c@x.com", false, "a@x.com,b@x.com\r\nBcc: c@x.com", {"a@x.com"}},
    };
    for (const Case& c : cases) {
        std::string list = c.list;
        std::vector<std::string> addresses;
        EXPECT_EQ(ParseEmailAddressList(list, addresses), c.valid) << c.list;
        EXPECT_EQ(list, c.rewritten) << c.list;
        EXPECT_EQ(addresses, c.addresses) << c.list;
    }
    // At most kMostEmailRecipients distinct addresses; repeats do not count.
    std::string many;
    // The <= writes one address more than the limit. With a limit of 3 it would write r0 to r3,
    // and parsing would stop with three accepted.
    for (std::size_t i = 0; i <= kMostEmailRecipients; ++i) many += "r" + std::to_string(i) + "@x.com,";
    many += "r0@x.com";
    std::vector<std::string> addresses;
    EXPECT_FALSE(ParseEmailAddressList(many, addresses));
    EXPECT_EQ(addresses.size(), kMostEmailRecipients);
    std::string enough;
    // Exactly the limit this time: with 3 it would be r0, r1, r2. The r0 added below is a repeat
    // and must not count, and it also keeps the list from ending in a comma.
    for (std::size_t i = 0; i < kMostEmailRecipients; ++i) enough += "r" + std::to_string(i) + "@x.com,";
    enough += "r0@x.com";
    // The refused list left its accepted addresses here, so the vector is emptied before the next
    // parse.
    addresses.clear();
    EXPECT_TRUE(ParseEmailAddressList(enough, addresses));
}

// The first value of a contact is the address, the second the name. Column 0 compares names
// without regard to case: "ann" comes before "Bob", though 'B' is the smaller byte. Column 41
// compares addresses, also ignoring case, and a column that is neither throws.
TEST_F(EmailAddressTest, ContactsSortByNameOrAddress) {
    const WebReportsEmailAddress a{"z@x.com", "ann"};
    const WebReportsEmailAddress b{"a@x.com", "Bob"};
    EXPECT_LT(CompareEmailAddressColumn(a, b, 0), 0);
    EXPECT_GT(CompareEmailAddressColumn(a, b, 41), 0);
    EXPECT_EQ(CompareEmailAddressColumn(a, WebReportsEmailAddress{"Z@X.COM", "x"}, 41), 0);
    EXPECT_THROW(CompareEmailAddressColumn(a, b, 49), UnknownColumnException);
}

namespace {

// A reporting database, the e-mail pages installed, and an e-mail program
// that records its arguments and copies the files it was given.
class EmailPagesTest : public ReportingDatabaseTest {
protected:
    void SetUp() override {
        CreateWebReportsSettingsKeys("127.0.0.1");
        WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
        configuration.Reload();
        configuration.SetReportsValue("EmailServer", "127.0.0.1:2525");
        configuration.SetReportsValue("EmailDomain", "example.com");
        // The program's path goes into the settings, so switching to a failing program later is
        // only a change of this value.
        configuration.SetReportsValue("EmailExe", MailProgram(0));
        InstallEmailPages();
        // Two logins for the tests: ann is an ordinary user, root an administrator. Tests start as
        // ann and switch with LogIn.
        database_.AddUser("ann", "no login", false);
        database_.AddUser("root", "no login", true);
        LogIn("ann", false);
    }
    void TearDown() override {
        // The sender and the activity hooks are installed for the whole process, so they are taken
        // out again and do not reach the next test.
        InstallActivityMailSender(nullptr);
        InstallActivityEmailSeams(nullptr, nullptr, nullptr);
    }
    // A program that writes its arguments NUL-ended into "args", copies the
    // body and the PDF given, and exits with the code; a failing one also
    // leaves its reason where the real program does.
    std::string MailProgram(int exitCode) {
        // The exit code is part of the file name, so the working program "mail-0" and the failing
        // "mail-3" can exist side by side.
        const std::string path = folder_ + "/mail-" + std::to_string(exitCode);
        std::ofstream script(path);
        // The arguments are recorded first, before any shift, and each ends in NUL so that empty
        // ones and ones with blanks can be told apart. The options are then shifted away, which
        // leaves the body as $1 and the PDF as $3. This works only while the options come before
        // the body.
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << folder_ << "/args'\n"
               << "for a in \"$@\"; do case \"$a\" in --attach-html=*) cp \"${a#--attach-html=}\" '" << folder_
               << "/html';; esac; done\n"
               << "while case \"$1\" in --reply-to=*|--attach-html=*) true;; *) false;; esac; do shift; done\n"
               << "cp \"$1\" '" << folder_ << "/body'\n"
               << "if [ -n \"$3\" ]; then cp \"$3\" '" << folder_ << "/pdf'; fi\n";
        // The reason is written to the settings value EmailLastError, from where it must find its
        // way into the exception that SendEmail throws.
        if (exitCode != 0)
            script << "'" << VNTREG_PATH << "' set 'HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports' "
                   << "EmailLastError REG_SZ 'the server said <b>no</b>'\n";
        script << "exit " << exitCode << "\n";
        // Closed before anyone runs it: the text must be on disk, and Linux refuses to execute a
        // file that is still open for writing.
        script.close();
        chmod(path.c_str(), 0755);
        return path;
    }
    // Splits the recorded bytes at each NUL and keeps empty arguments: "a\0\0b\0" gives "a", ""
    // and "b". If no mail was sent there is no file, and the result is empty.
    std::vector<std::string> Arguments() const {
        const std::string all = ReadFile("args");
        std::vector<std::string> entries;
        std::size_t start = 0;
        for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            entries.push_back(all.substr(start, end - start));
        return entries;
    }
    // A file that does not exist reads as an empty string, which the tests use to show that no PDF
    // was handed over.
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The script creates "args" before it does anything else, so the file exists even after a run
    // that ends in failure.
    bool WasSent() const { return std::filesystem::exists(folder_ + "/args"); }
    // Removes only the arguments. The copied body, HTML and PDF stay until a later mail overwrites
    // them, so read those only after a mail that is known to have been sent.
    void Forget() { std::filesystem::remove(folder_ + "/args"); }

    // The user passed to DispatchPage and the name in the context have to change together. Each
    // name gets its own session text.
    void LogIn(const std::string& name, bool administrator) {
        user_ = WebReportsUser::ForNameAndAdmin(name, administrator);
        context_.SetUser(name, "session of " + name);
    }
    // WithToken stands for the posted form of the logged-in user, ByLink for a request that
    // carries no token.
    enum class Sent { WithToken, ByLink };
    // Runs one request and returns what was written. The result refers to the shared writer, which
    // the next call clears, so callers that need a page for longer copy it.
    const std::string& Page(const std::string& query, Sent sent = Sent::ByLink) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        // Set on each request, also to the empty string. The context lives through the whole test,
        // and the token of an earlier request would otherwise still count for a link.
        context_.SetPostedFormToken(sent == Sent::WithToken ? GetFormToken(context_) : std::string());
        CookieJar cookies;
        client_.Clear();
        WebReportsHTML writer(client_);
        DispatchPage(writer, context_, parameters, user_, cookies, false);
        return client_.Output();
    }

    TemporaryInstallationRoot root_;
    test_support::TemporaryFolder temporary_{"vnt-email-pages"};
    // Members are built in the order they are declared, so the folder has to stand before the path
    // taken from it, and the global state before the context that refers to it.
    const std::string folder_ = temporary_.Path();
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, &database_};
    WebReportsUser user_;
    MemoryClientWriter client_;
};

}  // namespace

// Every mail comes from the server's sender; the sender a page gives is the
// mail's Reply-To.
TEST_F(EmailPagesTest, SendEmailHandsTheFixedArgumentsToTheProgram) {
    const TemporaryFile body;
    WriteBytesToFile(ConstData(std::string("<p>Weekly</p>")), body.GetLocation());
    SendEmail("reports@example.com", "Weekly", "a@x.com, b@x.com", body.GetLocation(), FileLocation(), FileLocation());
    // The fixed order is options, body, CSV, PDF, server, subject, sender, then one argument for
    // each recipient. Attachments that are not given keep their place as empty strings. No sender
    // is configured here, so the server's own name is completed with the default domain.
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"--reply-to=reports@example.com",
                                                     body.GetLocation().GetSystemPath(), "", "", "127.0.0.1:2525",
                                                     "Weekly", "WebReportsSystem@example.com", "a@x.com", " b@x.com"}));
    // A bare sender is completed with the default domain; nothing is sent
    // for a list that does not read, or for a header with a line break.
    SendEmail("ann", "s", "a@x.com", body.GetLocation(), FileLocation(), FileLocation());
    EXPECT_EQ(Arguments().at(0), "--reply-to=ann@example.com");
    EXPECT_EQ(Arguments().at(6), "WebReportsSystem@example.com");
    // The configured sender; a reply address that is none is left out.
    WebReportsConfiguration::Instance().SetReportsValue("EmailSender", "reports@corp.example");
    SendEmail("not an address", "s", "a@x.com", body.GetLocation(), FileLocation(), FileLocation());
    // Without the Reply-To option everything moves up one place: the body is argument 0 and the
    // sender 5 instead of 6.
    EXPECT_EQ(Arguments().at(0), body.GetLocation().GetSystemPath());
    EXPECT_EQ(Arguments().at(5), "reports@corp.example");
    WebReportsConfiguration::Instance().SetReportsValue("EmailSender", "");
    // Clears the record of the mails above, so that the WasSent check further down speaks only of
    // the refused ones.
    Forget();
    EXPECT_THROW(SendEmail("r@x.com", "s", "a@x.com,", body.GetLocation(), FileLocation(), FileLocation()),
                 InvalidEmailAddress);
    EXPECT_THROW(
        SendEmail("r@x.com", "s\r\nBcc: v@x.com", "a@x.com", body.GetLocation(), FileLocation(), FileLocation()),
        InvalidEmailHeader);
    // A sender that is no address is merely left out, as above, but one with a line break stops
    // the whole mail.
    EXPECT_THROW(SendEmail("r@x.com\nBcc: v@x.com", "s", "a@x.com", body.GetLocation(), FileLocation(), FileLocation()),
                 InvalidEmailHeader);
    EXPECT_FALSE(WasSent());
    // A report whose page is someone's markup goes as the attachment.
    const TemporaryFile page;
    SendEmail("r@x.com", "s", "a@x.com", body.GetLocation(), FileLocation(), FileLocation(), page.GetLocation());
    // Both options stand before the body, with the Reply-To first. The HTML attachment is named in
    // an option, so the places after the body keep their meaning.
    EXPECT_EQ(Arguments(),
              (std::vector<std::string>{"--reply-to=r@x.com", "--attach-html=" + page.GetLocation().GetSystemPath(),
                                        body.GetLocation().GetSystemPath(), "", "", "127.0.0.1:2525", "s",
                                        "WebReportsSystem@example.com", "a@x.com"}));
    Forget();
    // A failing program's reason reaches the caller.
    WebReportsConfiguration::Instance().SetReportsValue("EmailExe", MailProgram(3));
    try {
        SendEmail("r@x.com", "s", "a@x.com", body.GetLocation(), FileLocation(), FileLocation());
        FAIL() << "no failure";
    } catch (const NonZeroExitCode& failure) {
        EXPECT_EQ(failure.GetExitCode(), 3);
        // The reason arrives here with its markup unchanged. Turning it into harmless text is left
        // to the page that shows it, which MailingAReport checks.
        EXPECT_TRUE(Contains(failure.GetMessage(), "the server said <b>no</b>")) << failure.GetMessage();
    }
    // The activities' mail goes the same way.
    WebReportsConfiguration::Instance().SetReportsValue("EmailExe", MailProgram(0));
    ActivityMail mail;
    // The server's own sender name leads to no Reply-To: the arguments expected below begin with
    // the body.
    mail.sender = "WebReportsSystem";
    mail.subject = "Activity 4 disabled";
    mail.recipients = "ann";
    mail.body = body.GetLocation();
    // Reaches SendEmail through the sender that InstallEmailPages set in SetUp. The bare recipient
    // "ann" is completed on the way.
    SendActivityMail(context_, mail);
    EXPECT_EQ(Arguments(),
              (std::vector<std::string>{body.GetLocation().GetSystemPath(), "", "", "127.0.0.1:2525",
                                        "Activity 4 disabled", "WebReportsSystem@example.com", "ann@example.com"}));
    mail.htmlAttachment = page.GetLocation();
    SendActivityMail(context_, mail);
    EXPECT_EQ(Arguments().at(0), "--attach-html=" + page.GetLocation().GetSystemPath());
    EXPECT_EQ(ReadFile("body"), "<p>Weekly</p>");

    // A mail's own HTML is never an empty part: with the report attached
    // and no text it says so, without an attachment what sent it.
    const TemporaryFile empty;
    const TemporaryFile pdf;
    WriteBytesToFile(ConstData(std::string("%PDF-1.4")), pdf.GetLocation());
    WriteBytesToFile(ConstData(std::string("<p>page</p>")), page.GetLocation());
    // In each row the mail's own text is an empty file. The third row names a PDF file that exists
    // but has no bytes, and it counts as no attachment when the sentence is chosen.
    const struct {
        const char* what;
        FileLocation pdf;
        FileLocation html;
        const char* body;
    } bodies[] = {
        {"a PDF", pdf.GetLocation(), FileLocation(), "<p>The report is attached to this email.</p>\n"},
        {"a page of markup", FileLocation(), page.GetLocation(), "<p>The report is attached to this email.</p>\n"},
        {"an empty attachment", empty.GetLocation(), FileLocation(),
         "<p>This email has been automatically generated by the Web Reports service.</p>\n"},
    };
    for (const auto& c : bodies) {
        SendEmail("", "s", "a@x.com", empty.GetLocation(), FileLocation(), c.pdf, c.html);
        EXPECT_EQ(ReadFile("body"), c.body) << c.what;
        // There is no sender and so no Reply-To: the body is argument 0, or 1 when the HTML option
        // precedes it. It has to be another file than the one passed in, so the sentence was not
        // written into the caller's file.
        EXPECT_NE(Arguments().at(c.html.IsEmpty() ? 0 : 1), empty.GetLocation().GetSystemPath()) << c.what;
    }
    // True because SetUp installed the activity hooks along with the pages.
    EXPECT_TRUE(HasEmailAddressListParser());
}

TEST_F(EmailPagesTest, EmailSettingsAndTheTestMail) {
    // Everyone sees the server and the address book link; only an
    // administrator the buttons and the notices.
    std::string page = Page("page=EmailOptions&testDone=1");
    EXPECT_TRUE(Contains(page, "127.0.0.1:2525"));
    // The notice is asked for by testDone=1 in the address, but for an ordinary user that has no
    // effect.
    EXPECT_FALSE(Contains(page, "Test email has been sent."));
    EXPECT_FALSE(Contains(page, "EditEmailOptions"));
    EXPECT_TRUE(Contains(page, "page=AddressBook")) << page;
    // The link to the address book names this page, so that Done there can lead back to it.
    EXPECT_TRUE(Contains(page, "lastPage=EmailOptions")) << page;
    // The token is right here, so the refusal can come only from the missing administrator rights.
    page = Page("page=EditEmailOptions&emailOptions=1&EmailServer=evil&EmailDomain=evil", Sent::WithToken);
    EXPECT_TRUE(Contains(page, "You do not have privileges to edit these settings."));
    EXPECT_EQ(WebReportsConfiguration::Instance().GetEmailServer(), "127.0.0.1:2525");

    LogIn("root", true);
    page = Page("page=EmailOptions&testDone=1&emailOptionsDone=1&noServer=1");
    for (const char* notice : {"Test email has been sent.", "Email settings have been updated.",
                               "No email server has been configured.", "Default Domain ( e.g. 'example.com' ): "})
        EXPECT_TRUE(Contains(page, notice)) << notice;
    // A change needs the login's token; a link carries none.
    Page("page=EditEmailOptions&emailOptions=1&EmailServer=evil&EmailDomain=evil");
    // Now the rights are there and the token is missing, the reverse of the attempt above. Either
    // one alone must leave the setting as it was.
    EXPECT_EQ(WebReportsConfiguration::Instance().GetEmailServer(), "127.0.0.1:2525");
    // An empty field is stored as empty rather than skipped. From here on there is no default
    // domain, which shows in the sender of the test mail below.
    page = Page("page=EditEmailOptions&emailOptions=1&EmailServer=mail.example.org&EmailDomain=", Sent::WithToken);
    EXPECT_TRUE(Contains(page, "302")) << page;
    EXPECT_TRUE(Contains(page, "emailOptionsDone=1"));
    EXPECT_EQ(WebReportsConfiguration::Instance().GetEmailServer(), "mail.example.org");
    EXPECT_EQ(WebReportsConfiguration::Instance().GetEmailDomain(), "");
    // The sender of every mail, shown and changed there; never one that is no address.
    page = Page("page=EditEmailOptions&emailOptions=1&EmailServer=mail.example.org&EmailSender=x%0d%0aBcc%3a%20y",
                Sent::WithToken);
    // The sender value decodes to "x", a line break and "Bcc: y", which would add a header of its
    // own to each mail if it were stored.
    EXPECT_TRUE(Contains(page, "The sender address is not an e-mail address.")) << page;
    EXPECT_EQ(WebReportsConfiguration::Instance().GetEmailSender(), "");
    Page("page=EditEmailOptions&emailOptions=1&EmailServer=mail.example.org&EmailSender=reports%40corp.example",
         Sent::WithToken);
    EXPECT_EQ(WebReportsConfiguration::Instance().GetEmailSender(), "reports@corp.example");
    EXPECT_TRUE(Contains(Page("page=EmailOptions"), "reports@corp.example"));
    // Emptied again, so that the test mail below goes out under the server's own name.
    WebReportsConfiguration::Instance().SetReportsValue("EmailSender", "");

    // The test mail: without a sender given it has no Reply-To (its
    // recipient is no sender of it).
    page = Page("page=TestEmail&sendEmail=1&EmailText=ann%40example.com%2C%20bob%40example.com&EmailFrom=",
                Sent::WithToken);
    EXPECT_TRUE(Contains(page, "testDone=1")) << page;
    const std::vector<std::string> arguments = Arguments();
    // Body, two empty attachments, server, subject, sender and two recipients make eight. ASSERT
    // ends the test here if the count is wrong, because the lines below index into the list.
    ASSERT_EQ(arguments.size(), 8u);
    // Searching backwards from position 0 can match only at the start, so this says that the first
    // argument is no option.
    EXPECT_EQ(arguments[0].rfind("--", 0), std::string::npos) << arguments[0];
    EXPECT_EQ(arguments[4], "Web Reports Test Email");
    EXPECT_EQ(arguments[5], "WebReportsSystem");  // no default domain by now
    EXPECT_EQ(ReadFile("body"), "This is a test email sent from the VNT Web Reports application.<br />\n");
    Forget();
    // Refused without the token, for a sender with a line break and for bad lists.
    Page("page=TestEmail&sendEmail=1&EmailText=ann%40example.com");
    page = Page("page=TestEmail&sendEmail=1&EmailText=ann%40example.com&EmailFrom=x%40y.com%0d%0aBcc%3a%20v%40y.com",
                Sent::WithToken);
    EXPECT_TRUE(Contains(page, "E-mail headers cannot hold line breaks."));
    page = Page("page=TestEmail&sendEmail=1&EmailText=bad%20one", Sent::WithToken);
    // Two messages for bad lists: this one when not a single address was accepted, the next when a
    // good address came before the bad one.
    EXPECT_TRUE(Contains(page, "No valid email addresses."));
    page = Page("page=TestEmail&sendEmail=1&EmailText=ann%40example.com%2C%20bad%20one", Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Email addresses invalid."));
    // Covers all the refused requests since Forget, including the one sent without a token, whose
    // page is not looked at.
    EXPECT_FALSE(WasSent());
    // Without a server the page sends the browser to the settings.
    WebReportsConfiguration::Instance().SetReportsValue("EmailServer", "");
    page = Page("page=TestEmail");
    // The noServer=1 in the redirect is what makes the settings page tell an administrator that no
    // server has been configured.
    EXPECT_TRUE(Contains(page, "Location: /webreports?noServer=1&page=EmailOptions")) << page;
}

TEST_F(EmailPagesTest, MailingAReport) {
    // The parameter emailPage names the page to be mailed. Without emailSubmit the form is only
    // shown, with the sender and subject filled in.
    std::string page = Page("page=EmailReport&emailPage=EmailOptions");
    EXPECT_TRUE(Contains(page, "value=\"ann\""));  // From: the user's name
    EXPECT_TRUE(Contains(page, "[VNT Web Reports] Report"));
    EXPECT_TRUE(Contains(page, "name=\"emailPage\" value=\"EmailOptions\""));
    EXPECT_TRUE(Contains(page, "function AddEmails()"));

    page = Page("page=EmailReport&emailSubmit=1&emailPage=EmailOptions&EmailText=", Sent::WithToken);
    EXPECT_TRUE(Contains(page, "No valid email addresses."));
    page =
        Page("page=EmailReport&emailSubmit=1&emailPage=EmailOptions&EmailText=a%40x.com%2Cbad%20one", Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Email addresses invalid."));
    page = Page("page=EmailReport&emailSubmit=1&emailPage=EmailOptions&EmailText=bob&EmailSubject=a%0aBcc%3ab",
                Sent::WithToken);
    EXPECT_TRUE(Contains(page, "E-mail headers cannot hold line breaks."));
    // The recipient is completed although the mail is refused for its subject, so the list was
    // read before the header failed, and the form shows the rewritten text.
    EXPECT_TRUE(Contains(page, "bob@example.com"));  // completed in the form
    EXPECT_FALSE(WasSent());
    // Without the token nothing is sent.
    page = Page("page=EmailReport&emailSubmit=1&emailPage=EmailOptions&EmailText=bob");
    EXPECT_FALSE(WasSent());

    // Mailed as HTML (PDF asked while PDF is off): the text, a line break and the page.
    page = Page(
        "page=EmailReport&emailSubmit=1&emailPage=EmailOptions&EmailText=bob&EmailFrom=ann&EmailSubject=Look"
        "&EmailDoc=%3Cb%3ESee%3C%2Fb%3E&EmailPDF=1&navHistoryIndex=2",
        Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Location: /webreports?page=EmailOptions")) << page;
    const std::vector<std::string> arguments = Arguments();
    // Reply-To, body, two empty attachments, server, subject, sender and one recipient. With the
    // Reply-To in front, the CSV is argument 2 and the sender 6.
    ASSERT_EQ(arguments.size(), 8u);
    EXPECT_EQ(arguments[0], "--reply-to=ann@example.com");
    EXPECT_EQ(arguments[2], "");
    EXPECT_EQ(arguments[5], "Look");
    EXPECT_EQ(arguments[6], "WebReportsSystem@example.com");
    EXPECT_EQ(arguments[7], "bob@example.com");
    // The typed text is text: the mail comes from the server.
    const std::string body = ReadFile("body");
    // The escaped text is 22 characters long and the line break with its newline 7, which makes
    // the 29 compared here.
    EXPECT_EQ(body.substr(0, 29), "&lt;b&gt;See&lt;/b&gt;<br />\n") << body.substr(0, 80);
    // A caption of the settings page, which shows that the mailed page follows the typed text in
    // the same body.
    EXPECT_TRUE(Contains(body, "Email SMTP Server")) << body;
    // No mail in this test has handed over a PDF, so the file does not exist and reads as empty.
    EXPECT_TRUE(ReadFile("pdf").empty());

    // A custom report's page, someone's markup, goes as the attachment: the
    // mail's own HTML holds only the typed text.
    PageTable::Instance().SetPageHandler("CustomReport", [](PageContext& report) {
        report.writer.WriteHTMLResponseHead();
        report.writer.WriteDocument("<p>Custom body</p><script>steal()</script>");
        report.writer.EndReportPage();
    });
    Forget();
    Page("page=EmailReport&emailSubmit=1&emailPage=CustomReport&ReportID=4&EmailText=bob&EmailDoc=Hi", Sent::WithToken);
    // The handler is taken out at once, because the page table is shared by the whole process and
    // outlives this test.
    PageTable::Instance().SetPageHandler("CustomReport", nullptr);
    // The request names no sender, so there is no Reply-To and the attachment option comes first.
    EXPECT_EQ(Arguments().at(0).rfind("--attach-html=", 0), 0u) << Arguments().at(0);
    // Exactly the typed text: neither the line break nor the page follows it, unlike the mail of
    // the settings page above.
    EXPECT_EQ(ReadFile("body"), "Hi");
    EXPECT_TRUE(Contains(ReadFile("html"), "<p>Custom body</p><script>steal()</script>")) << ReadFile("html");

    // The mailed page is rendered without the form token: a page that would
    // change something refuses.
    LogIn("root", true);
    // An administrator is logged in on purpose, so that only the missing token can keep the mailed
    // page from changing the server.
    Forget();
    Page("page=EmailReport&emailSubmit=1&emailPage=EditEmailOptions&emailOptions=1&EmailServer=evil&EmailText=bob",
         Sent::WithToken);
    EXPECT_EQ(WebReportsConfiguration::Instance().GetEmailServer(), "127.0.0.1:2525");
    // The mail itself still goes out, since the outer request had its token. Its body is the
    // refusal of the inner page.
    EXPECT_TRUE(Contains(ReadFile("body"), "nothing was changed")) << ReadFile("body");

    // A mail that fails shows the form again, in the page frame with its
    // menu, with the reason (the mail server's words, shown as text);
    // nothing is redirected.
    WebReportsConfiguration::Instance().SetReportsValue("EmailExe", MailProgram(3));
    page = Page("page=EmailReport&emailSubmit=1&emailPage=EmailOptions&EmailText=bob", Sent::WithToken);
    EXPECT_TRUE(Contains(page, "The report was not mailed: ")) << page;
    // The same reason that SendEmail passes on with its tags, now escaped, so the browser shows
    // the tags as text.
    EXPECT_TRUE(Contains(page, "the server said &lt;b&gt;no&lt;/b&gt;")) << page;
    EXPECT_TRUE(Contains(page, "/JavaScript/headerjscript.js")) << "the frame and its menu";
    EXPECT_TRUE(Contains(page, "name=\"emailSubmit\"")) << "the form again";
    EXPECT_FALSE(Contains(page, "Location: ")) << page;
    WebReportsConfiguration::Instance().SetReportsValue("EmailExe", MailProgram(0));

    // Without a server: the message with its link to the settings.
    WebReportsConfiguration::Instance().SetReportsValue("EmailServer", "");
    page = Page("page=EmailReport&emailSubmit=1&emailPage=EmailOptions&EmailText=bob", Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Email SMTP server not configured."));
    EXPECT_TRUE(Contains(page, "<a href=\"/webreports?page=EmailOptions\">email options</a>"));
}

TEST_F(EmailPagesTest, AddressBook) {
    struct Case {
        std::string contact;
        std::string address;
        std::string error;  // "" for stored
    };
    const std::string name127(127, 'n');
    const std::string local51(51, 'l');  // + "@example.com" = 63
    // The rows run in this order against one book. The first stores carol without a contact name,
    // so the name is taken from the part before the '@'; the third then fails as a repeat, while
    // "Carol@" passes because case counts. The limits are tested from both sides: names of 127 and
    // 128 characters, addresses of 63 and 64.
    const Case cases[] = {
        {"", "carol@example.com", ""},
        {"Dave", "dave", ""},
        {"Carol Two", "carol@example.com", "Email address already exists."},
        {"Carol Case", "Carol@example.com", ""},
        {name127, "n127@example.com", ""},
        {name127 + "n", "n128@example.com", "Contact name must be less than 128 characters."},
        {"Long", local51 + "@example.com", ""},
        {"Longer", local51 + "l@example.com", "Email addresses must be less than 64 characters."},
        {"Broken", "x@y\r\nBcc: z", "Email address contains invalid characters."},
        {"Line\r\nbreak", "lb@example.com", "Contact names cannot hold line breaks."},
    };
    for (const Case& c : cases) {
        URLParameters query;
        query.AddValue("page", "AddressBook");
        query.AddValue("newEmailSubmit", "1");
        query.AddValue("NewContact", c.contact);
        query.AddValue("NewEmail", c.address);
        // The query is built by URLParameters and not by hand, so the line breaks and '@' signs in
        // the values are encoded and come back unchanged when Page parses it.
        const std::string page = Page(query.ToQueryString(), Sent::WithToken);
        if (!c.error.empty()) {
            EXPECT_TRUE(Contains(page, c.error)) << c.address;
        }
    }
    std::vector<WebReportsEmailAddress> contacts;
    database_.GetUserEmails("ann", contacts);
    std::vector<std::string> stored;
    for (const WebReportsEmailAddress& contact : contacts) stored.push_back(contact.name + "=" + contact.address);
    // The five rows without an error, in the order they were added. This also proves the refused
    // rows left nothing behind, which the loop itself does not check.
    EXPECT_EQ(stored, (std::vector<std::string>{"carol=carol@example.com", "Dave=dave@example.com",
                                                "Carol Case=Carol@example.com", name127 + "=n127@example.com",
                                                "Long=" + local51 + "@example.com"}));
    // Another user's book is its own; the page lists the user's contacts.
    std::string page = Page("page=AddressBook");
    EXPECT_TRUE(Contains(page, "ann's Email Addresses"));
    EXPECT_TRUE(Contains(page, "dave@example.com"));
    // Without a token nothing changes; Delete without a tick says so.
    Page("page=AddressBook&newEmailSubmit=1&NewEmail=eve%40example.com");
    page = Page("page=AddressBook&deleteEmailSubmit=1", Sent::WithToken);
    EXPECT_TRUE(Contains(page, "No email addresses selected."));
    // The parameter is repeated, once for each ticked address, and one request deletes them all.
    Page("page=AddressBook&deleteEmailSubmit=1&EmailAddress=dave%40example.com&EmailAddress=carol%40example.com",
         Sent::WithToken);
    contacts.clear();
    database_.GetUserEmails("ann", contacts);
    EXPECT_EQ(contacts.size(), 3u);
    // The picker of the mail pages lists the contacts by name.
    MemoryClientWriter output;
    WebReportsHTML writer(output);
    WriteContactSelect(writer, context_, "ann");
    // The entries are escaped, so the angle brackets around the address appear as &lt; and &gt;.
    // If the first entry were missing, find would return the largest value and the check would
    // fail.
    EXPECT_LT(output.Output().find("Carol Case &lt;Carol@example.com&gt;"), output.Output().find("Long &lt;"));
    EXPECT_TRUE(Contains(output.Output(), "ID=\"EmailSelectID\""));
    // Done leads back to the page named by lastPage.
    page = Page("page=AddressBook&lastPage=EmailOptions");
    // The page named by lastPage comes back as a form field, which is how the Done button knows
    // where to go.
    EXPECT_TRUE(Contains(page, "name=\"page\" value=\"EmailOptions\""));
}
