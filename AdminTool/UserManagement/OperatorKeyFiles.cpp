/*
 * Keeps an operator's existing key files from being overwritten, in two stages.
 * CheckOperatorKeyFolder only looks and throws, so it can run before anything is made;
 * PlaceOperatorKeyFiles writes, and looks at each name again because files can turn up in between.
 * OperatorKeyPlacement wraps the second stage as a callable: a kept file becomes stored text that
 * ThrowIfKept raises later, while other failures leave at once as an ExceptionPL.
 */
#include "AdminTool/UserManagement/OperatorKeyFiles.h"

#include <sys/stat.h>

#include <tuple>
#include <vector>

#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/WholeFiles.h"

namespace {

FileLocation In(const FileLocation& folder, const char* name) { return FileLocation::FileLocationJoin(folder, name); }

// Whether anything (a file, a link, a folder) has the name.
bool Exists(const FileLocation& location) {
    // lstat does not follow links, so a link whose target is gone still counts as present; stat
    // would report the name as free.
    struct stat status {};
    return ::lstat(location.GetSystemPath().c_str(), &status) == 0;
}

bool SameContent(const FileLocation& first, const FileLocation& second) {
    struct stat status {};
    // Only a regular file can match. A link, even to an identical file, counts as different, so
    // the caller keeps it and writes beside it.
    if (::lstat(second.GetSystemPath().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return ReadFileToString(first) == ReadFileToString(second);
}

// The key is readable by its owner only; the certificate is public.
void WriteNew(const FileLocation& from, const FileLocation& to, bool secret) {
    ReplaceFileContents(to, ConstData(ReadFileToString(from)), secret ? 0600 : 0644);
}

}  // namespace

void CheckOperatorKeyFolder(const FileLocation& folder, const std::string& option) {
    std::vector<std::string> present;
    for (const char* name : {kOperatorKeyFileName, kOperatorCertificateFileName}) {
        if (Exists(In(folder, name))) present.push_back(In(folder, name).GetSystemPath());
    }
    if (present.empty()) return;
    std::string files = present[0];
    if (present.size() > 1) files += " and " + present[1];
    throw OperatorKeyKept("The folder " + folder.GetSystemPath() + " holds an operator's key already (" + files +
                          "): it is kept, and nothing was changed. It may be the only copy of a key an operator "
                          "signs with: give " +
                          option +
                          " a folder that holds no key (a new one) for the new operator's key and certificate, or "
                          "move those files elsewhere first.");
}

void PlaceOperatorKeyFiles(const FileLocation& key, const FileLocation& certificate, const FileLocation& folder) {
    std::vector<std::string> kept;
    std::vector<std::string> beside;
    // Each file is decided on its own: with another publisher.pvk in the folder and no
    // publisher.crt, the key goes to publisher.pvk.new and the certificate to its plain name.
    for (const auto& [from, name, secret] :
         {std::tuple{key, kOperatorKeyFileName, true}, std::tuple{certificate, kOperatorCertificateFileName, false}}) {
        const FileLocation to = In(folder, name);
        if (!Exists(to)) {
            WriteNew(from, to, secret);
            continue;
        }
        if (SameContent(from, to)) continue;
        const FileLocation aside(to.GetSystemPath() + ".new");
        WriteNew(from, aside, secret);
        kept.push_back(to.GetSystemPath());
        beside.push_back(aside.GetSystemPath());
    }
    // Thrown only after both files are handled, so a kept key does not stop the certificate from
    // being written.
    if (kept.empty()) return;
    std::string text = "The folder " + folder.GetSystemPath() + " held another key or certificate meanwhile (";
    for (std::size_t i = 0; i < kept.size(); ++i) text += (i == 0 ? "" : ", ") + kept[i];
    text += "): kept as it is; the new operator's are ";
    for (std::size_t i = 0; i < beside.size(); ++i) text += (i == 0 ? "" : ", ") + beside[i];
    throw OperatorKeyKept(text + ". Move them where the operator keeps its key before it signs.");
}

OperatorKeyPlacement::OperatorKeyPlacement(FileLocation key, FileLocation certificate, FileLocation folder)
    : key_(std::move(key)), certificate_(std::move(certificate)), folder_(std::move(folder)) {}

void OperatorKeyPlacement::operator()() {
    try {
        PlaceOperatorKeyFiles(key_, certificate_, folder_);
    } catch (const OperatorKeyKept& kept) {
        // This handler has to stand before the catch-all, which would turn a kept file into a
        // failed creation.
        kept_ = kept.GetMessage();
    } catch (...) {
        throw ExceptionPL("The new operator's key and certificate could not be written into the folder " +
                          folder_.GetSystemPath() + " (" + DescribeFailureForPeople() +
                          "): the operator was not made. Make room there, or give a folder that takes them, and "
                          "run the same command again.");
    }
}

void OperatorKeyPlacement::ThrowIfKept() const {
    if (kept_) throw OperatorKeyKept(*kept_);
}
