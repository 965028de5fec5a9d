#include "RootServer/Gather/SiteAnnouncement.h"

#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Threads/ThreadStarter.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLPath.h"
#include "Tools/ClientNotifier/ClientNotifier.h"

namespace {

std::string LastPathSegment(const std::string& url) {
    const URLInfo info(ConstData(url.data(), url.size()));
    if (!info.HasPath()) return std::string();
    const URLPathIterator last = URLPathIterator::URLPathIteratorAtLast(info);
    return last.AtEnd() ? std::string() : last.GetSegment().ToString();
}

}  // namespace

LocalClientNotification MakeSiteAnnouncement(const std::string& siteURL, std::uint32_t committedVersion,
                                             const ManyVersion& committedManyVersion) {
    LocalClientNotification notification;
    notification.argument = committedVersion;
    const std::string segment = LastPathSegment(siteURL);
    const std::uint32_t urlChecksum = SiteURLChecksum(siteURL);
    if (IsHASiteTag(segment)) {
        notification.command = "GatherHASite";
        notification.argument2 = urlChecksum;
        GatherLogVerbose("ClientNotifier, GatherHASite: " + siteURL);
        return notification;
    }
    if (!committedManyVersion.IsZero()) notification.argument1MV = ManyVersionCRC(committedManyVersion);
    if (segment == "actionsite") {
        notification.command = "GatherAction";
        GatherLogVerbose("ClientNotifier, GatherAction: " + siteURL);
    } else {
        notification.command = "GatherHash";
        notification.argument2 = urlChecksum;
        GatherLogVerbose("ClientNotifier, GatherHash: " + siteURL);
    }
    return notification;
}

void StartNotificationJob(const LocalClientNotification& notification) {
    StartDetachedThread([notification] {
        try {
            SendLocalClientNotification(notification);
        } catch (...) {
            // A failed send is lost; nobody waits for it.
        }
    });
}
