#pragma once
// What root makes the service account's below the installation root, and
// root's own files it takes out of the account's folders, without following
// a link the account may have put in any part of a path: the account owns
// those folders, so it can replace any entry of them by a link at any moment,
// also between a look and the change that follows it. Each part below the
// root is opened from the folder above it with O_NOFOLLOW, and owner and mode
// change on the open descriptor (fchown, fchmod), never by name.

#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"

// A path that is a link or not what it should be, or a change that failed;
// the text names the path.
class AccountFilesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FileOwner {
    uid_t user = 0;
    gid_t group = 0;
};

// The account's user id and its own group; AccountFilesError when there is
// no such account.
FileOwner ServiceAccountOwner(const std::string& account);

// What MoveRootFiles did.
enum class RootFilesMove {
    Moved,        // every file that was there now lies in the target folder
    NoneThere,    // none of the files was there
    Refused,      // a file is not root's alone (another owner, another name, a link); nothing moved
    TargetTaken,  // they are root's alone, but one's name is taken in the target folder; nothing moved
};

// The installation root, and the paths below it: relative, "/" between the
// parts; an empty, "." or ".." part is refused. The root itself is opened as
// named (a link there is the administrator's choice); nothing below it is
// followed.
class InstallationTree {
public:
    explicit InstallationTree(const std::string& root);

    // The folder, made when missing (its parent must exist), the owner's and
    // of the mode given.
    void MakeFolder(const std::string& relative, FileOwner owner, mode_t mode) const;
    // The regular file the owner's (its mode stays); when missing it is made
    // empty with mode 0600 if `create` is set, and left missing otherwise. A
    // file with a second name is refused: the account could have given one
    // to any file of root's.
    void GiveFile(const std::string& relative, FileOwner owner, bool create) const;
    // Moves the files `names` of the folder `from` into the folder `to`,
    // which must be root's alone, under the same names and in that order,
    // if each of those that are there is a regular file of root's with no
    // other name that no one else may write. All or nothing: a file that is
    // found changed after its move (the account swapped it meanwhile) is
    // taken back out, and the ones moved before it go back.
    RootFilesMove MoveRootFiles(const std::string& from, const std::string& to,
                                const std::vector<std::string>& names) const;

private:
    // The folder `relative` opened without following a link; the one above
    // it when `parentOnly`, with the last part's name in `last`.
    DescriptorHandle OpenFolder(const std::string& relative, bool parentOnly, std::string* last = nullptr) const;
    std::string Shown(const std::string& relative) const;

    std::string root_;
    DescriptorHandle rootFolder_;
};
