#include "ReportIngest/Queries/OperatorSignaturePolicy.h"

#include <gtest/gtest.h>

#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"

namespace {

const char kGatherURL[] = "http://server:52311/cgi-bin/vngather.exe/actionsite";

// An action-site masthead whose operator list names jane (sequence 7).
std::string MastheadDocument() {
    return std::string(
               "MIME-Version: 1.0\r\n"
               "Content-Type: multipart/related; boundary=\"MH\"; type=\"Application/x-Patchel-Site-Masthead\"\r\n"
               "Subject: Action Site Masthead\r\n"
               "X-Patchel-Site-Masthead-Version: 2\r\n"
               "X-Patchel-Site-Name: actionsite\r\n"
               "X-Patchel-Site-Gather-URL: ") +
           kGatherURL +
           "\r\n"
           "X-Patchel-Site-Serial-Number: 12345\r\n"
           "\r\n"
           "\r\n--MH\r\n"
           "Content-ID: Operator-List\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n"
           "\r\n"
           "version=2\r\n"
           ":seq=7:cn=Jane:type=Operator:dbname=jane:actions=Enable:dbis=false:\r\n"
           "\r\n--MH\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n"
           "\r\n"
           "\r\n--MH--\r\n";
}

const char kPasswordText[] = "Username: jane\r\nPassword: 0a0b\r\nManyVersion: 1.2\r\nIsDeleted: 0\r\n";

class OperatorSignaturePolicyTest : public ::testing::Test {
protected:
    void SetUp() override {
        hierarchy_ = TestHierarchy::Make();
        anchors_.AddAnchor(MastheadKindActionSite, hierarchy_.root.certificate.Get());
        SignOptions options;
        options.extraCertificates = {hierarchy_.authority.certificate.Get()};
        masthead_.SetRevocationStore(lists_);
        masthead_.LoadText(SignTestMessage(MastheadDocument(), hierarchy_.site, options), 6, anchors_);
    }

    // The password text signed by the identity, with the certificates between
    // it and the root sent along.
    std::string Sign(const TestIdentity& signer, std::vector<X509*> between) const {
        SignOptions options;
        options.extraCertificates = std::move(between);
        return SignTestMessage(kPasswordText, signer, options);
    }
    std::string SignAsOperator(const TestIdentity& signer) const {
        return Sign(signer, {hierarchy_.site.certificate.Get(), hierarchy_.authority.certificate.Get()});
    }

    // Whether the text passes for the user, and the "critical" lines.
    std::pair<bool, std::vector<std::string>> Verify(const std::string& text, const std::string& user) const {
        CapturedLines record;
        bool accepted = false;
        {
            LogWriterRegistration registration(
                std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"critical"}));
            accepted = VerifyOperatorPasswordText(text, user, masthead_);
        }
        return {accepted, record.Lines()};
    }

    static std::string Refused(const std::string& user) {
        return "Password signature is not signed by an authorized party for user: " + user;
    }

    TestHierarchy hierarchy_;
    MastheadTrustAnchors anchors_;
    CRLStore lists_;
    MastheadItem masthead_;
};

TEST_F(OperatorSignaturePolicyTest, TheMastheadSignersMaySignForAnyOperator) {
    const std::string text = Sign(hierarchy_.site, {hierarchy_.authority.certificate.Get()});
    EXPECT_EQ(Verify(text, "jane"), (std::pair<bool, std::vector<std::string>>{true, {}}));
    EXPECT_EQ(Verify(text, "somebody"), (std::pair<bool, std::vector<std::string>>{true, {}}));
}

TEST_F(OperatorSignaturePolicyTest, AnOperatorCertificateSignsOnlyForItsOwnSequenceNumber) {
    const std::string jane = SignAsOperator(hierarchy_.MakeOperator("07"));
    EXPECT_TRUE(Verify(jane, "jane").first);
    EXPECT_TRUE(Verify(jane, "JANE").first);  // database names ignore ASCII case
    EXPECT_EQ(Verify(jane, "bob"), (std::pair<bool, std::vector<std::string>>{false, {Refused("bob")}}));

    const std::string other = SignAsOperator(hierarchy_.MakeOperator("08"));
    EXPECT_EQ(Verify(other, "jane"), (std::pair<bool, std::vector<std::string>>{false, {Refused("jane")}}));
}

TEST_F(OperatorSignaturePolicyTest, AnUnlistedOperatorIsNeverMatchedByASerialNumberThatReadsAsZero) {
    for (const char* serial : {"0100000000", "-05"}) {
        const std::string text = SignAsOperator(hierarchy_.MakeOperator(serial));
        EXPECT_EQ(Verify(text, "nobody"), (std::pair<bool, std::vector<std::string>>{false, {Refused("nobody")}}))
            << serial;
    }
}

TEST_F(OperatorSignaturePolicyTest, ACertificateBoundToASiteIsRefused) {
    const CertificateFields fields{.commonName = "Jane",
                                   .nameAttributes = {"Type:Operator"},
                                   .serialHex = "07",
                                   .privateExtensions = {{PrivateObject::IntendedSite, "SomeSite"}}};
    const std::string text = SignAsOperator(MakeTestIdentity(fields, &hierarchy_.site));
    EXPECT_EQ(Verify(text, "jane"), (std::pair<bool, std::vector<std::string>>{false, {Refused("jane")}}));
}

TEST_F(OperatorSignaturePolicyTest, ChainsOfOtherLengthsAreRefused) {
    // Two certificates: the authority signs.
    EXPECT_EQ(Verify(Sign(hierarchy_.authority, {}), "jane").second, (std::vector<std::string>{Refused("jane")}));
    // Five: a certificate under an operator's.
    const CertificateFields fields{.commonName = "Under Jane", .serialHex = "07"};
    const TestIdentity jane = hierarchy_.MakeOperator("07");
    const TestIdentity under = MakeTestIdentity(fields, &jane);
    const std::string text = Sign(
        under, {jane.certificate.Get(), hierarchy_.site.certificate.Get(), hierarchy_.authority.certificate.Get()});
    EXPECT_EQ(Verify(text, "jane"), (std::pair<bool, std::vector<std::string>>{false, {Refused("jane")}}));
}

TEST_F(OperatorSignaturePolicyTest, ATextThatIsNoSignedMessageCannotBeVerified) {
    EXPECT_EQ(Verify(kPasswordText, "jane"), (std::pair<bool, std::vector<std::string>>{
                                                 false, {"Password signature could not be verified for user: jane"}}));
}

}  // namespace
