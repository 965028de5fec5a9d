/*
 * Runs the command named by the first argument, prints its findings to the given stream and turns
 * the outcome into an exit status. The commands that check signatures load their --crl lists into
 * one CRLStore and hand it to each check of the run. A signed file or a file list is read through
 * a SignedContentVerifier, then a policy is applied, the signers are printed and Verdict decides.
 * A file list depends on a masthead that must pass first, because the masthead's signer chains
 * become the policy for the list. Refusals are returned as a status with a verdict line, while bad
 * arguments and unreadable input leave as exceptions for RunTool.
 */
#include "Tools/TrustCheck/TrustCheck.h"

#include <ostream>
#include <stdexcept>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"
#include "Sharewell/OpenSSL/Revocation.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/SignedMessageMaker.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/MastheadSignerCheck.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

// kRefused means that the check ran and said no. kUsage is what RunTool returns when a command
// throws, so a script can tell a refusal (1) from a run that reached no verdict (2).
constexpr int kTrusted = 0;
constexpr int kRefused = 1;
constexpr int kUsage = kUsageExitStatus;

// TrustCheck.h repeats this synopsis in its head comment, so a new option has to be added in both
// places.
const char kUsageText[] =
    "usage:\n"
    "  vnttrust certificate FILE\n"
    "  vnttrust signed FILE --trust PATH [--supporting FILE] [--crl FILE]... [--content]\n"
    "  vnttrust masthead FILE --anchors FOLDER [--options N] [--crl FILE]...\n"
    "  vnttrust filelist FILE --masthead FILE --anchors FOLDER [--options N] [--operator N]\n"
    "           [--no-leaf-test] [--site NAME] [--require-site] [--base-version N] [--crl FILE]... [--entries]\n";

// "COMMAND FILE" and the options after them: "--name value" pairs and flags.
class Options {
public:
    Options(const std::vector<std::string>& arguments, std::vector<std::string> valueNames,
            std::vector<std::string> flagNames)
        : line_(arguments, CommandLineGrammar{
                               .values = std::move(valueNames), .flags = std::move(flagNames), .leadingOperands = 2}) {
        // The command itself counts as an operand: "signed note --trust t" gives the operands
        // "signed" and "note", so the file is operand 1. A third operand has no meaning in any
        // command and is reported as an unknown option.
        const std::vector<std::string>& operands = line_.Operands();
        if (operands.size() < 2) throw UsageError("missing file");
        if (operands.size() > 2) throw UsageError("unknown option " + operands[2]);
        file = operands[1];
    }

    bool Has(const std::string& name) const { return line_.Has(name); }
    // An option that was not given and one given an empty value both come back as "". A caller
    // that must tell them apart has to ask Has as well.
    std::string Get(const std::string& name) const { return line_.Get(name).value_or(""); }
    std::string Require(const std::string& name) const { return line_.Require(name); }
    std::vector<std::string> All(const std::string& name) const { return line_.All(name); }
    // Accepts the whole unsigned 32-bit range. The fallback is used when the option is absent, so
    // a caller for whom the fallback is also a meaningful value needs Has too.
    unsigned Number(const std::string& name, unsigned fallback) const {
        return line_.Number<std::uint32_t>(name, 0, 0xFFFFFFFFu, name + " needs a number").value_or(fallback);
    }

    std::string file;

private:
    CommandLine line_;
};

bool IsCertificateFile(const std::string& name) {
    for (const char* suffix : {".pem", ".crt", ".cer"}) {
        const std::string_view end(suffix);
        // The name must be longer than the suffix, which keeps the subtraction from wrapping
        // around and rejects a file called just ".pem". For "ROOT.PEM" the last 4 of 8 characters
        // are compared without regard to case, so it is accepted.
        if (name.size() > end.size() &&
            EqualsIgnoringCase(std::string_view(name).substr(name.size() - end.size()), end)) {
            return true;
        }
    }
    return false;
}

// The certificates of a file, or of every certificate file of a folder.
AutoX509Stack ReadTrustedCertificates(const std::string& path) {
    AutoX509Stack certificates;
    // A path that is not a folder was named on purpose, so failing to read it ends the run with
    // the path in the message. The suffix is not looked at in this case.
    if (!FileItem::FileItemAt(path).IsDirectory()) {
        certificates.Append(
            ExplainFailure("cannot read the certificates of " + path, [&] { return ReadX509FileCertificates(path); }));
        return certificates;
    }
    for (DirectoryIterator entry(path, "*"); entry.IsValid(); entry.Next()) {
        const std::string name = entry->GetName();
        if (!IsCertificateFile(name)) continue;
        // A file in the folder that has a certificate suffix but cannot be read is passed over, so
        // that one bad file does not stop the others from loading. Other exceptions still leave
        // the function. A folder without usable files gives an empty stack, which CheckSigned
        // reports as "trusted certificates: 0".
        try {
            certificates.Append(ReadX509FileCertificates(path + "/" + name));
        } catch (const ReadX509FileFailed&) {}
    }
    return certificates;
}

void LoadRevocationLists(const Options& options, CRLStore& store) {
    // An unreadable list ends the run instead of being skipped; otherwise a certificate that it
    // revokes could be reported as trusted.
    for (const std::string& path : options.All("--crl")) {
        store.AddCRL(ExplainFailure("cannot read the revocation list " + path, [&] { return ReadX509CRLFile(path); }),
                     AutoX509Stack());
    }
}

// PrintSigners asks for this text only when a signature verifies but its signer is not authorized.
// None therefore means that no reason was recorded, and the default covers refusals that have no
// sentence of their own here.
const char* DescribeRefusal(SignerRefusal refusal) {
    switch (refusal) {
        case SignerRefusal::None: return "not checked";
        case SignerRefusal::NotTrusted: return "the chain does not lead to a trusted certificate";
        case SignerRefusal::Revoked: return "a certificate of the chain is revoked";
        case SignerRefusal::NotAuthorized: return "the chain is trusted but the policy does not authorize it";
        case SignerRefusal::NotIntendedForSite: return "the certificate is not meant for this site";
        default: return "the policy refused it";
    }
}

// The chain must start with the signer and go on towards the root, because each line after the
// first claims to have issued the one above it. Three certificates give one plain line and two
// "issued by" lines. The label is put before the first certificate alone, and an empty chain
// prints nothing.
void PrintChain(std::ostream& out, const AutoX509Stack& chain, const char* label) {
    for (std::size_t i = 0; i < chain.Size(); ++i) {
        out << "    " << (i == 0 ? label : "") << (i == 0 ? "" : "  issued by ") << DescribeCertificate(chain.At(i))
            << "\n";
    }
}

// Both callers apply the policy before this, since the "trusted" lines report its outcome for each
// signer. What is printed here does not affect the exit status, which comes from Verdict.
void PrintSigners(std::ostream& out, const SignedContentVerifier& verifier) {
    out << "signatures: " << verifier.GetSignatures().size() << ", signers: " << verifier.GetSigners().size() << "\n";
    std::size_t number = 0;
    for (const SignerRecord& signer : verifier.GetSigners()) {
        out << "signer " << ++number << ": " << DescribeCertificate(signer.certificate.Get()) << "\n";
        // Without the certificate there is no public key to check the signature with, so neither
        // the signature nor the trust can be judged.
        if (!signer.certificate) {
            out << "  signature: the signer's certificate is not in the message\n";
            continue;
        }
        out << "  signature: " << (signer.verified ? "verifies over the content" : "does NOT verify over the content")
            << "\n";
        // A signature that does not verify proves nothing about who signed, so no trust line is
        // printed for it.
        if (!signer.verified) continue;
        if (signer.authorized) {
            out << "  trusted: yes, through this chain\n";
            PrintChain(out, signer.chain, "");
        } else {
            out << "  trusted: no, " << DescribeRefusal(signer.refusal) << "\n";
            // A chain of a single certificate has no issuer to show and would add nothing to the
            // signer line above.
            if (signer.untrustedChain.Size() > 1) PrintChain(out, signer.untrustedChain, "");
        }
    }
}

// Lets the verifier decide and translates its two refusal exceptions into a verdict line and
// status 1. Any other exception passes through to RunTool and becomes a failure, not a refusal.
int Verdict(std::ostream& out, const SignedContentVerifier& verifier) {
    try {
        verifier.RequireAuthorizedSigner();
    } catch (const NoVerifiedSignature&) {
        out << "verdict: refused, no signature verifies over the content\n";
        return kRefused;
    } catch (const NoAuthorizedSignature&) {
        // DescribeFailureForPeople is given no exception, so the call has to stay inside the
        // handler, where the failure is still the current one.
        out << "verdict: refused, no signer is authorized (" << DescribeFailureForPeople() << ")\n";
        return kRefused;
    }
    out << "verdict: trusted\n";
    return kTrusted;
}

// Collects the signed content.
class ContentText : public LineReceiver {
public:
    std::string text;
    // A line may arrive in several pieces, so each piece is appended and the line break is left to
    // EndOfLine.
    void ReceiveText(ConstData piece) override { text.append(piece.begin, piece.size()); }
    void EndOfLine(std::uint64_t start, std::uint64_t end) override {
        // An empty range means that the line had no ending, as with a last line that just stops,
        // so no break is made up for it. Any real ending becomes one "\n": "hello\r\n" is
        // collected as "hello\n".
        if (end > start) text += "\n";
    }
};

// Describes certificates without judging them: there are no anchors, no policy and no verdict
// line. Status 0 here means only that the file could be read.
int CheckCertificate(const std::vector<std::string>& arguments, std::ostream& out) {
    const Options options(arguments, {}, {});
    const AutoX509Stack certificates = ExplainFailure("cannot read the certificates of " + options.file,
                                                      [&] { return ReadX509FileCertificates(options.file); });
    for (std::size_t i = 0; i < certificates.Size(); ++i) {
        X509* certificate = certificates.At(i);
        out << "certificate " << (i + 1) << ": " << DescribeCertificate(certificate) << "\n";
        out << "  organization: " << CertificateSubjectEntry(certificate, 17) << "\n";
        out << "  e-mail: " << CertificateSubjectEntry(certificate, 48) << "\n";
        for (const std::string& attribute : CertificateNameAttributes(certificate)) {
            out << "  name attribute: " << attribute << "\n";
        }
        out << "  administrator: " << (IsAdministratorCertificate(certificate) ? "yes" : "no") << "\n";
        std::string site;
        // The site line is left out when the certificate names no intended site, so its absence is
        // itself information.
        if (GetIntendedSite(certificate, site)) out << "  intended site: " << site << "\n";
        // Both lookups below share this string. Each line is printed only after its own call has
        // succeeded, so the owner's value cannot show up as the user's.
        std::string value;
        if (GetCertificateExtensionOctets(certificate, GetPrivateObjectNID(PrivateObject::CustomSiteOwner), value)) {
            out << "  custom site owner: " << value << "\n";
        }
        if (GetCertificateExtensionOctets(certificate, GetPrivateObjectNID(PrivateObject::CustomSiteUser), value)) {
            out << "  custom site user: " << value << "\n";
        }
    }
    return kTrusted;
}

int CheckSigned(const std::vector<std::string>& arguments, std::ostream& out) {
    const Options options(arguments, {"--trust", "--supporting", "--crl"}, {"--content"});
    // Require throws when --trust is missing, so the command ends with status 2 before any file is
    // read.
    const AutoX509Stack trusted = ReadTrustedCertificates(options.Require("--trust"));
    PKCS7SignaturePolicy policy;
    policy.AddTrustedCertificates(trusted);
    CRLStore lists;
    LoadRevocationLists(options, lists);
    // The policy and the verifier each get the store, and both get it before the file is read.
    policy.SetRevocationStore(lists);

    SignedContentVerifier verifier;
    verifier.SetRevocationStore(lists);
    // These certificates go to the verifier and not to the policy, so naming one here does not
    // make it trusted.
    for (const std::string& path : options.All("--supporting")) {
        verifier.AddSupportingCertificates(ExplainFailure("cannot read the supporting certificates of " + path,
                                                          [&] { return ReadX509FileCertificates(path); }));
    }
    ContentText content;
    // The file is read in one pass: the maker feeds the content to the collector for --content and
    // to the verifier for the signature check.
    SignedMessageMaker maker(content, verifier);
    ExplainFailure("cannot read the signed file " + options.file, [&] { SendFileToReceiver(options.file, maker); });
    // In a multipart/signed message the signature comes after the content, so the policy can be
    // applied only once the whole file has gone through.
    verifier.ApplyPolicy(policy);

    out << "trusted certificates: " << trusted.Size() << "\n";
    out << "message: " << (maker.IsSigned() ? "multipart/signed" : "not signed") << "\n";
    PrintSigners(out, verifier);
    // The content is printed whatever the verdict turns out to be, so a reader of the output has
    // to look at the verdict line or the exit status.
    if (options.Has("--content")) out << "content:\n" << content.text << "\n";
    return Verdict(out, verifier);
}

// Returns only a masthead that passed its checks; refusals leave as exceptions, which the callers
// turn into verdicts. The anchor counts are printed before loading, so they appear even when the
// masthead is then refused.
MastheadItem LoadMasthead(const std::string& path, unsigned optionBits, const std::string& anchorFolder,
                          CRLStore& lists, std::ostream& out) {
    MastheadTrustAnchors anchors;
    const std::size_t count = anchors.LoadFolder(anchorFolder);
    out << "masthead anchors: " << count << " certificates";
    // Shows which kind each anchor counts for. With a single root in the actionsite folder the
    // counts read consumer 0, enterprise 0, actionsite 1, actionsite-evaluation 0.
    for (unsigned kind :
         {MastheadKindConsumer, MastheadKindEnterprise, MastheadKindActionSite, MastheadKindActionSiteEvaluation}) {
        out << ", " << GetMastheadKindFolderName(kind) << " " << anchors.GetAnchors(kind).Size();
    }
    out << "\n";
    MastheadItem masthead;
    // The store has to be set before Load, because Load already checks the signature and its
    // chain.
    masthead.SetRevocationStore(lists);
    // The option bits select the masthead kinds that may authorize the signer. An actionsite
    // masthead has kind 2, so 6 admits it (6 & 2 is 2) and 1 does not (1 & 2 is 0).
    masthead.Load(path, optionBits, anchors);
    // The gather's own check: the signer is the site's own certificate.
    CheckMastheadSignerNamesSite(masthead);
    return masthead;
}

void PrintMasthead(std::ostream& out, const MastheadItem& masthead) {
    out << "masthead kind: " << masthead.GetKind() << " (" << GetMastheadKindFolderName(masthead.GetKind()) << ")\n";
    out << "site name: " << masthead.GetSiteName() << "\n";
    out << "gather URL: " << masthead.GetGatherURL() << "\n";
    out << "site ID: " << masthead.GetSiteID() << "\n";
    // Whole seconds, with any fraction dropped: an hourly masthead holds 3600000000 microseconds
    // and prints 3600 s.
    out << "update frequency: " << masthead.GetUpdateFrequency().GetMicroseconds() / 1000000 << " s\n";
    out << "signatures: " << masthead.GetSignatureCount() << "\n";
    for (const AutoX509Stack& chain : masthead.GetSignerChains()) {
        out << "  signed by, trusted through this chain:\n";
        PrintChain(out, chain, "");
    }
    const MastheadOperatorList& operators = masthead.GetOperatorList();
    out << "operators: " << operators.GetCount() << "\n";
    for (const MastheadOperator& entry : operators.GetOperators()) {
        out << "  " << entry.GetSequenceNumber() << " " << entry.GetCommonName() << " (" << entry.GetType()
            << ", database name " << entry.GetDatabaseName() << ", actions "
            << (entry.CanCreateCustomContent() ? "enabled" : "disabled") << ")\n";
    }
}

int CheckMasthead(const std::vector<std::string>& arguments, std::ostream& out) {
    const Options options(arguments, {"--anchors", "--options", "--crl"}, {});
    CRLStore lists;
    LoadRevocationLists(options, lists);
    // There is no call to Verdict here, since loading the masthead is the check itself. Getting
    // past the handlers means that it was accepted.
    try {
        const MastheadItem masthead = LoadMasthead(options.file, options.Number("--options", MastheadKindAll),
                                                   options.Require("--anchors"), lists, out);
        PrintMasthead(out, masthead);
    } catch (const NoVerifiedSignature&) {
        out << "verdict: refused, no signature verifies over the content\n";
        return kRefused;
    } catch (const NoAuthorizedSignature&) {
        out << "verdict: refused, no masthead kind authorizes the signer (" << DescribeFailureForPeople() << ")\n";
        return kRefused;
    } catch (const NotAMasthead&) {
        // The signer was accepted in this case, but what was signed is not a masthead, so it is
        // still a refusal.
        out << "verdict: refused, the signed content has no gather URL\n";
        return kRefused;
    } catch (const MastheadSignerNotForSite& failure) {
        out << "verdict: refused, " << failure.what() << "\n";
        return kRefused;
    }
    out << "verdict: trusted\n";
    return kTrusted;
}

int CheckFileList(const std::vector<std::string>& arguments, std::ostream& out) {
    const Options options(arguments,
                          {"--masthead", "--anchors", "--options", "--operator", "--site", "--base-version", "--crl"},
                          {"--no-leaf-test", "--require-site", "--entries"});
    CRLStore lists;
    LoadRevocationLists(options, lists);
    // Declared outside the try block because its signer chains and its kind are needed after
    // loading.
    MastheadItem masthead;
    try {
        masthead = LoadMasthead(options.Require("--masthead"), options.Number("--options", MastheadKindAll),
                                options.Require("--anchors"), lists, out);
    } catch (const NoVerifiedSignature&) {
        out << "verdict: refused, the masthead's signature does not verify\n";
        return kRefused;
    } catch (const NoAuthorizedSignature&) {
        out << "verdict: refused, the masthead is not trusted (" << DescribeFailureForPeople() << ")\n";
        return kRefused;
    } catch (const MastheadSignerNotForSite& failure) {
        out << "verdict: refused, " << failure.what() << "\n";
        return kRefused;
    }
    out << "masthead: " << masthead.GetGatherURL() << " (kind " << masthead.GetKind() << ")\n";

    // Number falls back to 0, so this flag is what separates "--operator 0" from no --operator at
    // all.
    const bool expectSerial = options.Has("--operator");
    FileListSignaturePolicy policy(!options.Has("--no-leaf-test"), options.Number("--operator", 0), expectSerial,
                                   options.Has("--require-site"), options.Get("--site"));
    // The list is judged by the chains that signed the masthead, not by the anchor folder
    // directly. This must happen before ApplyPolicy, or the policy would have no chains to match.
    policy.TrustSignerChains(masthead.GetSignatureResult());
    policy.SetRevocationStore(lists);
    // The chain lengths are fixed text and not asked of the policy, so this line has to be kept in
    // step with FileListSignaturePolicy.
    out << "policy: chains of 3 or 4 certificates matching the masthead's signer chains";
    if (policy.ChecksLeaf()) {
        out << "; an operator's certificate must be an administrator's";
        if (expectSerial) out << " or have serial number " << policy.GetExpectedSerial();
    }
    out << "\n";

    STDFileList list(FileListEntries::AllFiles);
    SignedContentVerifier verifier;
    verifier.SetRevocationStore(lists);
    // Parsed outside the ExplainFailure call so that a bad number is reported as such and not as
    // an unreadable file list.
    const unsigned baseVersion = options.Number("--base-version", 0);
    // One call both fills the list and feeds the verifier, so the entries printed below come from
    // the same read that the signatures are checked against.
    ExplainFailure("cannot read the file list " + options.file,
                   [&] { LoadFileList(options.file, baseVersion, list, nullptr, &verifier); });
    verifier.ApplyPolicy(policy);
    PrintSigners(out, verifier);
    // The version and the entries are printed for a refused list too; only the verdict says
    // whether they may be relied on.
    out << "version: " << list.GetVersion() << " (" << list.GetManyVersion().ToText() << ")\n";
    out << "entries: " << list.GetEntryCount() << "\n";
    if (options.Has("--entries")) {
        for (const STDFileListEntry& entry : list.GetEntries()) {
            out << "  " << entry.type << " " << entry.name << " " << entry.size << " " << entry.sha1.ToHex() << "\n";
        }
    }
    return Verdict(out, verifier);
}

}  // namespace

int RunTrustCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const ToolDescription tool{.name = "vnttrust", .usage = kUsageText, .failureStatus = kUsage};
    // The whole argument list goes on to the command, name included, because Options counts the
    // command as its first operand. Exceptions thrown in here are left to RunTool, which reports
    // them on err and returns kUsage.
    return RunTool(tool, arguments, out, err, [&](const std::vector<std::string>& given) {
        if (given.empty()) throw UsageError("a command is needed");
        const std::string& command = given[0];
        if (command == "certificate") return CheckCertificate(given, out);
        if (command == "signed") return CheckSigned(given, out);
        if (command == "masthead") return CheckMasthead(given, out);
        if (command == "filelist") return CheckFileList(given, out);
        throw UsageError("unknown command " + command);
    });
}
