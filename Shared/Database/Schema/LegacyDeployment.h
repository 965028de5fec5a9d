#pragma once
// A small deployment in the tables of the old schema version 1.58, written
// into an empty database for the upgrade's tests and for the tests that
// upgrade one as an administrator does (vntlegacydeployment): its operators
// and their approval roles, sites with signed mastheads, the action site's
// objects in the old object tables (a Patchel, actions, an analysis,
// properties and the certificate stores), computers with their Patchel,
// action and property results, statistics, comments, visibility, unmanaged
// assets, a preset and a custom site.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

// The action site's gather URL in the deployment.
inline constexpr const char kLegacyActionSiteURL[] = "http://server:52311/cgi-bin/vngather.exe/actionsite";

// Inserts an action-site object of the old object tables (PROPERTIES,
// VERSIONS, TEXTFIELDS, BLOBFIELDS), its version the latest, with text
// fields and blob fields.
void WriteOldActionSiteObject(DatabaseConnection& connection, std::int32_t id, bool isPatchel, std::uint32_t version,
                              std::int32_t parent, int contentType, const std::string& name,
                              const std::map<std::string, std::string>& fields = {},
                              const std::map<std::string, std::string>& blobs = {});

class LegacyDeployment158 {
public:
    // The mastheads are signed by the site certificate of `pki`, whose root
    // anchors them.
    explicit LegacyDeployment158(CommandLinePKI& pki) : pki_(pki) {}

    // Writes the deployment into the connection's empty database (citext
    // installed). `login` is the role the connection works as, which the old
    // approval scheme made a member of one of its roles; `asAdministrator`
    // runs a statement as the database server's superuser.
    void Write(DatabaseConnection& connection, const std::string& login,
               const std::function<void(const std::string&)>& asAdministrator);

    // Made by the first Write; a later Write writes the same ones.
    const std::string& ActionSiteMasthead() const { return actionSiteMasthead_; }
    const std::string& UpdatesMasthead() const { return updatesMasthead_; }
    const std::string& GoneMasthead() const { return goneMasthead_; }
    const CommandLinePKI::Identity& Bob() const { return bob_; }
    const CommandLinePKI::Identity& Jane() const { return jane_; }

private:
    CommandLinePKI& pki_;
    CommandLinePKI::Identity bob_;
    CommandLinePKI::Identity jane_;
    std::string actionSiteMasthead_;
    std::string updatesMasthead_;
    std::string goneMasthead_;
};
