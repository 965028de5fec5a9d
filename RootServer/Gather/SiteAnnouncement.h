#pragma once
// Telling agents of a new committed site version at once, instead of at
// their next gather: a distributed-server site is announced with
// "GatherHASite", the master action site ("actionsite" exactly) with
// "GatherAction", any other site with "GatherHash". The notification goes out
// on a thread of its own through the client register (to every agent, child
// relay and root server), so nothing waits for it and a failed send is lost.

#include <cstdint>
#include <string>

#include "RootServer/ClientRegister/LocalNotifications.h"
#include "Sharewell/Trust/ManyVersion.h"

// The notification that announces the version of the site at the URL.
LocalClientNotification MakeSiteAnnouncement(const std::string& siteURL, std::uint32_t committedVersion,
                                             const ManyVersion& committedManyVersion);

// A notification job's place in the order jobs send in. Taken where the
// announcement is made (under the gather state's lock, so the places follow
// the versions), while its job may start later (once the state file names
// the version): a job waits for every job of an earlier place to end, so
// the announcement of a newer version is never overtaken by an older one
// whose thread happened to start later. A place that no job was started
// with is given up when it goes, and the places after it go on.
class NotificationTurn {
public:
    NotificationTurn();  // the next place
    ~NotificationTurn();
    NotificationTurn(NotificationTurn&& other) noexcept;
    NotificationTurn(const NotificationTurn&) = delete;
    NotificationTurn& operator=(const NotificationTurn&) = delete;
    NotificationTurn& operator=(NotificationTurn&&) = delete;

private:
    friend void StartNotificationJob(const LocalClientNotification& notification, NotificationTurn turn);
    std::uint64_t place_ = 0;
    bool held_ = true;  // false once a job took the place, or moved from
};

// Sends the notification on a detached thread of its own, after the jobs of
// every earlier place have ended; returns at once.
void StartNotificationJob(const LocalClientNotification& notification, NotificationTurn turn);
// The same with the next place.
void StartNotificationJob(const LocalClientNotification& notification);

// Waits until every place handed out so far has ended: its job has ended,
// or it was given up. The gather service's stop calls it, since a job still
// sending while the process ends would reach the client register after its
// objects are gone.
void WaitForNotificationJobs();
