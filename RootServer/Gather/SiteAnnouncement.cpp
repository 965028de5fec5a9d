#include "RootServer/Gather/SiteAnnouncement.h"

#include <condition_variable>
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

// The places handed out whose jobs have not ended, and whose turn it is to
// send. Jobs send in the order of their places: the client register keeps
// only the latest announcement of a site, so an older version's job sending
// after a newer one would tell the agents of the older version. Never
// destroyed, so a job that ends while the process exits still finds it.
struct NotificationJobs {
    std::mutex lock;
    std::condition_variable ended;
    std::uint64_t handedOut = 0;   // places handed out
    std::uint64_t nextToSend = 0;  // the place that may send now; every earlier one has ended
    std::set<std::uint64_t> done;  // places that ended before their turn (given up, or no thread)

    // Under the lock: the place's job has ended, or the place was given up;
    // the turn passes on past every later place that ended already.
    void End(std::uint64_t place) {
        if (nextToSend == place) {
            ++nextToSend;
            while (done.erase(nextToSend) != 0) ++nextToSend;
        } else {
            done.insert(place);
        }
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

NotificationTurn::NotificationTurn() {
    NotificationJobs& jobs = Jobs();
    const std::lock_guard<std::mutex> hold(jobs.lock);
    place_ = jobs.handedOut++;
}

NotificationTurn::~NotificationTurn() {
    if (!held_) return;
    NotificationJobs& jobs = Jobs();
    const std::lock_guard<std::mutex> hold(jobs.lock);
    jobs.End(place_);
}

NotificationTurn::NotificationTurn(NotificationTurn&& other) noexcept : place_(other.place_), held_(other.held_) {
    other.held_ = false;
}

void StartNotificationJob(const LocalClientNotification& notification, NotificationTurn turn) {
    NotificationJobs& jobs = Jobs();
    const std::uint64_t place = turn.place_;
    const auto end = [&jobs, place] {
        const std::lock_guard<std::mutex> hold(jobs.lock);
        jobs.End(place);
    };
    // A thread that cannot start leaves the place with `turn`, which gives it up.
    StartDetachedThread([notification, end, place, &jobs] {
        // The job ends, and passes its turn on, however its body leaves.
        struct EndsJob {
            const decltype(end)& endJob;
            ~EndsJob() { endJob(); }
        } const endsJob{end};
        {
            std::unique_lock<std::mutex> hold(jobs.lock);
            jobs.ended.wait(hold, [&jobs, place] { return jobs.nextToSend == place; });
        }
        try {
            SendLocalClientNotification(notification);
        } catch (...) {
            // A failed send is lost; nobody waits for its outcome.
            static LogRateLimit limit;
            GatherLogCurrentException(limit, "Unable to notify the local clients of a new site version.");
        }
    });
    turn.held_ = false;  // the job ends the place now
}

void StartNotificationJob(const LocalClientNotification& notification) {
    StartNotificationJob(notification, NotificationTurn());
}

void WaitForNotificationJobs() {
    NotificationJobs& jobs = Jobs();
    std::unique_lock<std::mutex> hold(jobs.lock);
    jobs.ended.wait(hold, [&jobs] { return jobs.nextToSend == jobs.handedOut; });
}
