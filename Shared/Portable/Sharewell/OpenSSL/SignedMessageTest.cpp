/*
 * Runs signed messages, made in memory or by the openssl command, through the reader, the verifier
 * and the policies, and checks the outcome, the content passed on and the signer records. The
 * fixture makes a certificate hierarchy of root, authority, site and operator, a policy that
 * trusts the root, and one revocation store shared by that policy and the verifier. Most tests
 * sign a fixed text with Sign and compare the result through ExpectOutcome. The fixture's verifier
 * keeps its signatures between calls, so a test that verifies more than once resets it in between.
 */
#include <gtest/gtest.h>

#include <openssl/err.h>

#include <cstdlib>
#include <string>

#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/CertificatesInternal.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/SignaturePartReader.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/SignedMessageMaker.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/OpenSSL/VerifySignedText.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// The second line ends in a bare LF and the last line has no end, so passing the input through
// byte for byte would not give kCanonical.
const char kSignedContent[] =
    "Content-Type: text/plain\r\n"
    "X-Note: signed\r\n"
    "\r\n"
    "first line\r\n"
    "second line\n"
    "last line without end";

const char kCanonical[] =
    "Content-Type: text/plain\r\n"
    "X-Note: signed\r\n"
    "\r\n"
    "first line\r\n"
    "second line\r\n"
    "last line without end";

// Collects the content lines with CR LF for each line end (a last line
// without one gets none).
class ContentCollector : public LineReceiver {
public:
    LineReceiver& Lines() { return *this; }
    void ReceiveText(ConstData piece) override { text.append(piece.begin, piece.size()); }
    // Equal offsets mean that the line ended without any line-end characters, as the last line of
    // kSignedContent does, so nothing is added.
    void EndOfLine(std::uint64_t start, std::uint64_t end) override {
        if (end > start) text += "\r\n";
    }
    std::string text;
};

// One value for each way a verification can end, so that a table of cases can state its
// expectation as data.
enum class Outcome { Authorized, NotVerified, NotTrusted, Revoked, NotAuthorized, NotIntended, OtherRefusal };

const char* Describe(Outcome outcome) {
    switch (outcome) {
        case Outcome::Authorized: return "authorized";
        case Outcome::NotVerified: return "NoVerifiedSignature";
        case Outcome::NotTrusted: return "SignerChainNotTrusted";
        case Outcome::Revoked: return "SignerCertificateRevoked";
        case Outcome::NotAuthorized: return "SignerChainNotAuthorized";
        case Outcome::NotIntended: return "SignerNotIntendedForSite";
        default: return "NoAuthorizedSignature";
    }
}

class OpenSSLSignedMessage : public ::testing::Test {
protected:
    void SetUp() override {
        // The operator is issued below the site with serial 7, the number the revocation tests put
        // on their lists. A chain from the operator therefore has four certificates, one from the
        // site three.
        hierarchy_ = TestHierarchy::Make();
        operator_ = hierarchy_.MakeOperator("7");
        // These are borrowed pointers; hierarchy_ owns the certificates and must not be replaced
        // while they are in use.
        chainCertificates_ = {hierarchy_.site.certificate.Get(), hierarchy_.authority.certificate.Get(),
                              hierarchy_.root.certificate.Get()};
        rootPolicy_.AddTrustedCertificate(hierarchy_.root.certificate.Get());
        // The policy and the verifier share lists_, so a list carried by a signature can affect
        // the policy's decision. Using a store of the fixture's own also keeps one test's lists
        // out of the process-wide store and away from the other tests.
        rootPolicy_.SetRevocationStore(lists_);
        verifier_.SetRevocationStore(lists_);
    }

    std::string Sign(const TestIdentity& signer, SignOptions options = {}) {
        // The chain is filled in only when the caller gave no certificates and did not ask for a
        // message without them; otherwise the options stand as passed.
        if (options.extraCertificates.empty() && !options.noCertificates)
            options.extraCertificates = chainCertificates_;
        return SignTestMessage(kSignedContent, signer, options);
    }

    Outcome Verify(const std::string& message, const PKCS7SignaturePolicy& policy) {
        // The collector is emptied here, but the verifier is not: signers from an earlier message
        // would still count, and one authorized before would make a bad message look accepted.
        collected_.text.clear();
        try {
            VerifySignedText(message, collected_.Lines(), verifier_, policy);
        } catch (const NoVerifiedSignature&) {
            // The specific refusals are caught before NoAuthorizedSignature, their base class,
            // which would otherwise catch them all and report OtherRefusal.
            return Outcome::NotVerified;
        } catch (const SignerChainNotTrusted&) {
            return Outcome::NotTrusted;
        } catch (const SignerCertificateRevoked&) {
            return Outcome::Revoked;
        } catch (const SignerChainNotAuthorized&) {
            return Outcome::NotAuthorized;
        } catch (const SignerNotIntendedForSite&) {
            return Outcome::NotIntended;
        } catch (const NoAuthorizedSignature&) {
            return Outcome::OtherRefusal;
        }
        EXPECT_EQ(ERR_peek_error(), 0u);
        return Outcome::Authorized;
    }

    void ExpectOutcome(const std::string& message, const PKCS7SignaturePolicy& policy, Outcome expected) {
        const Outcome outcome = Verify(message, policy);
        EXPECT_EQ(outcome, expected) << Describe(outcome) << " instead of " << Describe(expected);
        // The error queue must be empty after a refusal too, so this check covers the outcomes for
        // which Verify returns early.
        EXPECT_EQ(ERR_peek_error(), 0u);
    }

    TestHierarchy hierarchy_;
    TestIdentity operator_;
    std::vector<X509*> chainCertificates_;
    PKCS7SignaturePolicy rootPolicy_;
    CRLStore lists_;
    SignedContentVerifier verifier_;
    ContentCollector collected_;
};

TEST_F(OpenSSLSignedMessage, VerifiesAndPassesTheCanonicalContent) {
    const std::string message = Sign(hierarchy_.site);
    ExpectOutcome(message, rootPolicy_, Outcome::Authorized);
    EXPECT_EQ(collected_.text, kCanonical);
    ASSERT_EQ(verifier_.GetResult().GetChainCount(), 1u);
    const AutoX509Stack& chain = verifier_.GetResult().GetSignerChains()[0];
    // The chain is site, authority, root: the signer comes first and the trusted certificate last.
    ASSERT_EQ(chain.Size(), 3u);
    EXPECT_TRUE(SameCertificate(chain.At(0), hierarchy_.site.certificate.Get()));
    EXPECT_TRUE(SameCertificate(chain.At(2), hierarchy_.root.certificate.Get()));
    EXPECT_EQ(verifier_.GetSignatures().size(), 1u);
}

TEST_F(OpenSSLSignedMessage, VerifiesWhateverTheInputChunking) {
    const std::string message = Sign(operator_);
    // Pieces of one and three bytes cut through line ends, the boundary and the base64 text, so
    // state that is lost between two Receive calls shows up here. No policy is applied; only the
    // signature and the content are checked.
    for (std::size_t piece : {1u, 3u, 64u}) {
        SCOPED_TRACE(piece);
        SignedContentVerifier verifier;
        ContentCollector collected;
        SignedMessageMaker maker(collected.Lines(), verifier);
        maker.Begin();
        for (std::size_t at = 0; at < message.size(); at += piece) {
            // The last piece is shortened to what is left of the message, for example one byte
            // when 3 does not divide a length of 100.
            maker.Receive(ConstData(message.data() + at, std::min(piece, message.size() - at)));
        }
        maker.End();
        EXPECT_TRUE(maker.IsSigned());
        EXPECT_TRUE(verifier.IsVerified());
        EXPECT_EQ(collected.text, kCanonical);
    }
}

// Checks the reader against messages that the signing helper did not make. The openssl program
// must be found by the shell, or the test fails at the ASSERT on the exit status.
TEST_F(OpenSSLSignedMessage, CommandLineSignatureVerifies) {
    test_support::TemporaryFolder folder;
    folder.Write("content.txt", kSignedContent);
    folder.Write("signer.pem", CertificateToPEM(operator_.certificate.Get()));
    folder.Write("signer.key", KeyToPEM(operator_.key.Get()));
    folder.Write("chain.pem", CertificateToPEM(hierarchy_.site.certificate.Get()) +
                                  CertificateToPEM(hierarchy_.authority.certificate.Get()) +
                                  CertificateToPEM(hierarchy_.root.certificate.Get()));
    for (const char* digest : {"sha1", "sha256"}) {
        SCOPED_TRACE(digest);
        // Without the -binary option, openssl smime turns line ends into CR LF before signing,
        // which is the same canonical form the reader digests.
        const std::string command = std::string("openssl smime -sign -md ") + digest + " -in " +
                                    folder.Path("content.txt") + " -signer " + folder.Path("signer.pem") + " -inkey " +
                                    folder.Path("signer.key") + " -certfile " + folder.Path("chain.pem") + " -out " +
                                    folder.Path("signed.txt");
        ASSERT_EQ(std::system(command.c_str()), 0);
        ExpectOutcome(folder.Read("signed.txt"), rootPolicy_, Outcome::Authorized);
        EXPECT_EQ(collected_.text, kCanonical);
        // Without this, the authorized SHA-1 signer would still be held in the second round and
        // could hide a failure with SHA-256.
        verifier_.Reset();
    }
}

TEST_F(OpenSSLSignedMessage, TamperedContentDoesNotVerify) {
    std::string message = Sign(hierarchy_.site);
    const std::size_t at = message.find("second line");
    ASSERT_NE(at, std::string::npos);
    // Changing one letter leaves the structure and the signature part intact, so the digest alone
    // no longer matches. The certificate is still found, which shows that the refusal does not
    // come from a missing signer.
    message[at] = 'S';
    ExpectOutcome(message, rootPolicy_, Outcome::NotVerified);
    EXPECT_FALSE(verifier_.IsVerified());
    ASSERT_EQ(verifier_.GetSigners().size(), 1u);
    EXPECT_TRUE(verifier_.GetSigners()[0].certificate);
}

TEST_F(OpenSSLSignedMessage, EachRefusalRaisesItsOwnException) {
    const TestHierarchy stranger = TestHierarchy::Make("Stranger");
    PKCS7SignaturePolicy strangerPolicy;
    strangerPolicy.AddTrustedCertificate(stranger.root.certificate.Get());

    PKCS7SignaturePolicy emptyPolicy;

    // The file-list policy trusts the site's chain: the authority alone
    // (a chain of two) verifies but is not authorized.
    FileListSignaturePolicy fileListPolicy;
    // A separate verifier produces the result that the two file-list policies learn their trusted
    // chain from, so the fixture's verifier starts with no signers.
    SignedContentVerifier mastheadVerifier;
    ContentCollector ignored;
    VerifySignedText(Sign(hierarchy_.site), ignored.Lines(), mastheadVerifier, rootPolicy_);
    fileListPolicy.TrustSignerChains(mastheadVerifier.GetResult());
    fileListPolicy.SetRevocationStore(lists_);

    FileListSignaturePolicy intendedPolicy(true, 0, false, true, "actionsite");
    intendedPolicy.TrustSignerChains(mastheadVerifier.GetResult());

    // Each row differs from an accepted case in one respect: the trusted root, the signer, the
    // policy's site check or the signature itself. The site chain is accepted by the same policy
    // that refuses the authority, so that refusal is due to the chain and not to the policy's
    // setup.
    const struct {
        const char* name;
        std::string message;
        const PKCS7SignaturePolicy* policy;
        Outcome outcome;
    } cases[] = {
        {"trusted root", Sign(hierarchy_.site), &rootPolicy_, Outcome::Authorized},
        {"untrusted root", Sign(hierarchy_.site), &strangerPolicy, Outcome::NotTrusted},
        {"no trusted certificates", Sign(hierarchy_.site), &emptyPolicy, Outcome::NotTrusted},
        {"chain of two", Sign(hierarchy_.authority), &fileListPolicy, Outcome::NotAuthorized},
        {"site chain", Sign(hierarchy_.site), &fileListPolicy, Outcome::Authorized},
        {"no intended site", Sign(hierarchy_.site), &intendedPolicy, Outcome::NotIntended},
        {"unsigned", kSignedContent, &rootPolicy_, Outcome::NotVerified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Signers must be forgotten before each row; otherwise the site signer authorized in the
        // first row would satisfy the rows that expect a refusal.
        verifier_.Reset();
        ExpectOutcome(c.message, *c.policy, c.outcome);
    }
}

TEST_F(OpenSSLSignedMessage, RevokedSignerIsRefusedAndTheNewestListWins) {
    const std::string message = Sign(operator_);
    // The message is accepted before any list is added, so the later refusals come from the lists
    // alone.
    ExpectOutcome(message, rootPolicy_, Outcome::Authorized);

    verifier_.Reset();
    // This list is dated earlier (-3600) than the next one from the same issuer (-60), so the next
    // one must take its place instead of being merged with it.
    lists_.AddCRL(MakeTestCRL(hierarchy_.site, {"7"}, -3600), AutoX509Stack());
    ExpectOutcome(message, rootPolicy_, Outcome::Revoked);

    // A newer list of the same issuer that no longer names the operator.
    verifier_.Reset();
    lists_.AddCRL(MakeTestCRL(hierarchy_.site, {"8"}, -60), AutoX509Stack());
    ExpectOutcome(message, rootPolicy_, Outcome::Authorized);

    // A revoked authority takes every chain through it down.
    verifier_.Reset();
    // The operator's own serial is not on the site's current list. This refusal therefore comes
    // from a certificate higher in the chain, one issued by the authority.
    lists_.AddCRL(MakeTestCRL(hierarchy_.authority, {"3039"}, -60), AutoX509Stack());
    ExpectOutcome(message, rootPolicy_, Outcome::Revoked);
}

TEST_F(OpenSSLSignedMessage, ListsCarriedBySignaturesReachTheStore) {
    const AutoX509CRL list = MakeTestCRL(hierarchy_.site, {"7"}, -60);
    SignOptions options;
    // The options hold a bare pointer, so list has to live until Sign has returned.
    options.lists = {list.Get()};
    const std::string message = Sign(operator_, options);
    // AddSignature puts the carried list into lists_ before the policy is applied, so the message
    // brings about the refusal of its own signer.
    ExpectOutcome(message, rootPolicy_, Outcome::Revoked);
    EXPECT_EQ(lists_.GetCount(), 1u);
}

TEST_F(OpenSSLSignedMessage, SupportingCertificatesCompleteChains) {
    SignOptions options;
    options.noCertificates = true;
    const std::string message = Sign(operator_, options);
    // With no certificate in the message there is no key to check the signature with, so the
    // outcome is NotVerified and not a refusal by the policy.
    ExpectOutcome(message, rootPolicy_, Outcome::NotVerified);

    verifier_.Reset();
    AutoX509Stack supporting;
    supporting.Push(operator_.certificate);
    supporting.Push(hierarchy_.site.certificate);
    supporting.Push(hierarchy_.authority.certificate);
    // They are added before the message is read again, because the signer's certificate is looked
    // up while its signature is being added.
    verifier_.AddSupportingCertificates(supporting);
    verifier_.AddSupportingCertificates(AutoX509Stack());
    ExpectOutcome(message, rootPolicy_, Outcome::Authorized);
    // Three certificates were supplied; the fourth, the root, comes from the policy's trusted
    // certificates.
    EXPECT_EQ(verifier_.GetResult().GetSignerChains()[0].Size(), 4u);
}

TEST_F(OpenSSLSignedMessage, OneAuthorizedSignerOfSeveralIsEnough) {
    // The second hierarchy has a root of its own that rootPolicy_ does not trust. Its site's
    // signature is genuine, which keeps verified and authorized apart: both signers verify, but
    // only one is accepted.
    const TestHierarchy stranger = TestHierarchy::Make("Stranger");
    SignOptions options;
    options.extraCertificates = chainCertificates_;
    options.extraCertificates.push_back(stranger.authority.certificate.Get());
    const std::string message = SignTestMessageBy(kSignedContent, {&stranger.site, &hierarchy_.site}, options);
    ExpectOutcome(message, rootPolicy_, Outcome::Authorized);
    // Signer infos are a DER set: their order is the encoding's.
    ASSERT_EQ(verifier_.GetSigners().size(), 2u);
    // Signers are told apart by certificate, since the position of a record says nothing about who
    // signed.
    for (const SignerRecord& signer : verifier_.GetSigners()) {
        const bool ours = SameCertificate(signer.certificate.Get(), hierarchy_.site.certificate.Get());
        EXPECT_TRUE(signer.verified);
        EXPECT_EQ(signer.authorized, ours);
        EXPECT_EQ(signer.refusal, ours ? SignerRefusal::None : SignerRefusal::NotTrusted);
    }
    EXPECT_EQ(verifier_.GetResult().GetChainCount(), 1u);
}

TEST_F(OpenSSLSignedMessage, EveryDigestAlgorithmVerifies) {
    // RSA, which signs with MD5 as well.
    CertificateFields fields;
    fields.commonName = "RSA Operator";
    fields.nameAttributes = {"Type:Operator"};
    fields.serialHex = "B";
    const TestIdentity rsa = MakeTestIdentity(fields, &hierarchy_.site, true);
    // SHA-1 and SHA-256 are always computed. MD5, SHA-384 and SHA-512 verify only if the message's
    // micalg parameter selects them or yields no flags, so those rounds also exercise the digest
    // selection.
    for (const EVP_MD* digest : {EVP_md5(), EVP_sha1(), EVP_sha256(), EVP_sha384(), EVP_sha512()}) {
        SCOPED_TRACE(EVP_MD_get0_name(digest));
        SignOptions options;
        options.digest = digest;
        verifier_.Reset();
        ExpectOutcome(Sign(rsa, options), rootPolicy_, Outcome::Authorized);
    }
}

TEST_F(OpenSSLSignedMessage, ADamagedSignaturePartAddsNoSignature) {
    std::string message = Sign(hierarchy_.site);
    const std::size_t at = message.find("MII");
    ASSERT_NE(at, std::string::npos);
    // The base64 text of a long DER sequence starts with MII. AAA decodes to zero bits, so the
    // first byte is no longer the sequence tag 0x30 and the data cannot be parsed as PKCS#7.
    message.replace(at, 3, "AAA");
    ExpectOutcome(message, rootPolicy_, Outcome::NotVerified);
    EXPECT_TRUE(verifier_.GetSignatures().empty());
}

// Blanks in a signature part's base64 are skipped, so the same signature
// spread over more text still verifies while its text stays within the
// bound, and adds no signature (nor costs the memory) past it.
TEST_F(OpenSSLSignedMessage, ASignaturePartPastItsBoundAddsNoSignature) {
    const std::string message = Sign(hierarchy_.site);
    const std::size_t at = message.find("MII");
    ASSERT_NE(at, std::string::npos);
    for (const bool within : {true, false}) {
        std::string padded = message;
        // Within the bound, 64 * 1024 = 65536 characters are left for the real base64 text. In the
        // other round the blanks alone fill the limit, and the signature text goes past it.
        const std::size_t blanks = SignaturePartReader::kSignatureTextLimit - (within ? 64 * 1024 : 0);
        padded.insert(at + 3, std::string(blanks, ' '));
        verifier_.Reset();
        ExpectOutcome(padded, rootPolicy_, within ? Outcome::Authorized : Outcome::NotVerified);
        EXPECT_EQ(verifier_.GetSignatures().size(), within ? 1u : 0u);
    }
}

TEST_F(OpenSSLSignedMessage, UnsignedMessagesPassWhole) {
    SignedContentVerifier verifier;
    ContentCollector collected;
    SignedMessageMaker maker(collected.Lines(), verifier);
    SendDataToReceiver(maker, kSignedContent);
    EXPECT_FALSE(maker.IsSigned());
    // kCanonical includes the header lines and the blank line after them, so this shows that the
    // recorded header is replayed ahead of the body.
    EXPECT_EQ(collected.text, kCanonical);
    EXPECT_THROW(verifier.RequireAuthorizedSignature(), NoVerifiedSignature);
}

TEST_F(OpenSSLSignedMessage, AttachedPoliciesAreAppliedOnRequest) {
    SignedContentVerifier verifier;
    ContentCollector collected;
    SignedMessageMaker maker(collected.Lines(), verifier);
    SendDataToReceiver(maker, Sign(hierarchy_.site));
    // The signature has verified but no policy is attached, so the signer has no refusal on record
    // and remains unauthorized.
    EXPECT_THROW(verifier.RequireAuthorizedSignature(), NoAuthorizedSignature);
    verifier.AddPolicy(rootPolicy_);
    // The policy is applied to the signer record already held; the message does not have to be
    // read again.
    EXPECT_NO_THROW(verifier.RequireAuthorizedSignature());
}

}  // namespace
