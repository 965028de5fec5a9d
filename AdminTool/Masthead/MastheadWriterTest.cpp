#include "AdminTool/Masthead/MastheadWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <openssl/err.h>
#include <openssl/pem.h>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/SigningErrors.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/Trust/MastheadItem.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

AutoEVPKey KeyOf(const CommandLinePKI::Identity& identity) {
    const std::string pem = ReadText(identity.keyPath);
    AutoBIO bio = NewMemBIO(ConstData(pem));
    return ReadPrivateKey(bio.Get(), ConstData(""));
}

// A deployment whose site certificate names its server, organization and
// e-mail address, as a license authority issues it.
class MastheadWriterTest : public ::testing::Test {
protected:
    MastheadWriterTest()
        : site_(pki_.MakeCertificate("licensed",
                                     "/O=Example Org/emailAddress=admin@example.org/name=Server:127.0.0.1/CN=Site",
                                     &pki_.Authority(), 4242,
                                     {"basicConstraints = critical,CA:TRUE", "subjectKeyIdentifier = hash",
                                      "authorityKeyIdentifier = keyid:always"},
                                     "", 3650)),
          siteKey_(KeyOf(site_)),
          issuers_(pki_.Stack({&pki_.Authority()})) {}

    std::string Write(const MastheadParameters& parameters, const std::vector<OperatorListEntry>& operators,
                      const CommandLinePKI::Identity* site = nullptr) {
        const CommandLinePKI::Identity& signer = site != nullptr ? *site : site_;
        const AutoEVPKey key = site != nullptr ? KeyOf(*site) : AutoEVPKey::Share(siteKey_.Get());
        const std::string path = pki_.Path("ActionSite.apxm");
        WriteActionSiteMasthead(FileLocation(path), parameters, operators, signer.certificate.Get(), key.Get(), nullptr,
                                &issuers_);
        return ReadText(path);
    }

    CommandLinePKI pki_;
    CommandLinePKI::Identity site_;
    AutoEVPKey siteKey_;
    AutoX509Stack issuers_;
};

TEST_F(MastheadWriterTest, TheReaderLoadsWhatTheWriterSigned) {
    const std::vector<OperatorListEntry> operators = {
        {1, "Ann Admin", "ann", true, true, false},
        {7, "Jo: x=%", "jo db", false, false, true},
    };
    MastheadParameters parameters;
    parameters.gatheringInterval = 7;
    parameters.actionLockController = 1;
    parameters.initialActionLock = 1;
    parameters.lockDuration = 90;
    parameters.exemptionURL = "http://other.example/cgi-bin/vngather.exe/extra";
    const std::string text = Write(parameters, operators);
    EXPECT_NE(text.find(":cn=Jo%3a x%3d%25:"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: multipart/related; boundary = \""), std::string::npos);

    const MastheadItem masthead = pki_.LoadMasthead(text);
    EXPECT_EQ(masthead.GetGatherURL(), "http://127.0.0.1:52311/cgi-bin/vngather.exe/actionsite");
    EXPECT_EQ(masthead.GetSiteName(), "actionsite");
    EXPECT_EQ(masthead.GetSerialNumber(), 4242u);
    EXPECT_EQ(masthead.GetHeader("organization"), "Example Org");
    EXPECT_EQ(masthead.GetHeader("from"), "admin@example.org");
    EXPECT_EQ(masthead.GetHeader("x-patchel-site-registration-url"),
              "http://127.0.0.1:52311/cgi-bin/vivazododuvo/clientregister.exe");
    EXPECT_EQ(masthead.GetHeader("x-vnt-mirror-download-url"), "http://127.0.0.1:52311/vnmirror/downloads/");
    EXPECT_EQ(masthead.GetActionLockInitial(), "5400");
    // Only the exemption chosen.
    EXPECT_EQ(masthead.GetActionLockOmitSites(), (std::vector<std::string>{parameters.exemptionURL}));
    ASSERT_EQ(masthead.GetOperatorList().GetCount(), 2u);
    const MastheadOperator& jo = masthead.GetOperatorList().GetAt(1);
    EXPECT_EQ(jo.GetSequenceNumber(), 7u);
    EXPECT_EQ(jo.GetCommonName(), "Jo: x=%");
    EXPECT_EQ(jo.GetDatabaseName(), "jo db");
    EXPECT_EQ(jo.GetType(), "Operator");
    EXPECT_FALSE(jo.CanCreateCustomContent());
    EXPECT_TRUE(jo.IsDatabaseIdentified());
    EXPECT_TRUE(masthead.GetOperatorList().GetAt(0).IsMaster());
    EXPECT_EQ(MastheadParametersFromMasthead(masthead), parameters);

    std::string output;
    const std::string path = pki_.Path("ActionSite.apxm");
    EXPECT_EQ(RunProgram({"openssl", "smime", "-verify", "-in", path, "-CAfile", pki_.Root().certificatePath, "-out",
                          pki_.Path("content.txt")},
                         output),
              0)
        << output;
    std::string changed = text;
    changed[changed.find(":cn=Ann Admin")] = ';';
    EXPECT_THROW(pki_.LoadMasthead(changed), NoVerifiedSignature);
}

TEST_F(MastheadWriterTest, ParametersRoundTrip) {
    struct Case {
        const char* name;
        MastheadParameters parameters;
        const char* initial;
    };
    MastheadParameters locked;
    locked.initialActionLock = 0;
    locked.actionLockController = 2;
    locked.gatheringInterval = 0;
    MastheadParameters unlocked;
    unlocked.gatheringInterval = 10;
    for (const Case& test : {Case{"Locked", locked, "on"}, Case{"Unlocked", unlocked, "off"}}) {
        SCOPED_TRACE(test.name);
        const MastheadItem masthead = pki_.LoadMasthead(Write(test.parameters, {}));
        EXPECT_EQ(masthead.GetActionLockInitial(), test.initial);
        EXPECT_TRUE(masthead.GetActionLockOmitSites().empty());
        EXPECT_TRUE(masthead.GetOperatorList().IsEmpty());
        EXPECT_EQ(MastheadParametersFromMasthead(masthead), test.parameters);
    }
}

TEST_F(MastheadWriterTest, PortsAndMissingServerNames) {
    MastheadParameters noPort;
    noPort.serverPort = 0;
    EXPECT_EQ(pki_.LoadMasthead(Write(noPort, {})).GetGatherURL(), "http://127.0.0.1/cgi-bin/vngather.exe/actionsite");
    // The test PKI's own site certificate names no server; its serial number
    // is the deployment recipe's, 3.
    const MastheadItem unnamed = pki_.LoadMasthead(Write(MastheadParameters{}, {}, &pki_.Site()));
    EXPECT_EQ(unnamed.GetGatherURL(), "http://:52311/cgi-bin/vngather.exe/actionsite");
    EXPECT_EQ(unnamed.GetSerialNumber(), 3u);
}

TEST_F(MastheadWriterTest, AKeyOfAnotherCertificateTouchesNothing) {
    const AutoEVPKey other = KeyOf(pki_.Site());
    const std::string path = pki_.Path("never.apxm");
    EXPECT_THROW(WriteActionSiteMasthead(FileLocation(path), MastheadParameters{}, {}, site_.certificate.Get(),
                                         other.Get(), nullptr, &issuers_),
                 CertificateDoesNotMatchPrivateKey);
    EXPECT_TRUE(ReadText(path).empty());
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(MastheadWriterTest, ReadingBackOddLockValues) {
    // A masthead written by hand with capitals and an unknown frequency.
    const std::string document =
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n"
        "X-Patchel-Site-Gather-URL: http://host/cgi-bin/vngather.exe/actionsite\r\n"
        "X-Patchel-Site-Update-Frequency: Fortnight\r\nx-vnt-action-lock-initial: ON\r\n"
        "x-vnt-action-lock-controller: Client\r\n\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n\r\n--b--\r\n";
    const MastheadItem masthead = pki_.LoadMasthead(pki_.Sign(document, site_, {&pki_.Authority()}));
    const MastheadParameters read = MastheadParametersFromMasthead(masthead);
    EXPECT_EQ(read.initialActionLock, 0);
    EXPECT_EQ(read.gatheringInterval, 5u);
    EXPECT_EQ(read.actionLockController, 0) << "the controller is compared exactly";
    EXPECT_EQ(read.serverPort, 52311u) << "no port in the gather URL keeps the default";
    const std::string bad = document;
    const std::string odd = bad.substr(0, bad.find("ON")) + "soon" + bad.substr(bad.find("ON") + 2);
    EXPECT_THROW(MastheadParametersFromMasthead(pki_.LoadMasthead(pki_.Sign(odd, site_, {&pki_.Authority()}))),
                 NotANumeral);
}

// Mastheads of older tools named a support site first; it is no exemption
// the administrator chose.
TEST_F(MastheadWriterTest, TheOlderSupportSiteIsNoExemption) {
    const auto read = [&](const std::vector<std::string>& omitted) {
        std::string document =
            "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n"
            "X-Patchel-Site-Gather-URL: http://host/cgi-bin/vngather.exe/actionsite\r\nx-vnt-action-lock-initial: "
            "off\r\n";
        for (const std::string& site : omitted) document += "x-vnt-action-lock-omit-site: " + site + "\r\n";
        document += "\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n\r\n--b--\r\n";
        return MastheadParametersFromMasthead(pki_.LoadMasthead(pki_.Sign(document, site_, {&pki_.Authority()})))
            .exemptionURL;
    };
    EXPECT_EQ(read({kSupportSiteGatherURL, "http://chosen.example/site"}), "http://chosen.example/site");
    EXPECT_EQ(read({kSupportSiteGatherURL}), "");
    EXPECT_EQ(read({"http://chosen.example/site"}), "http://chosen.example/site");
    EXPECT_EQ(read({}), "");
}

// A site certificate without an address writes no empty "From".
TEST_F(MastheadWriterTest, NoAddressNoFrom) {
    const CommandLinePKI::Identity plain = pki_.MakeCertificate(
        "plain", "/O=Example Org/name=Server:127.0.0.1/CN=Site", &pki_.Authority(), 4243,
        {"basicConstraints = critical,CA:TRUE", "subjectKeyIdentifier = hash", "authorityKeyIdentifier = keyid:always"},
        "", 3650);
    const AutoEVPKey key = KeyOf(plain);
    const std::string path = pki_.Path("plain.apxm");
    WriteActionSiteMasthead(FileLocation(path), MastheadParameters{}, {}, plain.certificate.Get(), key.Get(), nullptr,
                            &issuers_);
    EXPECT_EQ(ReadText(path).find("From:"), std::string::npos);
    EXPECT_TRUE(pki_.LoadMasthead(ReadText(path)).GetHeader("from").empty());
}

}  // namespace
