#include "RootServer/Gather/SiteAnnouncement.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Threads/ThreadStarter.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLPath.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"

namespace {

// The count of notification jobs still running. Never destroyed, so a job
// that ends while the process exits still finds it.
struct NotificationJobs {
    std::mutex lock;
    std::condition_variable ended;
    std::size_t running = 0;
};

NotificationJobs& Jobs() {
    static NotificationJobs* const jobs = new NotificationJobs;
    return *jobs;
}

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
    NotificationJobs& jobs = Jobs();
    {
        const std::lock_guard<std::mutex> hold(jobs.lock);
        ++jobs.running;
    }
    const auto ended = [&jobs] {
        const std::lock_guard<std::mutex> hold(jobs.lock);
        --jobs.running;
        jobs.ended.notify_all();
    };
    try {
        StartDetachedThread([notification, ended] {
            try {
                SendLocalClientNotification(notification);
            } catch (...) {
                // A failed send is lost; nobody waits for its outcome.
                static LogRateLimit limit;
                GatherLogCurrentException(limit, "Unable to notify the local clients of a new site version.");
            }
            ended();
        });
    } catch (...) {
        ended();
        throw;
    }
}

void WaitForNotificationJobs() {
    NotificationJobs& jobs = Jobs();
    std::unique_lock<std::mutex> hold(jobs.lock);
    jobs.ended.wait(hold, [&jobs] { return jobs.running == 0; });
}
