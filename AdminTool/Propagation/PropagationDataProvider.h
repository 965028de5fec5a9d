#pragma once
// One consistent picture of the action site for a propagation run: every
// local object, the Patchels, actions and multiple-action groups built from
// them (the actions' signatures checked), the certificates that may sign
// each site's content, the version in which each object first appeared and
// a fresh version number for the new site version. The database provider
// reads it all in one load under the action site's shared lock.

#include <cstdint>
#include <map>
#include <unordered_map>

#include "AdminTool/PropagationClient/FileVersionRecords.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/DatabaseObject.h"
#include "Database/Propagation/CertificateStoreCollection.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/ManyVersion.h"
#include "Store/Action/ActionStore.h"
#include "Store/Patchel/VNTPatchel.h"

using PatchelTable = std::unordered_map<std::uint32_t, VNTPatchel>;

class PropagationDataProvider {
public:
    PropagationDataProvider() = default;
    PropagationDataProvider(const PropagationDataProvider&) = delete;
    PropagationDataProvider& operator=(const PropagationDataProvider&) = delete;
    virtual ~PropagationDataProvider();

    virtual void Load() = 0;
    virtual const DatabaseObjectMap& GetSiteObjects() const = 0;
    virtual const PatchelTable& GetPatchels() const = 0;
    virtual const SingleActionMap& GetActions() const = 0;
    virtual const MultipleActionGroupMap& GetActionGroups() const = 0;
    virtual const CertificateStoreCollection& GetSiteCertificates() const = 0;

    // The object's first version, current version and time: from the action
    // table, else the group table, else the object map (non-Patchel first),
    // else the zero time and an all-zero current version.
    virtual FileVersionRecord GetObjectVersionRecord(std::uint32_t id) const;
    // The zero version when the object has none.
    ManyVersion GetFirstVersion(std::uint32_t id) const;
    const ManyVersion& GetNewSiteVersion() const { return newSiteVersion_; }

protected:
    std::map<std::uint32_t, ManyVersion> firstVersions_;
    ManyVersion newSiteVersion_;
};

class DatabaseConnectionPropagationDataProvider : public PropagationDataProvider {
public:
    DatabaseConnectionPropagationDataProvider(DatabaseConnection& connection, const ZonedTime& propagationTime);

    // Under the shared lock of "ActionSite", in one transaction: the local
    // objects and actions, the Patchels built from them, the actions and
    // groups with their signatures checked and the supporting certificates,
    // the first versions, and a new version number.
    void Load() override;
    const DatabaseObjectMap& GetSiteObjects() const override { return objects_; }
    const PatchelTable& GetPatchels() const override { return patchels_; }
    const SingleActionMap& GetActions() const override { return actions_; }
    const MultipleActionGroupMap& GetActionGroups() const override { return groups_; }
    const CertificateStoreCollection& GetSiteCertificates() const override { return certificates_; }

private:
    DatabaseConnection& connection_;
    ZonedTime time_;
    DatabaseObjectMap objects_;
    PatchelTable patchels_;
    SingleActionMap actions_;
    MultipleActionGroupMap groups_;
    CertificateStoreCollection certificates_;
};
