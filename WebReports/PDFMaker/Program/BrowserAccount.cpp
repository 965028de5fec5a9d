/*
 * Chooses the browser's account by the effective user ID and makes a folder which that account can
 * use. The same optional account has to go to BrowserFolder and to the browser's start: mode 0700
 * closes the folder to other unprivileged accounts, so a browser started as someone else could not
 * work in it.
 */
#include "WebReports/PDFMaker/Program/BrowserAccount.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/SystemError/Error.h"
#include "WebReports/PDFMaker/Program/DevToolsPipe.h"

namespace {

TemporaryDirectory MakeFolder(const std::optional<UserToken>& account) {
    try {
        return account ? TemporaryDirectory::TemporaryDirectoryIn(FileLocation("/tmp")) : TemporaryDirectory();
    } catch (const std::exception& failure) {
        throw PDFMakerFailure(std::string("The browser's folder could not be made: ") + failure.what());
    }
}

}  // namespace

std::optional<UserToken> BrowserAccountToSwitchTo() {
    if (geteuid() != 0) return std::nullopt;
    try {
        return UserTokenForAccount(kBrowserAccountForRoot);
    } catch (const Windows::Error&) {
        throw PDFMakerFailure(std::string("The account ") + kBrowserAccountForRoot +
                              ", which the browser runs as when the PDF maker runs as root, does not exist.");
    }
}

BrowserFolder::BrowserFolder(const std::optional<UserToken>& account) : folder_(MakeFolder(account)) {
    if (!account) return;
    // Handed over through its descriptor: the name is not looked up again.
    const DescriptorHandle folder(open(Path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Mode and owner are set on the open descriptor. When this throws, folder_ is already
    // complete, so its destructor still runs although that of BrowserFolder does not.
    if (!folder.IsOpen() || fchown(folder.Get(), account->GetUserId(), account->GetGroupId()) != 0 ||
        fchmod(folder.Get(), 0700) != 0)
        throw PDFMakerFailure("The browser's folder " + Path() + " could not be handed to the account " +
                              kBrowserAccountForRoot + ".");
}
