/*
 * Checks the text-field digests against the openssl command line, and the signature check against
 * messages signed with it. The digest cases work on bare objects; the fixture shares one PKI, one
 * masthead and three operator identities across its tests. The usual path is Object, then rows,
 * then SignInto, then Check, which builds SMIMEFields anew so that the digests reflect the
 * object's present state. A row changed after SignInto therefore stands for a tampered object.
 */
#include "Database/SignedFields/SMIMEFields.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

namespace {

// The user name is "jane" for every object, but without an "IsOperatorSite" or "CustomSiteName"
// row the master action site applies. Type 7 is used below for actions, and types 5 and 6 for
// content that has digests.
DatabaseObject Object(std::uint32_t id, unsigned contentType, const std::string& name) {
    return DatabaseObject(
        CPropertiesRow("ActionSite", id, contentType == 0, ManyVersion{2}, 0, ZonedTime(), "jane", contentType, name));
}

// The SHA-1 of a text computed by the openssl command line.
std::string CommandLineSHA1(CommandLinePKI& pki, const std::string& text) {
    // The stream below is a temporary in its own statement, so the file is flushed and closed
    // before openssl reads it.
    const std::string path = pki.Path("digest-input");
    { std::ofstream(path, std::ios::binary) << text; }
    std::string output;
    EXPECT_EQ(RunProgram({"openssl", "dgst", "-sha1", "-r", path}, output), 0);
    // With -r the digest is printed first; SHA-1 has 20 bytes, hence 40 hex digits.
    return output.substr(0, 40);
}

TEST(SMIMEFieldsDigestTest, DigestsFollowTheSerialization) {
    CommandLinePKI pki;
    DatabaseObject bare = Object(7, 5, "N\\a\nb\rc");
    bare.AddField("SMIME", 0, "signed");
    bare.AddField("__FieldCount", 0, "2");
    const auto [rawBare, plainBare] = ComputeTextFieldsHashes(bare);
    // Both rows are skipped, so only name and ID are fed: the backslash doubled, the LF written as
    // backslash and n, the CR unchanged, then a real LF and 7.
    EXPECT_EQ(plainBare.ToHex(), CommandLineSHA1(pki, "N\\\\a\\nb\rc\n7"));
    EXPECT_EQ(rawBare.ToHex(), plainBare.ToHex());

    // The rows are added in another order than the expected text, where they follow their first
    // bytes: R is 82, T is 84 and r is 114.
    DatabaseObject two = Object(7, 5, "N");
    two.AddField("Title", 0, "T");
    two.AddField("Relevance", 0, "R");
    two.AddField("relevance", 0, "r");
    EXPECT_EQ(ComputeTextFieldsHashes(two).second.ToHex(),
              CommandLineSHA1(pki, "Relevance\nR\n0\n\nTitle\nT\n0\n\nrelevance\nr\n0\n\nN\n7"))
        << "rows sort by bytes, upper case first";
}

TEST(SMIMEFieldsDigestTest, RawXMLFieldsCountEveryByte) {
    DatabaseObject object = Object(9, 6, "Analysis");
    // The length is given so that the NUL and the tail belong to the contents: 4 + 1 + 4 = 9
    // bytes.
    object.AddField("ComponentsXML", 0, ConstData("<a/>\0tail", 9));
    const auto [rawXML, plain] = ComputeTextFieldsHashes(object);
    EXPECT_FALSE(rawXML.Equals(plain));
    object.Fields[0].Contents = "<a/>";
    EXPECT_TRUE(ComputeTextFieldsHashes(object).second.Equals(plain)) << "the plain form stops at the NUL";
}

// Objects signed by the openssl command line and checked under the policy
// of their propagation site.
class SMIMEFieldsTest : public testing::Test {
protected:
    // The numbers 7 and 8 in the masthead must match those given to MakeOperator, since an
    // operator site is checked by the number found under the issuer's name. The administrator is
    // not in the list and passes by its kind of certificate.
    static void SetUpTestSuite() {
        pki_ = new CommandLinePKI();
        masthead_ = new MastheadItem(pki_->LoadMasthead(
            pki_->MakeMastheadText("http://server:52311/cgi-bin/vngather.exe/actionsite",
                                   {":seq=7:cn=Jane:type=Operator:dbname=jane:actions=Enable:dbis=false:",
                                    ":seq=8:cn=Bob:type=Operator:dbname=bob:actions=Enable:dbis=false:"})));
        admin_ = new CommandLinePKI::Identity(pki_->MakeOperator("Admin", "Administrator", 1, "admin"));
        jane_ = new CommandLinePKI::Identity(pki_->MakeOperator("Jane", "Operator", 7, "jane"));
        bob_ = new CommandLinePKI::Identity(pki_->MakeOperator("Bob", "Operator", 8, "bob"));
    }
    // Deletes in reverse order of creation, with pki_ last because the others were made from it.
    static void TearDownTestSuite() {
        delete bob_;
        delete jane_;
        delete admin_;
        delete masthead_;
        delete pki_;
    }

    // Signs the object's digest (or, for actions, a plain text) and stores
    // the signature in its "SMIME" row, as the administration tool does.
    static void SignInto(DatabaseObject& object, const CommandLinePKI::Identity& signer, bool uppercase = false) {
        std::string digest = ComputeTextFieldsHashes(object).second.ToHex();
        if (uppercase) {
            for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // The header name is in mixed case although the receiver compares with a lower-case one,
        // so the passing cases also rely on names being lowered on the way. The empty line ends
        // the headers.
        const std::string content =
            object.IsAction() ? "Action content\r\n" : "X-VNT-TextFields-SHA1-Hash: " + digest + "\r\n\r\nbody\r\n";
        // The digest skips the "SMIME" row, so storing the signature does not change what was
        // signed, and an object can be signed again by someone else.
        object.SetFieldText("SMIME", ConstData(pki_->Sign(content, signer)));
    }

    // forActions makes a difference only for a custom-site object, which is then refused.
    bool Check(const DatabaseObject& object, bool forActions = false) {
        const SMIMEFields fields(object);
        SignedContentVerifier verifier;
        verifier.SetRevocationStore(lists_);
        return fields.VerifyWith(*masthead_, forActions, verifier, GetNullLineReceiver());
    }

    static CommandLinePKI* pki_;
    static MastheadItem* masthead_;
    static CommandLinePKI::Identity* admin_;
    static CommandLinePKI::Identity* jane_;
    static CommandLinePKI::Identity* bob_;
    // A new fixture is made for each test, so this store starts afresh every time; the tests here
    // add no lists to it.
    CRLStore lists_;
};

CommandLinePKI* SMIMEFieldsTest::pki_ = nullptr;
MastheadItem* SMIMEFieldsTest::masthead_ = nullptr;
CommandLinePKI::Identity* SMIMEFieldsTest::admin_ = nullptr;
CommandLinePKI::Identity* SMIMEFieldsTest::jane_ = nullptr;
CommandLinePKI::Identity* SMIMEFieldsTest::bob_ = nullptr;

TEST_F(SMIMEFieldsTest, AProperlySignedObjectVerifies) {
    DatabaseObject object = Object(20, 5, "Free disk space");
    object.SetFieldText("Relevance", "true");
    SignInto(object, *admin_);
    EXPECT_TRUE(Check(object));
    EXPECT_FALSE(SMIMEFields(object).GetTextFieldsHash().empty());
}

TEST_F(SMIMEFieldsTest, AChangedFieldIsRefused) {
    DatabaseObject object = Object(21, 5, "Property");
    object.SetFieldText("Relevance", "true");
    SignInto(object, pki_->Site());
    // The signed message is unchanged; what differs is the digest that Check computes from the new
    // value.
    object.SetFieldText("Relevance", "false");
    EXPECT_THROW(Check(object), NoAuthorizedSignature);
    DatabaseObject renamed = Object(21, 5, "Property");
    renamed.SetFieldText("Relevance", "true");
    SignInto(renamed, pki_->Site());
    // The digest input ends with the object's name and ID, so a new name counts like a changed
    // row.
    renamed.Name = "Other";
    EXPECT_THROW(Check(renamed), NoAuthorizedSignature);
}

TEST_F(SMIMEFieldsTest, TheDigestHeaderIsComparedAsWritten) {
    DatabaseObject object = Object(22, 5, "Property");
    // The digest is correct but in upper case, so it equals neither stored string. A header that
    // is present and does not match throws; it does not give false.
    SignInto(object, *admin_, true);
    EXPECT_THROW(Check(object), NoAuthorizedSignature);
}

TEST_F(SMIMEFieldsTest, SignersMustHoldTheSite) {
    DatabaseObject master = Object(23, 5, "Master content");
    SignInto(master, *jane_);
    EXPECT_THROW(Check(master), NoAuthorizedSignature) << "an operator does not sign for the master action site";

    DatabaseObject janes = Object(24, 5, "Jane's content");
    janes.SetFieldText("Issuer", "jane");
    // This row alone moves the object to jane's site; the "Issuer" row only repeats the user name
    // column.
    janes.SetFieldText("IsOperatorSite", "Yes");
    SignInto(janes, *jane_);
    EXPECT_TRUE(Check(janes));
    // The fields stay the same for all three signers, so the digest always matches and the signer
    // alone decides.
    SignInto(janes, *bob_);
    EXPECT_THROW(Check(janes), NoAuthorizedSignature) << "another operator";
    SignInto(janes, *admin_);
    EXPECT_TRUE(Check(janes)) << "an administrator signs for every operator site";

    CommandLinePKI other("Other");
    DatabaseObject foreign = Object(25, 5, "Foreign");
    // The digest is the right one for this object, so the refusal has to come from the signer's
    // chain.
    foreign.SetFieldText(
        "SMIME", ConstData(other.Sign("X-VNT-TextFields-SHA1-Hash: " + ComputeTextFieldsHashes(foreign).second.ToHex() +
                                          "\r\n\r\nbody\r\n",
                                      other.Site())));
    EXPECT_THROW(Check(foreign), NoAuthorizedSignature) << "another deployment's site certificate";
}

TEST_F(SMIMEFieldsTest, ARevokedSignerIsRefused) {
    // A separate identity, because the list goes into the process-wide store, which outlives this
    // test; revoking admin_ there would affect other tests.
    const CommandLinePKI::Identity admin = pki_->MakeOperator("Old Admin", "Administrator", 30, "old");
    DatabaseObject object = Object(26, 5, "Signed by a revoked administrator");
    SignInto(object, admin);
    EXPECT_TRUE(Check(object));
    // Signer chains are checked against the process-wide store, which the
    // revocation update fills from the database.
    CRLStore::GetInstance().AddCRL(pki_->Revoke(pki_->Site(), {&admin}), pki_->Stack({&pki_->Site()}));
    EXPECT_THROW(Check(object), NoAuthorizedSignature);
}

TEST_F(SMIMEFieldsTest, ActionsHaveNoDigestsAndCustomSiteActionsAreRefused) {
    DatabaseObject action = Object(27, 7, "Deploy");
    SignInto(action, *admin_);
    EXPECT_TRUE(SMIMEFields(action).GetTextFieldsHash().empty());
    EXPECT_FALSE(Check(action, true)) << "a good signature without a digest gives false";
    // Type 5 would have digests, but without an "SMIME" row the constructor returns before
    // computing them.
    DatabaseObject unsigned_ = Object(28, 5, "Unsigned");
    EXPECT_TRUE(SMIMEFields(unsigned_).GetTextFieldsHash().empty());

    // The signature is not made again, as the refusal depends on the kind of site and comes before
    // the signature is looked at.
    action.SetFieldText("CustomSiteName", "Web Team");
    EXPECT_THROW(Check(action, true), NoAuthorizedSignature);
}

TEST_F(SMIMEFieldsTest, CustomSiteContentNeedsTheRole) {
    DatabaseObject object = Object(29, 5, "Custom");
    object.SetFieldText("CustomSiteName", "Web Team");
    // Signed without a role certificate: being the issuer does not give jane the custom site's
    // role.
    SignInto(object, *jane_);
    EXPECT_THROW(Check(object), NoAuthorizedSignature);

    // The role carries the decorated form of "Web Team", which is the name VerifyWith hands to the
    // policy.
    const CommandLinePKI::Identity role = pki_->MakeRoleCertificate(*jane_, false, "CustomSite_Web-5fTeam", 200);
    // Taken once and used for both signatures below, since replacing the "SMIME" row does not
    // alter it.
    const std::string digest = ComputeTextFieldsHashes(object).second.ToHex();
    object.SetFieldText(
        "SMIME", ConstData(pki_->Sign("X-VNT-TextFields-SHA1-Hash: " + digest + "\r\n\r\nb\r\n", *jane_, {&role})));
    EXPECT_TRUE(Check(object));

    // The role certificate may also come from the site's supporting
    // certificates rather than the signature.
    object.SetFieldText("SMIME",
                        ConstData(pki_->Sign("X-VNT-TextFields-SHA1-Hash: " + digest + "\r\n\r\nb\r\n", *jane_)));
    CertificateStoreCollection collection;
    // Keyed by the propagation site that Verify derives from the same object when it asks for the
    // supporting certificates.
    collection[IssuingFields(object).GetPropagationSite()] = std::make_shared<AutoX509Stack>(pki_->Stack({&role}));
    // Calls Verify and not Check, because only Verify gives the verifier the certificates of the
    // collection.
    EXPECT_TRUE(SMIMEFields(object).Verify(*masthead_, collection, false, GetNullLineReceiver()));
}

}  // namespace
