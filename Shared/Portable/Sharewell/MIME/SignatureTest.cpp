// Messages signed by the openssl command line, split by our classes: the
// bytes the SignatureSplitter digests must be exactly the signed content.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MIMETestSupport.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/MIME/SignatureSplitter.h"
#include "Sharewell/Pipeline/Base64Decoder.h"
#include "Sharewell/Pipeline/DataTee.h"
#include "Sharewell/Pipeline/HexCodec.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using test_support::ReadWholeFile;

// Binary mode keeps CR and LF bytes as given. The temporary stream is closed at the end of the
// statement, so a program started next sees the whole file.
void WriteWholeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Runs a program in a folder with its output in out.txt and err.txt there;
// returns its exit status (-1 when it did not exit normally).
int RunProgram(const std::string& folder, const std::vector<std::string>& arguments) {
    // Built before the fork: the child only makes system calls until exec.
    std::vector<char*> argv;
    // execvp takes pointers to non-const characters, hence the cast. They point into the strings
    // of arguments, which must stay unchanged until the exec.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // execvp finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only the child changes its directory, so relative names in the arguments resolve in the
        // folder while the test process stays where it is. _exit skips the exit handlers and
        // buffered output inherited from the test process. Status 126 means the setup failed, 127
        // that the program could not be started.
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        // Truncating drops what an earlier run left, so after each call the two files hold the
        // output of that run alone.
        const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork is answered before waitpid is reached, since waitpid would take -1 to mean any
    // child.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A digest computed through OpenSSL's EVP interface.
class EVPDigestReceiver : public DataReceiver {
public:
    // The algorithm belongs to OpenSSL and is only pointed at; the context is owned and released
    // through Free.
    explicit EVPDigestReceiver(const EVP_MD* algorithm) : algorithm_(algorithm), context_(EVP_MD_CTX_new()) {}

    // Initializing restarts the context, so a second Begin starts a new digest and carries nothing
    // over.
    void Begin() override { EVP_DigestInit_ex(context_.get(), algorithm_, nullptr); }
    void Receive(ConstData data) override { EVP_DigestUpdate(context_.get(), data.begin, data.size()); }
    void End() override {
        // The buffer fits the longest digest OpenSSL makes; size receives the real length, 20
        // bytes for SHA-1 and 32 for SHA-256.
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(context_.get(), value, &size);
        digest.assign(reinterpret_cast<const char*>(value), size);
    }

    std::string digest;

private:
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    const EVP_MD* algorithm_;
    std::unique_ptr<EVP_MD_CTX, Free> context_;
};

// Collects the signature part: its Content-Type and its base64 body decoded.
class SignaturePartReader : public MessageReceiver {
public:
    // Body lines run through body_ into decoder_, then der_, and end as bytes in derBytes.
    SignaturePartReader() : decoder_(der_), body_("", decoder_) {}

    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override {
        // The comparison is exact, so it relies on field names arriving in lower case.
        if (name.view() == "content-type") return contentType;
        if (name.view() == "content-transfer-encoding") return encoding_;
        return MessageReceiver::GetFieldReceiver(offset, name);
    }
    LineReceiver& GetBodyReceiver(std::uint64_t) override { return body_; }

    ContentTypeReceiver contentType;
    std::string transferEncoding;
    std::string derBytes;

private:
    // Members are constructed in declaration order, and each of these refers to one declared above
    // it. Moving body_ or decoder_ up would hand its constructor an object that does not exist
    // yet.
    StringReceiver encoding_{transferEncoding};
    StringReceiver der_{derBytes};
    Base64DecodingDataMaker decoder_;
    LineFlattener body_;
};

// Reads a multipart/signed message: the top-level Content-Type chooses the
// digest by micalg; the body goes through a MultipartSplitter into a
// SignatureSplitter whose digest receiver computes the digest and keeps a
// copy of the digested bytes.
class SignedMessageReader : public MessageReceiver {
public:
    // signatureMaker_ reads the lines of the signature part as a message of its own, so that
    // part's fields and body reach signature.
    SignedMessageReader() : contentLines(log, "content "), signatureMaker_(signature) {}

    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override {
        if (name.view() == "content-type") return contentType;
        return MessageReceiver::GetFieldReceiver(offset, name);
    }
    // The body is asked for after the header fields, so contentType already holds the digest name
    // and the boundary. That is why the chain is put together here and not in the constructor.
    LineReceiver& GetBodyReceiver(std::uint64_t) override {
        const unsigned flags = contentType.GetDigestFlags();
        // SHA-1 is taken when its flag is set, and any other flags fall to SHA-256. The test
        // compares the flags separately, so a wrong reading of micalg does not hide behind this
        // default.
        digest_ = std::make_unique<EVPDigestReceiver>((flags & DigestFlagSHA1) != 0 ? EVP_sha1() : EVP_sha256());
        // The tee gives the same bytes to the digest and to digestedBytes, so the test can hand
        // openssl exactly what was hashed.
        tee_.Attach(*digest_, digestedCopy_);
        splitter_ = std::make_unique<SignatureSplitter>(contentLines, tee_, signatureMaker_);
        parts_.Attach(*splitter_, contentType.GetBoundary());
        return parts_;
    }

    // Gives an empty string when no body was asked for, so a message that was not read that far
    // fails the comparison and does not dereference null.
    std::string Digest() const { return digest_ ? digest_->digest : std::string(); }

    EventLog log;
    ContentTypeReceiver contentType;
    LineRecorder contentLines;
    SignaturePartReader signature;
    std::string digestedBytes;

private:
    std::unique_ptr<EVPDigestReceiver> digest_;
    StringReceiver digestedCopy_{digestedBytes};
    DataTee2 tee_;
    MessageMaker signatureMaker_;
    std::unique_ptr<SignatureSplitter> splitter_;
    MultipartSplitter parts_;
};

// The messageDigest attribute of a PEM PKCS#7 file, as lower-case hex.
std::string MessageDigestAttribute(const std::string& folder, const std::string& pemName) {
    if (RunProgram(folder, {"openssl", "asn1parse", "-in", pemName}) != 0) return "asn1parse failed";
    const std::string listing = ReadWholeFile(folder + "/out.txt");
    // The attribute's name comes before its value in the listing, so the dump is searched from
    // there and dumps of earlier attributes are skipped. If the name is missing, the second search
    // starts at npos and finds nothing either. The failure texts can't equal a hex digest, so the
    // caller's comparison fails and shows the reason.
    const std::size_t attribute = listing.find(":messageDigest");
    const std::size_t dump = listing.find("[HEX DUMP]:", attribute);
    if (attribute == std::string::npos || dump == std::string::npos) return "no messageDigest";
    // "[HEX DUMP]:" has 11 characters, so start is the first hex digit. If no newline follows, the
    // count becomes huge and substr takes the rest.
    const std::size_t start = dump + 11;
    std::string hex = listing.substr(start, listing.find('\n', start) - start);
    for (char& c : hex) c = AsciiLower(c);
    return hex;
}

struct SignedCase {
    const char* title;
    std::string content;
    const char* digest;  // the openssl -md name
};

// GoogleTest prints parameters through this function, so a failure shows the title and not the raw
// bytes of the struct.
void PrintTo(const SignedCase& c, std::ostream* out) { *out << c.title; }

// The contents vary what the canonical form depends on: a last line without a line end, empty
// lines at the end, bare LF against CR LF, blanks before a line end, a line that looks like a
// field, and a single byte with no line end. Each digest has three cases. The titles become test
// names, so they must be unique and hold no blanks or punctuation.
const SignedCase kSignedCases[] = {
    {"NoFinalLineEndSha256", "Hello\nsecond line\n\nlast line", "sha256"},
    {"FinalLineEndSha256", "ends with a line end\n", "sha256"},
    {"TrailingEmptyLinesSha1", "text\n\n\n", "sha1"},
    {"CRLFContentSha1", "already\r\ncanonical\r\n", "sha1"},
    {"BlanksAndTabsSha256", "trailing blanks   \n\tindented\nHeader-like: line\n", "sha256"},
    {"OneShortLineSha1", "x", "sha1"},
};

class MIMESignatureSplitterTest : public ::testing::TestWithParam<SignedCase> {
protected:
    // The RSA key and its self-signed certificate are made once for all cases, because making a
    // key is slow. The -nodes option leaves the key without a passphrase, so signing never stops
    // to ask for one.
    static void SetUpTestSuite() {
        temporary_ = std::make_unique<test_support::TemporaryFolder>("mimesign");
        folder_ = temporary_->Path();
        ASSERT_EQ(RunProgram(folder_, {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem",
                                       "-out", "cert.pem", "-subj", "/CN=MIME test signer", "-days", "2"}),
                  0)
            << ReadWholeFile(folder_ + "/err.txt");
    }
    static void TearDownTestSuite() { temporary_.reset(); }

    // A folder of this case's own beside the key and certificate.
    std::string CaseFolder() {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterized test contains a slash, as in
        // DigestsExactlyTheSignedContent/OneShortLineSha1, which would ask for nested folders. Its
        // hash gives a single path component.
        std::string folder = folder_ + "/" + std::to_string(std::hash<std::string>{}(name));
        std::filesystem::create_directories(folder);
        // copy_file raises when the target exists, so a case can call this function only once.
        std::filesystem::copy_file(folder_ + "/key.pem", folder + "/key.pem");
        std::filesystem::copy_file(folder_ + "/cert.pem", folder + "/cert.pem");
        return folder;
    }

    static std::unique_ptr<test_support::TemporaryFolder> temporary_;
    static std::string folder_;
};

std::unique_ptr<test_support::TemporaryFolder> MIMESignatureSplitterTest::temporary_;
std::string MIMESignatureSplitterTest::folder_;

TEST_P(MIMESignatureSplitterTest, DigestsExactlyTheSignedContent) {
    const SignedCase& c = GetParam();
    const std::string folder = CaseFolder();
    WriteWholeFile(folder + "/msg.txt", c.content);
    // Without -binary, openssl signs the CR LF form of the text, so for content with bare LF the
    // signed bytes differ from those in msg.txt.
    ASSERT_EQ(RunProgram(folder, {"openssl", "smime", "-sign", "-signer", "cert.pem", "-inkey", "key.pem", "-in",
                                  "msg.txt", "-out", "signed.txt", "-md", c.digest}),
              0)
        << ReadWholeFile(folder + "/err.txt");
    const std::string signedText = ReadWholeFile(folder + "/signed.txt");

    std::string wholeChunkBytes;
    // Size 0 must come first: its digested bytes are kept as the reference for the run with pieces
    // of one byte.
    for (const std::size_t pieceSize : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
        SignedMessageReader reader;
        MessageMaker maker(reader);
        SendLines(maker, signedText, pieceSize);

        EXPECT_EQ(reader.contentType.GetContentType(), ContentTypeMultipartSigned);
        EXPECT_EQ(reader.contentType.GetProtocol().ToString(), "application/x-pkcs7-signature");
        EXPECT_EQ(reader.contentType.GetDigestFlags(),
                  std::string(c.digest) == "sha1" ? unsigned{DigestFlagSHA1} : unsigned{DigestFlagSHA256});

        // The digest equals the signature's messageDigest attribute.
        WriteWholeFile(folder + "/sig.der", reader.signature.derBytes);
        // The decoded signature is DER, while MessageDigestAttribute runs asn1parse with its
        // default input form, PEM, so it is converted first.
        ASSERT_EQ(RunProgram(folder, {"openssl", "pkcs7", "-inform", "DER", "-in", "sig.der", "-out", "sig.pem"}), 0)
            << ReadWholeFile(folder + "/err.txt");
        // Two separate computations meet here: the hash of the bytes the splitter passed on, and
        // the one openssl stored when it signed.
        EXPECT_EQ(HexEncodeToString(reader.Digest()), MessageDigestAttribute(folder, "sig.pem"));

        // The signature part was read whole: openssl verifies our digested
        // bytes with it, and refuses them with one byte more.
        EXPECT_EQ(reader.signature.contentType.GetContentType(), ContentTypeApplicationPKCS7Signature);
        EXPECT_EQ(reader.signature.transferEncoding, "base64");
        WriteWholeFile(folder + "/content.bin", reader.digestedBytes);
        // -noverify leaves out the check of the signer's certificate, which is self-signed; the
        // signature is still checked against the file given with -content. -binary keeps openssl
        // from translating that file's line ends.
        EXPECT_EQ(RunProgram(folder, {"openssl", "smime", "-verify", "-noverify", "-binary", "-in", "signed.txt",
                                      "-content", "content.bin", "-out", "verified.bin"}),
                  0)
            << ReadWholeFile(folder + "/err.txt");
        // An added CR LF is what the digest would hold if the line end before the boundary were
        // counted as content. The refusal also shows that the run above does not accept just any
        // bytes.
        WriteWholeFile(folder + "/longer.bin", reader.digestedBytes + "\r\n");
        EXPECT_NE(RunProgram(folder, {"openssl", "smime", "-verify", "-noverify", "-binary", "-in", "signed.txt",
                                      "-content", "longer.bin", "-out", "verified.bin"}),
                  0);

        // The content receiver got the same lines; the digest is their
        // canonical form.
        std::string fromLines;
        for (const std::string& event : reader.log.events) {
            // "content T:" has 10 characters, so "content T:one" adds "one".
            if (event.rfind("content T:", 0) == 0) fromLines += event.substr(10);
            // A line end such as "content E8-9" and the end of the part such as "content End13"
            // share this beginning; looking for "End" keeps the latter from adding a CR LF.
            if (event.rfind("content E", 0) == 0 && event.find("End") == std::string::npos) fromLines += "\r\n";
        }
        EXPECT_EQ(fromLines, reader.digestedBytes);

        if (pieceSize == 0) {
            wholeChunkBytes = reader.digestedBytes;
        } else {
            EXPECT_EQ(reader.digestedBytes, wholeChunkBytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MIMESignatureSplitterTest, ::testing::ValuesIn(kSignedCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.title); });

// The digest's End comes when the first part ends; later parts, however
// many, go to the signature receiver, each begun and ended.
TEST(MIMESignatureSplitter, RoutesTheFirstPartToContentAndDigest) {
    EventLog log;
    LineRecorder content(log, "content ");
    LineRecorder signature(log, "signature ");
    std::string digested;
    StringReceiver digest(digested);
    SignatureSplitter splitter(content, digest, signature);
    MultipartSplitter parts(splitter, "s");
    // The CR at offset 8 and the LF at 12 each reach the digest as CR LF. The LF at 13 belongs to
    // the boundary after it, so the content ends at 13 and the digest gets nothing for that byte.
    // The third part, begun at 29, goes to the signature receiver like the second.
    SendLines(parts, "--s\r\none\rtwo\n\n--s\r\nsig\r\n--s\r\nmore\r\n--s--\r\n", 1);
    EXPECT_EQ(digested, "one\r\ntwo\r\n");
    const std::vector<std::string> expected{"content B5",      "content T:one", "content E8-9",     "content T:two",
                                            "content E12-13",  "content End13", "signature B19",    "signature T:sig",
                                            "signature End22", "signature B29", "signature T:more", "signature End33"};
    EXPECT_EQ(log.events, expected);
}

}  // namespace
