/*
 * Changes owners and modes below an installation root, and moves root's files between folders
 * there, working on descriptors so that a path swapped meanwhile does not redirect a change. A
 * relative path is split and checked, then walked folder by folder from the descriptor of the root
 * that the tree holds open. Making a folder or giving a file then opens the last part in its
 * parent, checks what was opened and changes that. Moving goes by name, so it looks at the files
 * first, renames them and looks again in the target. Failures throw AccountFilesError, while the
 * foreseen outcomes of a move are returned.
 */
#include "Packaging/AccountFiles/AccountFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// An existing entry is opened only to look at it and change it: no read, no
// wait on a FIFO, no controlling terminal. (O_DIRECTORY is left out: with it
// a link answers ENOTDIR, not O_NOFOLLOW's ELOOP.)
constexpr int kExistingFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Returns at least one part or throws, and OpenFolder relies on this when it takes the last part
// and counts one less for the parent. "a/b" gives a and b.
std::vector<std::string> PartsOf(const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The comparison includes the size so that a trailing slash is noticed: for "a/" the second
    // round starts at 2, finds an empty part and refuses the path. An empty path is refused in the
    // same way in the first round.
    while (start <= relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::size_t end = slash == std::string::npos ? relative.size() : slash;
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            throw AccountFilesError("\"" + relative + "\" is not a path below the installation root");
        parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Why an entry could not be opened as what it should be. ELOOP under
// O_NOFOLLOW is a link, even one swapped away again by now.
[[noreturn]] void Refuse(int folder, const std::string& name, const std::string& shown, int error,
                         const char* expected) {
    // The error comes as an argument because the fstatat below may overwrite errno.
    struct stat status {};
    if (error == ELOOP ||
        (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)))
        throw AccountFilesError(shown + " is a symbolic link, which is not followed");
    // ENOTDIR and ENXIO mean that the entry is of the wrong kind; a socket, for example, answers
    // open with ENXIO.
    if (error == ENOTDIR || error == ENXIO) throw AccountFilesError(shown + " is not " + expected);
    throw AccountFilesError(shown + " cannot be opened: " + std::strerror(error));
}

void ChangeOwner(int file, FileOwner owner, const std::string& shown) {
    if (::fchown(file, owner.user, owner.group) != 0)
        throw AccountFilesError(shown + " cannot be given its owner: " + std::strerror(errno));
}

struct stat StatusOf(int file, const std::string& shown) {
    struct stat status {};
    if (::fstat(file, &status) != 0) throw AccountFilesError(shown + " cannot be looked at: " + std::strerror(errno));
    return status;
}

// The folder `name` of the open folder, not followed if it is a link.
DescriptorHandle OpenFolderAt(int folder, const std::string& name, const std::string& shown) {
    DescriptorHandle opened(::openat(folder, name.c_str(), kExistingFlags));
    if (!opened.IsOpen()) Refuse(folder, name, shown, errno, "a folder");
    // The flags do not ask for a folder, so a regular file opens as well and is turned away here,
    // by the status of the descriptor itself.
    if (!S_ISDIR(StatusOf(opened.Get(), shown).st_mode)) throw AccountFilesError(shown + " is not a folder");
    return opened;
}

// Owner root, and no write bit for group or others: 0644 and 0755 pass, 0664 does not. Being
// readable by others does not matter.
bool IsRootsAlone(const struct stat& status) {
    return status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// An inode number is unique only within its file system, so the device has to match too.
bool SameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

// getpwnam answers with storage that a later call may overwrite, so the two ids are copied out and
// the entry is not kept.
FileOwner ServiceAccountOwner(const std::string& account) {
    const passwd* entry = ::getpwnam(account.c_str());
    if (entry == nullptr) throw AccountFilesError("there is no account \"" + account + "\"");
    return {entry->pw_uid, entry->pw_gid};
}

InstallationTree::InstallationTree(const std::string& root)
    : root_(root), rootFolder_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!rootFolder_.IsOpen())
        throw AccountFilesError("the installation root " + root + " cannot be opened: " + std::strerror(errno));
}

// The text is for messages; files are reached through descriptors, not through this path.
std::string InstallationTree::Shown(const std::string& relative) const { return root_ + "/" + relative; }

DescriptorHandle InstallationTree::OpenFolder(const std::string& relative, bool parentOnly, std::string* last) const {
    const std::vector<std::string> parts = PartsOf(relative);
    // For "a/b/c" with parentOnly this opens a and b and leaves "c" to the caller. For a single
    // part the count is 0 and the result is the root itself.
    const std::size_t count = parentOnly ? parts.size() - 1 : parts.size();
    // A duplicate, so that the loop can replace it step by step while the tree's own descriptor
    // stays open for later calls.
    DescriptorHandle folder(::dup(rootFolder_.Get()));
    if (!folder.IsOpen())
        throw AccountFilesError("the installation root cannot be opened: " + std::string(std::strerror(errno)));
    std::string shown = root_;
    for (std::size_t i = 0; i < count; ++i) {
        shown += "/" + parts[i];
        folder = OpenFolderAt(folder.Get(), parts[i], shown);
    }
    if (last) *last = parts.back();
    return folder;
}

void InstallationTree::MakeFolder(const std::string& relative, FileOwner owner, mode_t mode) const {
    std::string name;
    const DescriptorHandle parent = OpenFolder(relative, true, &name);
    const std::string shown = Shown(relative);
    // An entry that already exists is not an error here, whatever its kind; the open that follows
    // decides whether it is a folder.
    if (::mkdirat(parent.Get(), name.c_str(), mode) != 0 && errno != EEXIST)
        throw AccountFilesError(shown + " cannot be made: " + std::strerror(errno));
    // Whatever lies there now is opened without following it, and only that
    // changes.
    const DescriptorHandle folder = OpenFolderAt(parent.Get(), name, shown);
    ChangeOwner(folder.Get(), owner, shown);
    // Needed for a new folder too, since mkdirat takes the bits of the umask out of the mode it is
    // given.
    if (::fchmod(folder.Get(), mode) != 0)
        throw AccountFilesError(shown + " cannot be given its mode: " + std::strerror(errno));
}

void InstallationTree::GiveFile(const std::string& relative, FileOwner owner, bool create) const {
    std::string name;
    const DescriptorHandle parent = OpenFolder(relative, true, &name);
    const std::string shown = Shown(relative);
    // O_EXCL never follows a link, not even a dangling one; one that appears
    // after the first try is met by the O_NOFOLLOW of the second.
    if (create) {
        const DescriptorHandle made(
            ::openat(parent.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (made.IsOpen()) {
            // The new file is changed through the descriptor that made it, so it needs none of the
            // checks that an existing entry goes through below.
            ChangeOwner(made.Get(), owner, shown);
            return;
        }
        if (errno != EEXIST) throw AccountFilesError(shown + " cannot be made: " + std::strerror(errno));
    }
    const DescriptorHandle file(::openat(parent.Get(), name.c_str(), kExistingFlags));
    if (!file.IsOpen()) {
        // Missing is a normal result when nothing is to be made. With create set, it means that
        // the entry vanished after the first try, and that is reported.
        if (errno == ENOENT && !create) return;
        Refuse(parent.Get(), name, shown, errno, "a file");
    }
    const struct stat status = StatusOf(file.Get(), shown);
    if (!S_ISREG(status.st_mode)) throw AccountFilesError(shown + " is not a file");
    // Checked on the same descriptor that gets the new owner, so kind and link count are those of
    // the file that changes.
    if (status.st_nlink != 1) throw AccountFilesError(shown + " has another name as well, which is not followed");
    ChangeOwner(file.Get(), owner, shown);
}

RootFilesMove InstallationTree::MoveRootFiles(const std::string& from, const std::string& to,
                                              const std::vector<std::string>& names) const {
    const DescriptorHandle source = OpenFolder(from, false);
    const DescriptorHandle target = OpenFolder(to, false);
    if (!IsRootsAlone(StatusOf(target.Get(), Shown(to)))) throw AccountFilesError(Shown(to) + " is not root's alone");

    // The status is kept with the name because the check after the move compares device and inode
    // with it.
    struct Found {
        std::string name;
        struct stat status;
    };
    std::vector<Found> found;
    // Noted and not returned at once, because a refusal has precedence: if the first name is taken
    // in the target but the second file is a link, the answer is Refused.
    bool taken = false;
    for (const std::string& name : names) {
        const std::string shown = Shown(from) + "/" + name;
        const DescriptorHandle file(::openat(source.Get(), name.c_str(), kExistingFlags));
        if (!file.IsOpen()) {
            if (errno == ENOENT) continue;
            if (errno == ELOOP || errno == ENXIO) return RootFilesMove::Refused;
            throw AccountFilesError(shown + " cannot be opened: " + std::strerror(errno));
        }
        const struct stat status = StatusOf(file.Get(), shown);
        if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || !IsRootsAlone(status)) return RootFilesMove::Refused;
        struct stat there {};
        // Any entry of that name counts as taken, a dangling link included, since the link itself
        // is looked at.
        taken = taken || ::fstatat(target.Get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        found.push_back({name, status});
    }
    if (found.empty()) return RootFilesMove::NoneThere;
    if (taken) return RootFilesMove::TargetTaken;

    // The account may swap an entry between the look above and the move, so
    // each is looked at again where only root writes.
    std::size_t moved = 0;
    // Stays empty as long as every move succeeds; a value ends the loop and starts the way back.
    std::optional<RootFilesMove> outcome;
    for (; moved < found.size(); ++moved) {
        const char* name = found[moved].name.c_str();
        // RENAME_NOREPLACE makes a name that has appeared in the target since the look fail with
        // EEXIST, where a plain rename would overwrite it.
        if (::renameat2(source.Get(), name, target.Get(), name, RENAME_NOREPLACE) != 0) {
            if (errno == ENOENT) {
                outcome = RootFilesMove::Refused;
                break;
            }
            if (errno == EEXIST) {
                outcome = RootFilesMove::TargetTaken;
                break;
            }
            throw AccountFilesError(Shown(from) + "/" + name + " cannot be moved: " + std::strerror(errno));
        }
        struct stat status {};
        if (::fstatat(target.Get(), name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(status, found[moved].status) || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
            !IsRootsAlone(status)) {
            ::unlinkat(target.Get(), name, 0);
            // The entry just removed is not counted in moved, so the way back does not touch it.
            // If the third of three files fails here, moved is 2.
            outcome = RootFilesMove::Refused;
            break;
        }
    }
    if (!outcome) return RootFilesMove::Moved;
    // Goes backwards over the files that passed their check: with moved at 2 it handles index 1
    // and then index 0.
    while (moved > 0) {
        const char* name = found[--moved].name.c_str();
        if (::renameat2(target.Get(), name, source.Get(), name, RENAME_NOREPLACE) != 0)
            ::unlinkat(target.Get(), name, 0);
    }
    return *outcome;
}
