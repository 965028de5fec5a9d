/*
 * Checks the tool's exit statuses and printed text against files signed by a certificate hierarchy
 * made for each test. Most runs call RunTrustCheck in the test process with string streams, and
 * the last test starts the built program through the shell. SetUp writes the anchors, the signed
 * files and a revocation list into a temporary folder, and the tests combine them with different
 * options to get acceptance or one particular refusal.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Tools/TrustCheck/TrustCheck.h"

namespace {

// The tests rely on several values in here: the gather URL must be the one in the site's
// certificate, Hour is printed as 3600 s, and the operator list holds Jane with sequence number 7.
const char kMasthead[] =
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/related; boundary=\"m\"\r\n"
    "X-Patchel-Site-Name: actionsite\r\n"
    "X-Patchel-Site-Gather-URL: http://server:52311/cgi-bin/vngather.exe/actionsite\r\n"
    "X-Patchel-Site-Update-Frequency: Hour\r\n"
    "\r\n"
    "\r\n--m\r\n"
    "Content-ID: Operator-List\r\n"
    "\r\n"
    "version=2\r\n"
    ":seq=7:cn=Jane:type=Operator:dbname=jane:actions=Enable:dbis=false:\r\n"
    "\r\n--m--\r\n";

// Holds one entry, which --entries prints as "FILE one.txt 3" followed by its hash.
const char kList[] =
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/x-directory2; boundary = \"d\"\r\n"
    "Version: 4\r\n"
    "\r\n"
    "\r\n--d\r\n"
    "\r\n"
    "Name: one.txt\r\nType: FILE\r\nSize: 3\r\n"
    "\r\n"
    "\r\n--d--\r\n";

class TrustCheckTool : public ::testing::Test {
protected:
    void SetUp() override {
        h_ = TestHierarchy::Make();
        // The operator's certificate has serial number 7, which is what --operator 7 and the
        // revocation list refer to.
        operator7_ = h_.MakeOperator("7");
        // The root is placed under actionsite alone, so the masthead can be accepted only as that
        // kind.
        folder_.Write("anchors/actionsite/root.pem", CertificateToPEM(h_.root.certificate.Get()));
        folder_.Write("trust/root.pem", CertificateToPEM(h_.root.certificate.Get()));
        folder_.Write("site.pem", CertificateToPEM(h_.site.certificate.Get()));
        SignOptions options;
        // The tool is given just the root, so the messages must carry the certificates in between.
        // The masthead's chain is then site, authority, root (3), and the operator's is operator,
        // site, authority, root (4), the two lengths that the file list policy names.
        options.extraCertificates = {h_.site.certificate.Get(), h_.authority.certificate.Get()};
        folder_.Write("masthead.afxm", SignTestMessage(kMasthead, h_.site, options));
        folder_.Write("list", SignTestMessage(kList, operator7_, options));
        folder_.Write("note", SignTestMessage("hello\r\n", operator7_, options));
        // Issued by the site, which also issued the operator's certificate. It revokes serial 7
        // and leaves the site's own certificate alone.
        folder_.Write("revoked.crl", CRLToPEM(MakeTestCRL(h_.site, {"7"}, -60).Get()));
    }

    // Each call replaces out_ and err_, so a test has to examine them before its next run.
    int Run(std::vector<std::string> arguments) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunTrustCheck(arguments, out, err);
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    test_support::TemporaryFolder folder_;
    TestHierarchy h_;
    TestIdentity operator7_;
    std::string out_;
    std::string err_;
};

TEST_F(TrustCheckTool, SignedFiles) {
    EXPECT_EQ(Run({"signed", folder_.Path("note"), "--trust", folder_.Path("trust"), "--content"}), 0);
    EXPECT_NE(out_.find("verifies over the content"), std::string::npos) << out_;
    EXPECT_NE(out_.find("trusted: yes"), std::string::npos) << out_;
    EXPECT_NE(out_.find("content:\nhello\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("verdict: trusted"), std::string::npos) << out_;

    // The same file and anchors as before, so the revocation list is the only cause of the
    // refusal. The signer line and the verdict word the reason differently because they come from
    // DescribeRefusal and DescribeFailureForPeople.
    EXPECT_EQ(
        Run({"signed", folder_.Path("note"), "--trust", folder_.Path("trust"), "--crl", folder_.Path("revoked.crl")}),
        1);
    EXPECT_NE(out_.find("a certificate of the chain is revoked"), std::string::npos) << out_;
    EXPECT_NE(out_.find("verdict: refused, no signer is authorized (a certificate of the signer's chain is revoked)"),
              std::string::npos)
        << out_;
    EXPECT_EQ(out_.find("class "), std::string::npos) << "a sentence, not the class name: " << out_;

    // A second hierarchy with its own root: the signature still verifies, but the chain ends at a
    // root that was not named. This run also covers --trust with a file instead of a folder.
    const TestHierarchy other = TestHierarchy::Make("Other");
    folder_.Write("other.pem", CertificateToPEM(other.root.certificate.Get()));
    EXPECT_EQ(Run({"signed", folder_.Path("note"), "--trust", folder_.Path("other.pem")}), 1);
    EXPECT_NE(out_.find("does not lead to a trusted certificate"), std::string::npos) << out_;
}

TEST_F(TrustCheckTool, MastheadsAndFileLists) {
    // The actionsite kind is 2, which is among the bits of 6 (4 + 2) but not in the 1 of the next
    // run.
    EXPECT_EQ(Run({"masthead", folder_.Path("masthead.afxm"), "--anchors", folder_.Path("anchors"), "--options", "6"}),
              0);
    EXPECT_NE(out_.find("masthead kind: 2 (actionsite)"), std::string::npos) << out_;
    EXPECT_NE(out_.find("update frequency: 3600 s"), std::string::npos) << out_;
    EXPECT_NE(out_.find("7 Jane (Operator"), std::string::npos) << out_;

    EXPECT_EQ(Run({"masthead", folder_.Path("masthead.afxm"), "--anchors", folder_.Path("anchors"), "--options", "1"}),
              1);
    EXPECT_NE(out_.find("verdict: refused, no masthead kind authorizes the signer (the signer's certificate chain does "
                        "not lead to a trusted certificate)"),
              std::string::npos)
        << out_;
    EXPECT_EQ(out_.find("class "), std::string::npos) << "a sentence, not the class name: " << out_;

    const std::vector<std::string> list{
        "filelist",  folder_.Path("list"),    "--masthead", folder_.Path("masthead.afxm"),
        "--anchors", folder_.Path("anchors"), "--entries"};
    // The operator's certificate is not an administrator's, so the policy accepts it only for its
    // serial number. The next two runs use the same list without --operator: the first is refused
    // by the leaf test, and the second passes because that test is turned off.
    std::vector<std::string> withOperator = list;
    withOperator.insert(withOperator.end(), {"--operator", "7"});
    EXPECT_EQ(Run(withOperator), 0) << out_;
    EXPECT_NE(out_.find("FILE one.txt 3"), std::string::npos) << out_;
    EXPECT_NE(out_.find("verdict: trusted"), std::string::npos) << out_;

    EXPECT_EQ(Run(list), 1) << out_;
    EXPECT_NE(out_.find("the chain is trusted but the policy does not authorize it"), std::string::npos) << out_;

    std::vector<std::string> noLeafTest = list;
    noLeafTest.push_back("--no-leaf-test");
    EXPECT_EQ(Run(noLeafTest), 0) << out_;
}

// Another site's certificate under the same authority signs a masthead of
// this site: the chain is trusted, but the gather refuses the masthead, and
// so does the tool, in both commands that read a masthead.
TEST_F(TrustCheckTool, AMastheadSignedByAnotherSitesCertificateIsRefused) {
    CertificateFields fields;
    fields.commonName = "Other Site";
    fields.email = "admin@example.com";
    // The gather URL differs from the masthead's only in the host name, and that is enough to make
    // it another site.
    fields.nameAttributes = {"GatherURL:http://other:52311/cgi-bin/vngather.exe/actionsite", "Server:other"};
    fields.isCA = true;
    fields.serialHex = "3040";
    // Issued by the same authority, so the chain reaches the anchor and only the comparison of the
    // sites can refuse it.
    const TestIdentity otherSite = MakeTestIdentity(fields, &h_.authority);
    SignOptions options;
    options.extraCertificates = {otherSite.certificate.Get(), h_.authority.certificate.Get()};
    folder_.Write("foreign.afxm", SignTestMessage(kMasthead, otherSite, options));
    const std::string verdict =
        "verdict: refused, The masthead of http://server:52311/cgi-bin/vngather.exe/actionsite is signed by the "
        "certificate of another site (http://other:52311/cgi-bin/vngather.exe/actionsite).";
    // The file list itself is properly signed by the operator, so in the second run the refusal
    // has to come from its masthead.
    const std::vector<std::vector<std::string>> runs = {
        {"masthead", folder_.Path("foreign.afxm"), "--anchors", folder_.Path("anchors")},
        {"filelist", folder_.Path("list"), "--masthead", folder_.Path("foreign.afxm"), "--anchors",
         folder_.Path("anchors")},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run[0]);
        EXPECT_EQ(Run(run), 1) << out_;
        EXPECT_NE(out_.find(verdict), std::string::npos) << out_;
        EXPECT_EQ(out_.find("verdict: trusted"), std::string::npos) << out_;
    }
}

TEST_F(TrustCheckTool, CertificatesAndUsage) {
    EXPECT_EQ(Run({"certificate", folder_.Path("site.pem")}), 0);
    EXPECT_NE(out_.find("name attribute: GatherURL:http://server:52311/cgi-bin/vngather.exe/actionsite"),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find("administrator: yes"), std::string::npos) << out_;

    // From here on the runs expect 2, for bad arguments or unreadable input, where a refusal would
    // give 1.
    EXPECT_EQ(Run({}), 2);
    EXPECT_NE(err_.find("usage:"), std::string::npos);
    EXPECT_EQ(Run({"signed", folder_.Path("note")}), 2);
    EXPECT_NE(err_.find("missing --trust"), std::string::npos) << err_;
    EXPECT_EQ(Run({"signed", folder_.Path("note"), "--bogus"}), 2);
    EXPECT_EQ(Run({"frobnicate", "x"}), 2);
    EXPECT_EQ(Run({"certificate", folder_.Path("missing.pem")}), 2);
    // rfind with position 0 tests for a prefix: the message must begin with the tool's name and
    // the path, and the cause follows the colon.
    EXPECT_EQ(err_.rfind("vnttrust: cannot read the certificates of " + folder_.Path("missing.pem") + ": ", 0), 0u)
        << err_;
    EXPECT_EQ(err_.find("class "), std::string::npos) << err_;
    EXPECT_NE(err_.find("ReadX509File failed"), std::string::npos) << err_;
    // A revocation list of the wrong format is said to be one.
    EXPECT_EQ(
        Run({"signed", folder_.Path("note"), "--trust", folder_.Path("trust"), "--crl", folder_.Path("site.pem")}), 2);
    EXPECT_NE(err_.find("cannot read the revocation list " + folder_.Path("site.pem") +
                        ": the file is not a revocation list (PEM or DER) this program can read"),
              std::string::npos)
        << err_;
    EXPECT_EQ(err_.find("internal failure"), std::string::npos) << err_;
}

// The only test that goes through main, so it covers how the real arguments are passed and how the
// status reaches the shell.
TEST_F(TrustCheckTool, TheProgramRuns) {
    const std::string command = std::string(VNT_TRUST_CHECK_PATH) + " signed " + folder_.Path("note") + " --trust " +
                                folder_.Path("trust") + " > " + folder_.Path("out.txt");
    const int status = std::system(command.c_str());
    // The exit status has a meaning only if the process ended normally, so this has to stop the
    // test first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(folder_.Read("out.txt").find("verdict: trusted"), std::string::npos);
}

}  // namespace
