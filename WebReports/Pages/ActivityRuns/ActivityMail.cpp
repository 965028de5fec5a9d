/*
 * Keeps one mail sender for the whole process behind a mutex; installing replaces it, and sending
 * fails with ActivityMailUnavailable while there is none.
 */
#include "WebReports/Pages/ActivityRuns/ActivityMail.h"

#include <mutex>

#include "Sharewell/Format/LocalizedTexts.h"

namespace {

std::mutex senderLock;
ActivityMailSender& InstalledSender() {
    static ActivityMailSender sender;
    return sender;
}

}  // namespace

void InstallActivityMailSender(ActivityMailSender sender) {
    std::lock_guard lock(senderLock);
    InstalledSender() = std::move(sender);
}

void SendActivityMail(WebReportsDataContext& context, const ActivityMail& mail) {
    // The sender is copied under the lock and called after its release, so a slow mail holds up no
    // other.
    ActivityMailSender sender;
    {
        std::lock_guard lock(senderLock);
        sender = InstalledSender();
    }
    if (!sender)
        throw ActivityMailUnavailable(
            LocalizeText("E-mail cannot be sent: this server has no e-mail sender installed."));
    sender(context, mail);
}

bool IsAuthoredMarkupPage(const std::string& pageName) {
    return pageName == "CustomReport" || pageName == "ArchiveFile" || pageName == "PatchelDescription";
}
