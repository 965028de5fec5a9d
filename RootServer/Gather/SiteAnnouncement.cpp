#include "RootServer/Gather/SiteAnnouncement.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>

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

// The notification jobs still running, and whose turn it is to send. Jobs
// send in the order they were started: the client register keeps only the
// latest announcement of a site, so an older version's job sending after a
// newer one would tell the agents of the older version. Never destroyed, so a
// job that ends while the process exits still finds it.
struct NotificationJobs {
    std::mutex lock;
    std::condition_variable ended;
    std::size_t running = 0;
    std::uint64_t started = 0;     // turns handed out
    std::uint64_t nextToSend = 0;  // the turn that may send now
    std::set<std::uint64_t> lost;  // turns whose thread never started

    // Under the lock: the turn after this one, past turns that were lost.
    void PassTurn() {
        ++nextToSend;
        while (lost.erase(nextToSend) != 0) ++nextToSend;
        ended.notify_all();
    }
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
    std::uint64_t turn = 0;
    {
        const std::lock_guard<std::mutex> hold(jobs.lock);
        ++jobs.running;
        turn = jobs.started++;
    }
    const auto ended = [&jobs, turn] {
        const std::lock_guard<std::mutex> hold(jobs.lock);
        --jobs.running;
        if (jobs.nextToSend == turn)
            jobs.PassTurn();
        else
            jobs.lost.insert(turn);  // its thread never ran: its turn is skipped
        jobs.ended.notify_all();
    };
    try {
        StartDetachedThread([notification, ended, turn, &jobs] {
            // The job ends, and passes its turn on, however its body leaves.
            struct EndsJob {
                const decltype(ended)& end;
                ~EndsJob() { end(); }
            } const endsJob{ended};
            {
                std::unique_lock<std::mutex> hold(jobs.lock);
                jobs.ended.wait(hold, [&jobs, turn] { return jobs.nextToSend == turn; });
            }
            try {
                SendLocalClientNotification(notification);
            } catch (...) {
                // A failed send is lost; nobody waits for its outcome.
                static LogRateLimit limit;
                GatherLogCurrentException(limit, "Unable to notify the local clients of a new site version.");
            }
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
