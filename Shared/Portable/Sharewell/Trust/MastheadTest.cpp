/*
 * Exercises mastheads from signed text to loaded item, with certificates made on the spot. The
 * fixture builds a hierarchy of root, authority and site, and trusts its root for the action-site
 * kind; a test signs a document with one of these identities, loads it with option bits and checks
 * the parsed values or the exception. Other tests take a loaded masthead's signer chains on to a
 * file list policy, read anchors from folders, and keep mastheads in a collection. The revocation
 * store is shared by the loads of one test, so a list added to it affects those that follow.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/CertificatesInternal.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Trust/MastheadCollection.h"
#include "Sharewell/Trust/MastheadItem.h"

namespace {

const char kGatherURL[] = "http://server:52311/cgi-bin/vngather.exe/actionsite";

// A masthead document as the masthead writer lays it out.
std::string MastheadDocument(const std::string& gatherURL = kGatherURL, const std::string& extraHeaders = "",
                             bool withOperators = true) {
    // The boundary contains a space and is therefore quoted, and the Content-Type header is folded
    // onto a second line that starts with a tab, so the parser has to cope with both.
    std::string text =
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary = \"Q7 a.\";\r\n"
        "\ttype=\"Application/x-Patchel-Site-Masthead\"\r\n"
        "Organization: Test Organization\r\n"
        "From: admin@example.com\r\n"
        "Subject: Action Site Masthead\r\n"
        "X-Patchel-Site-Masthead-Version: 2\r\n"
        "X-Patchel-Site-Name: actionsite\r\n";
    // An empty gather URL leaves the whole header out instead of writing it without a value; the
    // refusal test uses this for a signed text that is no masthead.
    if (!gatherURL.empty()) text += "X-Patchel-Site-Gather-URL: " + gatherURL + "\r\n";
    text +=
        "X-Patchel-Site-Report-URL: http://server:52311/cgi-bin/vivazododuvo/PostResults.exe\r\n"
        "X-Patchel-Site-Serial-Number: 12345\r\n"
        "X-Patchel-Site-Update-Frequency: Two Days\r\n"
        "x-vnt-action-lock-controller: console\r\n"
        "x-vnt-action-lock-initial: 5400\r\n"
        "x-vnt-action-lock-omit-site: http://support.example/cgi-bin/vngather.exe/support\r\n"
        "x-vnt-action-lock-omit-site: http://other.example/site\r\n" +
        extraHeaders +
        "X-Patchel-Site-Assertion: The publisher warrants\r\n"
        "\tthe terms of distribution.\r\n"
        "\r\n";
    if (withOperators) {
        // Colons separate the fields of an operator line, so the colon inside a name is written as
        // %3a: "Jane%3a Doe" must be read back as "Jane: Doe".
        text +=
            "\r\n--Q7 a.\r\n"
            "Content-ID: Operator-List\r\n"
            "Content-Type: text/plain; charset=us-ascii\r\n"
            "\r\n"
            "version=2\r\n"
            ":seq=7:cn=Jane%3a Doe:type=Operator:dbname=jane:actions=Enable:dbis=false:\r\n"
            ":seq=1:cn=Admin:type=Administrator:dbname=admin:actions=Enable:dbis=true:\r\n";
    }
    // The closing part has no text of its own and follows whether or not there is an operator
    // list, so the document ends in the final boundary either way.
    text +=
        "\r\n--Q7 a.\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\n"
        "\r\n"
        "\r\n--Q7 a.--\r\n";
    return text;
}

class TrustMasthead : public ::testing::Test {
protected:
    void SetUp() override {
        hierarchy_ = TestHierarchy::Make();
        // Only kind 2 gets the root. Loading with options 6 (2 + 4) therefore succeeds as kind 2,
        // while options 1 selects a kind that has no anchors.
        anchors_.AddAnchor(MastheadKindActionSite, hierarchy_.root.certificate.Get());
    }

    std::string Sign(const TestIdentity& signer, const std::string& document = MastheadDocument()) {
        SignOptions options;
        // The authority travels with the signature because the anchors hold only the root; without
        // it the chain from the site to the root would lack its middle certificate.
        options.extraCertificates = {hierarchy_.authority.certificate.Get()};
        return SignTestMessage(document, signer, options);
    }

    MastheadItem LoadSigned(const std::string& signedText, unsigned options) {
        MastheadItem item;
        // The store is set before the load, since the signer is checked against it while the text
        // is being loaded.
        item.SetRevocationStore(lists_);
        item.LoadText(signedText, options, anchors_);
        return item;
    }

    test_support::TemporaryFolder folder_;
    TestHierarchy hierarchy_;
    MastheadTrustAnchors anchors_;
    // Holds no lists until a test adds one, so by default no signer counts as revoked.
    CRLStore lists_;
};

TEST_F(TrustMasthead, LoadsHeadersOperatorsAndSigners) {
    folder_.Write("actionsite.afxm", Sign(hierarchy_.site));
    MastheadItem item;
    item.SetRevocationStore(lists_);
    // Options 6 is 2 + 4, both action-site kinds; consumer and enterprise are not tried.
    item.Load(folder_.Path("actionsite.afxm"), 6, anchors_);

    EXPECT_TRUE(item.IsLoaded());
    EXPECT_EQ(item.GetKind(), MastheadKindActionSite);
    EXPECT_EQ(item.GetPath().str(), folder_.Path("actionsite.afxm"));
    EXPECT_EQ(item.GetText(), folder_.Read("actionsite.afxm"));
    // The verified content equals the signed document byte for byte, CRLF line ends included,
    // while GetText gives the whole file with its signature.
    EXPECT_EQ(item.GetVerifiedContent(), MastheadDocument());
    EXPECT_EQ(item.GetGatherURL(), kGatherURL);
    EXPECT_EQ(item.GetSiteName(), "actionsite");
    EXPECT_EQ(item.GetHeader("ORGANIZATION"), "Test Organization");
    // Header names are found whatever their case, and a folded line is joined with one space in
    // place of the line break and the tab.
    EXPECT_EQ(item.GetHeader("content-type"),
              "multipart/related; boundary = \"Q7 a.\"; type=\"Application/x-Patchel-Site-Masthead\"");
    EXPECT_EQ(item.GetHeader("x-patchel-site-assertion"), "The publisher warrants the terms of distribution.");
    EXPECT_EQ(item.GetSerialNumber(), 12345u);
    // "Two Days" is read as words: 2 * 86400 = 172800 seconds.
    EXPECT_EQ(item.GetUpdateFrequency(), TimeInterval::Seconds(172800));
    EXPECT_EQ(item.GetActionLockController(), "console");
    EXPECT_EQ(item.GetActionLockInitial(), "5400");
    // A header that occurs twice keeps both values in document order, so index 1 is the second
    // line.
    ASSERT_EQ(item.GetActionLockOmitSites().size(), 2u);
    EXPECT_EQ(item.GetActionLockOmitSites()[1], "http://other.example/site");
    // A missing header reads as an empty string; HasHeader is what tells it from one that is
    // present but empty.
    EXPECT_EQ(item.GetRelevance(), "");
    EXPECT_FALSE(item.HasHeader("x-relevant-when"));

    const MastheadOperatorList& operators = item.GetOperatorList();
    ASSERT_EQ(operators.GetCount(), 2u);
    // Database names are matched without regard to case, so "JANE" finds the line with dbname=jane
    // and its sequence number 7.
    EXPECT_EQ(operators.FindByDatabaseName("JANE").GetSequenceNumber(), 7u);
    EXPECT_EQ(operators.FindByDatabaseName("JANE").GetCommonName(), "Jane: Doe");
    // An unknown name yields an operator with sequence number 0 and no exception, so callers have
    // to treat 0 as not found.
    EXPECT_EQ(operators.FindByDatabaseName("nobody").GetSequenceNumber(), 0u);

    EXPECT_EQ(item.GetSignatureCount(), 1u);
    ASSERT_EQ(item.GetSignerChains().size(), 1u);
    // Root, authority and site: exactly the three certificates that MastheadKindPolicy asks for.
    EXPECT_EQ(item.GetSignerChains()[0].Size(), 3u);
    EXPECT_TRUE(SameCertificate(item.GetSignerCertificate(), hierarchy_.site.certificate.Get()));
    EXPECT_TRUE(item.GetCertificates().Contains(hierarchy_.site.certificate.Get()));
    // No explicit site ID: the signer's serial number with the action-site bit.
    EXPECT_EQ(item.GetSiteID(), 12345u | 0x80000000u);
    EXPECT_EQ(item.GetActionSiteID(), item.GetSiteID());

    // Copies carry everything.
    const MastheadItem copy = item;
    EXPECT_EQ(copy.GetOperatorList(), item.GetOperatorList());
    EXPECT_EQ(copy.GetSignatureCount(), 1u);
    EXPECT_EQ(copy.GetSignaturePolicy().GetOptions(), 6u);
}

TEST_F(TrustMasthead, ExplicitSiteIDAndMissingOperatorList) {
    // The extra headers go in before the assertion header, each with its own CRLF, and the final
    // false leaves out the operator part.
    const MastheadItem item = LoadSigned(Sign(hierarchy_.site, MastheadDocument(kGatherURL,
                                                                                "X-Patchel-Site-Unique-Site-ID: 99\r\n"
                                                                                "x-relevant-when: true\r\n",
                                                                                false)),
                                         6);
    EXPECT_EQ(item.GetUniqueSiteID(), 99u);
    // The action-site bit is added to an explicit ID as well: 99 becomes 0x80000063, while
    // GetUniqueSiteID still returns the plain 99.
    EXPECT_EQ(item.GetSiteID(), 99u | 0x80000000u);
    EXPECT_EQ(item.GetRelevance(), "true");
    // A masthead without an operator part loads normally and has an empty list.
    EXPECT_TRUE(item.GetOperatorList().IsEmpty());
}

TEST_F(TrustMasthead, KindsAreTriedInTheirOrder) {
    CertificateFields typedFields;
    typedFields.commonName = "Typed Site";
    // The "Type:Operator" attribute makes this certificate typed without being an administrator's,
    // which the action-site kinds refuse and the enterprise kind accepts.
    typedFields.nameAttributes = {"GatherURL:http://x/y", "Type:Operator"};
    typedFields.isCA = true;
    typedFields.serialHex = "77";
    const TestIdentity typedSite = MakeTestIdentity(typedFields, &hierarchy_.authority);
    // The site issues the operator's certificate, so its chain is root, authority, site, operator:
    // four certificates, one too many for any kind.
    const TestIdentity operator7 = hierarchy_.MakeOperator("7");
    const TestHierarchy other = TestHierarchy::Make("Other");

    // Kinds are the bits 1, 2, 4 and 8, so 0 is free to mark a case that must be refused.
    enum : unsigned { None = 0 };
    // In "enterprise first", options 15 selects all four kinds; 8 has no anchors, so 1 authorizes
    // the signer before 2 is tried. "Not selected" is refused although the root is trusted,
    // because options 1 leaves out kind 2. In "chain of two" the authority signs by itself, which
    // gives root and authority where three certificates are required.
    const struct {
        const char* name;
        std::vector<unsigned> anchorKinds;  // kinds that trust our root
        unsigned options;
        const TestIdentity* signer;
        unsigned kind;  // 0: refused
    } cases[] = {
        {"action site", {MastheadKindActionSite}, 6, &hierarchy_.site, MastheadKindActionSite},
        {"evaluation", {MastheadKindActionSiteEvaluation}, 6, &hierarchy_.site, MastheadKindActionSiteEvaluation},
        {"not selected", {MastheadKindActionSite}, 1, &hierarchy_.site, None},
        {"enterprise first",
         {MastheadKindEnterprise, MastheadKindActionSite},
         15,
         &hierarchy_.site,
         MastheadKindEnterprise},
        {"consumer first", {MastheadKindConsumer, MastheadKindEnterprise}, 15, &hierarchy_.site, MastheadKindConsumer},
        {"typed signer, action site", {MastheadKindActionSite}, 6, &typedSite, None},
        {"typed signer, enterprise",
         {MastheadKindEnterprise, MastheadKindActionSite},
         7,
         &typedSite,
         MastheadKindEnterprise},
        {"chain of four", {MastheadKindActionSite, MastheadKindEnterprise}, 15, &operator7, None},
        {"chain of two", {MastheadKindActionSite}, 6, &hierarchy_.authority, None},
        {"other root", {MastheadKindActionSite}, 6, &other.site, None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with fresh anchors; the fixture's own set already trusts the root for
        // kind 2 and would spoil the cases that must not.
        MastheadTrustAnchors anchors;
        for (unsigned kind : c.anchorKinds) anchors.AddAnchor(kind, hierarchy_.root.certificate.Get());
        SignOptions options;
        // The message carries the intermediate certificates for every signer in the table, so a
        // refusal comes from the anchors, the chain length or the type and not from a gap in the
        // chain.
        options.extraCertificates = {hierarchy_.authority.certificate.Get(), hierarchy_.site.certificate.Get(),
                                     other.authority.certificate.Get()};
        const std::string text = SignTestMessage(MastheadDocument(), *c.signer, options);
        MastheadItem item;
        item.SetRevocationStore(lists_);
        if (c.kind == None) {
            // EXPECT_THROW also accepts derived exceptions, so this holds for whichever subclass
            // of NoAuthorizedSignature a case raises.
            EXPECT_THROW(item.LoadText(text, c.options, anchors), NoAuthorizedSignature);
            EXPECT_FALSE(item.IsLoaded());
        } else {
            item.LoadText(text, c.options, anchors);
            EXPECT_EQ(item.GetKind(), c.kind);
            const bool actionSite = IsActionSiteMastheadKind(c.kind);
            // The top bit of the site ID must be set for kinds 2 and 4 and clear for 1 and 8, even
            // where the same certificate signed.
            EXPECT_EQ((item.GetSiteID() & 0x80000000u) != 0, actionSite);
        }
    }
}

TEST_F(TrustMasthead, RefusalsRaiseTheirOwnExceptions) {
    std::string tampered = Sign(hierarchy_.site);
    // Both texts are eight characters long, so the message keeps its length and layout and only
    // the signed content no longer matches. If the text were not found, replace would throw and
    // the test would fail.
    tampered.replace(tampered.find("Two Days"), 8, "Two Week");
    EXPECT_THROW(LoadSigned(tampered, 6), NoVerifiedSignature);
    // A plain document without any signature raises the same exception as a broken signature.
    EXPECT_THROW(LoadSigned(MastheadDocument(), 6), NoVerifiedSignature);
    // The signature here is good and its signer authorized; the load still fails because the
    // content has no gather URL.
    EXPECT_THROW(LoadSigned(Sign(hierarchy_.site, MastheadDocument("")), 6), NotAMasthead);
    EXPECT_THROW(LoadSigned(Sign(hierarchy_.site), 1), SignerChainNotTrusted);
    MastheadItem item;
    EXPECT_THROW(item.Load(folder_.Path("missing.afxm"), 6, anchors_), FileNotFoundError);

    // Serial 3039 is hexadecimal for the site certificate's 12345. The list is added last because
    // LoadSigned checks every signer against this store, and the loads above expect other
    // outcomes.
    lists_.AddCRL(MakeTestCRL(hierarchy_.authority, {"3039"}, -60), AutoX509Stack());
    EXPECT_THROW(LoadSigned(Sign(hierarchy_.site), 6), SignerCertificateRevoked);
}

// The chains that signed the masthead authorize the action site's content.
TEST_F(TrustMasthead, SignerChainsAuthorizeFileLists) {
    const MastheadItem masthead = LoadSigned(Sign(hierarchy_.site), 6);
    const TestIdentity operator7 = hierarchy_.MakeOperator("7");
    // Jane's sequence number is 7, which ties the policy to the certificate of operator 7.
    const std::uint32_t number = masthead.GetOperatorList().FindByDatabaseName("jane").GetSequenceNumber();
    FileListSignaturePolicy policy(true, number, true, false, "opsite7");
    // The policy takes its trust from the chains that signed the masthead, so no anchors are
    // passed here.
    policy.TrustSignerChains(masthead.GetSignatureResult());
    policy.SetRevocationStore(lists_);
    SignOptions options;
    // The operator's chain runs through site and authority, so both are sent along with the
    // signature.
    options.extraCertificates = {hierarchy_.site.certificate.Get(), hierarchy_.authority.certificate.Get()};
    EXPECT_NO_THROW(VerifySignedText(SignTestMessage("content", operator7, options), GetNullLineReceiver(), policy));
    const TestIdentity operator8 = hierarchy_.MakeOperator("8");
    // Operator 8 is issued by the same trusted site, but 8 is not the number 7 the policy was
    // given, so the chain is refused as not authorized.
    EXPECT_THROW(VerifySignedText(SignTestMessage("content", operator8, options), GetNullLineReceiver(), policy),
                 SignerChainNotAuthorized);
}

TEST_F(TrustMasthead, AnchorsLoadFromKindFolders) {
    folder_.Write("anchors/actionsite/root.pem", CertificateToPEM(hierarchy_.root.certificate.Get()));
    folder_.Write("anchors/actionsite/notes.txt", "not a certificate");
    folder_.Write("anchors/actionsite/broken.crt", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    folder_.Write("anchors/consumer/other.cer", EncodeX509DER(hierarchy_.authority.certificate.Get()));
    MastheadTrustAnchors anchors;
    // Two count: root.pem, and other.cer in DER form. notes.txt has no certificate ending, and
    // broken.crt is skipped without failing the rest of the folder.
    EXPECT_EQ(anchors.LoadFolder(folder_.Path("anchors")), 2u);
    EXPECT_EQ(anchors.GetAnchors(MastheadKindActionSite).Size(), 1u);
    // The subfolder alone decides the kind; a certificate that is not a root is accepted as an
    // anchor too.
    EXPECT_EQ(anchors.GetAnchors(MastheadKindConsumer).Size(), 1u);
    EXPECT_EQ(anchors.GetAnchors(MastheadKindEnterprise).Size(), 0u);
    EXPECT_EQ(anchors.LoadFolder(folder_.Path("anchors")), 0u);  // nothing new
    // A folder that does not exist adds nothing and raises no exception.
    EXPECT_EQ(anchors.LoadFolder(folder_.Path("nowhere")), 0u);
}

// An anchor an administrator adds to the installation's folder while the
// process runs is trusted without a restart.
TEST_F(TrustMasthead, TheProcessWideAnchorsFollowTheirFolder) {
    const char* given = std::getenv("VNT_INSTALL_ROOT");
    // The value is copied at once, because the pointer from getenv may become invalid when setenv
    // changes the variable.
    const std::string before = given != nullptr ? given : "";
    ASSERT_EQ(::setenv("VNT_INSTALL_ROOT", folder_.Path("installation").c_str(), 1), 0);
    const TestHierarchy later = TestHierarchy::Make("Later");
    // Asks GetInstance anew on each call, since that is where the folder is looked at again; a
    // kept copy of the anchors would never change.
    const auto trusted = [&] {
        return MastheadTrustAnchors::GetInstance()
            .GetAnchors(MastheadKindActionSite)
            .Contains(later.root.certificate.Get());
    };
    // The folder does not exist yet. This call also makes the later success depend on a second
    // look and not on the first load.
    EXPECT_FALSE(trusted());
    folder_.Write("installation/etc/trust-anchors/actionsite/later.pem",
                  CertificateToPEM(later.root.certificate.Get()));
    // The folder is looked at at most once a second, so the new anchor may take a moment to
    // appear. Polling every 50 milliseconds ends soon after it does, and ten seconds leave room
    // for a slow machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!trusted() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(trusted()) << "the anchor added to " << MastheadTrustAnchors::GetDefaultFolder();
    if (before.empty()) {
        ::unsetenv("VNT_INSTALL_ROOT");
    } else {
        ::setenv("VNT_INSTALL_ROOT", before.c_str(), 1);
    }
}

TEST_F(TrustMasthead, CollectionKeepsOneMastheadPerGatherURL) {
    const TestHierarchy second = TestHierarchy::Make("Second", "http://second/cgi-bin/vngather.exe/actionsite");
    // The second root has to be added before the collection is built from these anchors further
    // down.
    anchors_.AddAnchor(MastheadKindActionSite, second.root.certificate.Get());
    // Differs from kGatherURL only in the case of scheme and host, so both must count as one
    // gather URL.
    const std::string upper = "HTTP://SERVER:52311/cgi-bin/vngather.exe/actionsite";
    folder_.Write("sites/a.pxm", Sign(hierarchy_.site));
    folder_.Write("sites/b.APXM", Sign(hierarchy_.site, MastheadDocument(upper)));
    SignOptions options;
    options.extraCertificates = {second.authority.certificate.Get()};
    folder_.Write("sites/c.epxm", SignTestMessage(MastheadDocument("http://second/x"), second.site, options));
    folder_.Write("sites/d.apxm.bak", Sign(hierarchy_.site));
    folder_.Write("sites/e.pxm", "not a masthead");

    MastheadCollection collection(anchors_);
    // Files a, b and c load, which makes 3; d has the wrong ending and e is not signed, and
    // neither stops the folder from being read. The collection holds only 2, because a and b share
    // a gather URL.
    EXPECT_EQ(LoadMastheadsFromDirectory(folder_.Path("sites"), collection), 3u);
    EXPECT_EQ(collection.GetCount(), 2u);
    EXPECT_TRUE(collection.ContainsGatherURL(kGatherURL));
    EXPECT_TRUE(collection.ContainsGatherURL("http://SECOND/x"));
    EXPECT_EQ(collection.FindBySiteName("actionsite").GetSiteName(), "actionsite");
    // Site names, unlike gather URLs, are matched with their case.
    EXPECT_THROW(collection.FindBySiteName("ActionSite"), MastheadDoesNotExistException);
    try {
        collection.FindByGatherURL("http://nowhere/");
        ADD_FAILURE();
    } catch (const MastheadDoesNotExistException& missing) {
        EXPECT_STREQ(missing.what(), "A masthead was requested which does not exist.");
    }

    // A masthead with a known gather URL replaces the older one.
    const MastheadItem added = collection.AddMastheadFile(folder_.Path("sites/a.pxm"), 6);
    EXPECT_EQ(collection.GetCount(), 2u);
    // The lookup uses the upper-case spelling but returns the lower-case one, which shows that the
    // entry now comes from a.pxm, whatever order the folder was read in.
    EXPECT_EQ(collection.FindByGatherURL(upper).GetGatherURL(), kGatherURL);
    EXPECT_EQ(collection.RemoveGatherURL(upper), 1u);
    EXPECT_EQ(collection.GetCount(), 1u);
    // Adding a single file reports the failure that the folder load passes over, and leaves the
    // collection as it was.
    EXPECT_THROW(collection.AddMastheadFile(folder_.Path("sites/e.pxm"), 15), NoVerifiedSignature);
    EXPECT_EQ(collection.GetCount(), 1u);
}

TEST(TrustMastheadFiles, AreKnownByTheirEndings) {
    for (const char* name : {"a.pxm", "a.epxm", "a.apxm", "A.APXM", "x.y.Pxm"})
        EXPECT_TRUE(IsMastheadFileName(name)) << name;
    // These fail in different ways: another ending after the right one, nothing before the dot, a
    // trailing space, no dot at all, and an unrelated ending.
    for (const char* name : {"a.apxm.bak", ".pxm", "a.pxm ", "apxm", "a.txt"})
        EXPECT_FALSE(IsMastheadFileName(name)) << name;
}

}  // namespace
