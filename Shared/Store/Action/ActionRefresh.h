#pragma once
// The action store's refresh: the task reads the actions changed after the
// store's sequence number, checks their signatures and reads the deleted
// action IDs on the worker; the completion merges them on the session's
// background thread.

#include <cstdint>
#include <memory>

#include "Database/Propagation/CertificateStoreCollection.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Store/Action/ActionStore.h"
#include "Store/Task/Tasks.h"

class DatabaseConnection;

// The changed actions and groups into the two maps (emptied first), the
// action site's masthead and the supporting certificates read, and the
// signatures of the open actions that are not group members checked. Returns
// the new sequence number.
// Records given in `recheckSingles` and `recheckGroups` (read from the cache
// file) are checked as well, unless the database changed them.
std::uint64_t GetActionMapsAndCertificateStoreCollection(SingleActionMap& singles, MultipleActionGroupMap& groups,
                                                         CertificateStoreCollection& certificates,
                                                         DatabaseConnection& connection, std::uint64_t sequence,
                                                         const ZonedTime& referenceTime,
                                                         const SingleActionMap& recheckSingles = {},
                                                         const MultipleActionGroupMap& recheckGroups = {});

// Sets the SignatureVerified flag of every open action that is not a group
// member: true when its signature verifies, false when no authorized
// signature is found or the signature does not verify at all; any other
// failure propagates.
void VerifyActionSignatures(const CertificateStoreCollection& certificates, const ZonedTime& referenceTime,
                            SingleActionMap& singles, MultipleActionGroupMap& groups, const MastheadItem& masthead);

namespace ActionRefresh {

class Task : public DatabaseBackgroundTask {
public:
    Task(DatabaseConnection& connection, ActionStore& store, std::uint64_t sequence, const ZonedTime& referenceTime,
         SingleActionMap recheckSingles = {}, MultipleActionGroupMap recheckGroups = {})
        : DatabaseBackgroundTask(connection),
          store_(store),
          sequence_(sequence),
          referenceTime_(referenceTime),
          recheckSingles_(std::move(recheckSingles)),
          recheckGroups_(std::move(recheckGroups)) {}

    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    ActionStore& store_;
    std::uint64_t sequence_;
    ZonedTime referenceTime_;
    SingleActionMap recheckSingles_;
    MultipleActionGroupMap recheckGroups_;
};

class Complete : public ForegroundTask {
public:
    Complete(ActionIDSet deleted, SingleActionMap singles, MultipleActionGroupMap groups, std::uint64_t sequence,
             ActionStore& store, CertificateStoreCollection certificates)
        : deleted_(std::move(deleted)),
          singles_(std::move(singles)),
          groups_(std::move(groups)),
          sequence_(sequence),
          store_(store),
          certificates_(std::move(certificates)) {}

    void Run() override;
    bool ChangedStores() const override { return changed_; }

private:
    bool changed_ = true;
    ActionIDSet deleted_;
    SingleActionMap singles_;
    MultipleActionGroupMap groups_;
    std::uint64_t sequence_;
    ActionStore& store_;
    CertificateStoreCollection certificates_;
};

}  // namespace ActionRefresh
