#pragma once
// The account the maker's browser runs as, and the private folder it works
// in. The browser always runs inside its own sandbox; chromium refuses that
// sandbox to root, so a maker running as root starts the browser as the
// unprivileged account "nobody" (an account that owns no file of this
// system), and any other account starts it as itself.

#include <optional>
#include <string>

#include "Sharewell/Files/TemporaryFiles.h"
#include "Windows/System/UserLogon.h"

inline constexpr const char* kBrowserAccountForRoot = "nobody";

// The account to start the browser as; nullopt for this process's own.
// PDFMakerFailure when this process is root and the account does not exist.
std::optional<UserToken> BrowserAccountToSwitchTo();

// The browser's profile, home and temporary folder: new, mode 0700, owned by
// the account the browser runs as (made in /tmp for another account, which
// may not reach this process's own temporary folder), and removed with all it
// holds when the object goes. PDFMakerFailure when it cannot be made.
class BrowserFolder {
public:
    explicit BrowserFolder(const std::optional<UserToken>& account);

    std::string Path() const { return folder_.GetLocation().GetSystemPath(); }

private:
    TemporaryDirectory folder_;
};
