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

// Sends the notification on a detached thread of its own; returns at once.
// Notifications are sent one after another in the order of these calls, so
// the announcement of a newer version is never overtaken by an older one.
void StartNotificationJob(const LocalClientNotification& notification);

// Waits until every notification job started so far has ended. The gather
// service's stop calls it, since a job still sending while the process ends
// would reach the client register after its objects are gone.
void WaitForNotificationJobs();
