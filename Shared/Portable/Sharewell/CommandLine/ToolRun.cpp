#include "Sharewell/CommandLine/ToolRun.h"

#include <exception>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"

namespace {

constexpr std::string_view kClassPrefix = "class ";

// What a person reads for the failures that only name their class. A kind
// not listed is an internal failure; its class name follows the sentence.
struct KindSentence {
    std::string_view kind;
    std::string_view sentence;
};
constexpr KindSentence kKindSentences[] = {
    {"NotANumeral", "a whole number was expected"},
    {"NumeralTooLarge", "the number is too large"},
    {"DataOverflow", "the data is larger than this program can hold"},
    {"BadFileNameError", "the file name is not valid"},
    {"DirectoryFoundError", "a folder is in the way"},
    {"DirectoryNotFoundError", "the folder does not exist"},
    {"DiskFullError", "the disk is full"},
    {"EndOfFileError", "the file ends too early"},
    {"FileBusyError", "the file is in use"},
    {"FileCopyError", "the file could not be copied"},
    {"FileFoundError", "the file already exists"},
    {"FileLockError", "the file is locked"},
    {"FileMoveError", "the file could not be moved"},
    {"FileNotFoundError", "the file does not exist"},
    {"FilePermissionError", "access to the file is denied"},
    {"FileIOError", "the file could not be read or written"},
    {"FormatError", "the file is not in the expected format"},
    {"ReadPKCS7Failed", "the file is not a signed message this program can read"},
    {"ReadX509_CRLFailed", "the file is not a revocation list (PEM or DER) this program can read"},
    {"NotASignedMessage", "the file is not a signed message"},
    {"NoVerifiedSignature", "no signature verified over the content"},
    {"NoAuthorizedSignature", "no signer is authorized"},
    {"SignerChainNotTrusted", "the signer's certificate chain does not lead to a trusted certificate"},
    {"SignerCertificateRevoked", "a certificate of the signer's chain is revoked"},
    {"SignerChainNotAuthorized", "the signer's chain is trusted but not authorized for this use"},
    {"SignerNotIntendedForSite", "the signer's certificate is not meant for this site"},
    {"NotAMasthead", "the file is not a masthead"},
    {"NoSuchRetrievedPropertyID", "a property that the database's action site does not define was needed"},
};

constexpr std::string_view kInternalFailure = "an internal failure stopped it";

// The kind is the class's name without its namespaces. A kind without a
// sentence is named after the sentence, or, with `unlistedKind`, given there
// instead.
std::string SentenceForKind(std::string_view className, std::string* unlistedKind) {
    const std::size_t colons = className.rfind("::");
    const std::string_view kind = colons == std::string_view::npos ? className : className.substr(colons + 2);
    for (const KindSentence& known : kKindSentences) {
        if (known.kind == kind) return std::string(known.sentence);
    }
    if (unlistedKind != nullptr) {
        *unlistedKind = kind;
        return std::string(kInternalFailure);
    }
    return std::string(kInternalFailure) + " (" + std::string(kind) + ")";
}

// Inside a catch handler: DescribeFailureForPeople, or with `unlistedKind`
// DescribeFailureInWords.
std::string DescribeCurrentFailure(std::string* unlistedKind) {
    try {
        throw;
    } catch (const ExceptionPL& failure) {
        return failure.GetMessage();
    } catch (const std::exception& failure) {
        const std::string_view text = failure.what();
        if (text.substr(0, kClassPrefix.size()) == kClassPrefix)
            return SentenceForKind(text.substr(kClassPrefix.size()), unlistedKind);
        if (text.empty()) return std::string(kInternalFailure);
        return std::string(text);
    } catch (...) {
        return std::string(kInternalFailure);
    }
}

}  // namespace

bool AsksForHelp(const std::vector<std::string>& arguments) {
    if (!arguments.empty() && arguments.front() == "-h") return true;
    for (const std::string& argument : arguments) {
        if (argument == "--") return false;
        if (argument == "--help") return true;
    }
    return false;
}

std::string DescribeFailureForPeople() { return DescribeCurrentFailure(nullptr); }

std::string DescribeFailureInWords(std::string& unlistedKind) {
    unlistedKind.clear();
    return DescribeCurrentFailure(&unlistedKind);
}

int RunTool(const ToolDescription& tool, const std::vector<std::string>& arguments, std::ostream& out,
            std::ostream& err, const std::function<int(const std::vector<std::string>&)>& work) {
    if (AsksForHelp(arguments)) {
        out << tool.usage;
        out.flush();
        return 0;
    }
    try {
        return work(arguments);
    } catch (const UsageError& error) {
        return ReportUsageError(err, tool.name, error, tool.usage);
    } catch (...) {
        err << tool.name << ": " << DescribeFailureForPeople() << '\n';
        return tool.failureStatus;
    }
}
