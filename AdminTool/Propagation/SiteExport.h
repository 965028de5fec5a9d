#pragma once
// The export of one site version into an empty directory: a signed MIME file
// per action, multiple-action group, Patchel, computer group, retrieved
// property and analysis that belongs to the site; for the master action site
// also its client files, the masthead and subscription actions of every
// subscribed site and the epoch file; and the certificates that sign the
// site's content. No object whose signature fails is exported: each kind's
// failures are collected and thrown as one exception that lists them. Every
// file written gets a version record for the site file list.

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "AdminTool/Propagation/PropagationDataProvider.h"
#include "AdminTool/PropagationClient/FileVersionRecords.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Database/Propagation/PropagationSite.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/MastheadItem.h"

using ObjectIDSet = std::set<std::uint32_t>;
using PropertyFailureSet = std::set<std::pair<std::uint32_t, std::string>>;

class InvalidActionsException : public ExceptionPL {
public:
    explicit InvalidActionsException(ObjectIDSet failed);
    const ObjectIDSet& GetFailed() const { return failed_; }

private:
    ObjectIDSet failed_;
};

class InvalidPatchelsException : public ExceptionPL {
public:
    explicit InvalidPatchelsException(ObjectIDSet failed);
    const ObjectIDSet& GetFailed() const { return failed_; }

private:
    ObjectIDSet failed_;
};

class InvalidAnalysisActivationsException : public ExceptionPL {
public:
    explicit InvalidAnalysisActivationsException(ObjectIDSet failed);
    const ObjectIDSet& GetFailed() const { return failed_; }

private:
    ObjectIDSet failed_;
};

class InvalidPropertiesException : public ExceptionPL {
public:
    explicit InvalidPropertiesException(PropertyFailureSet failed);
    const PropertyFailureSet& GetFailed() const { return failed_; }

private:
    PropertyFailureSet failed_;
};

// The text that names an object ID in file names: "%02x-%u" of the top 8
// and low 24 bits with long names or an ID above 24 bits, else "%u".
std::string FormatExportID(std::uint32_t id, bool longNames);

class VNTMIMEExporter {
public:
    VNTMIMEExporter(const MastheadItem& actionSiteMasthead, PropagationSite site, DatabaseConnection& connection,
                    StatusUpdater& status, const ZonedTime& exportTime, const ZonedTime& actionSiteEpoch,
                    FileLocation exportDirectory, const PropagationDataProvider& provider);

    // Writes the whole site; throws the four exceptions above and what the
    // database, the file system and the trust code raise.
    void ExportMIME();

    const FileVersionMap& GetVersionMap() const { return versions_; }
    const ZonedTime& GetEpoch() const { return epoch_; }

private:
    bool Belongs(const IssuingFields& fields) const;
    void WriteFile(const std::string& name, ConstData content, const FileVersionRecord* record);
    bool VerifiesForSite(const SMIMEFields& fields) const;
    void ExportActions();
    void ExportPatchels();
    void ExportOtherObjects();
    void ExportAnalysis(const DatabaseObject& object);
    void ExportUniversalProperties(const DatabaseObject& analysis);
    void ExportSubscribedSites();
    void ExportCertificates();

    const MastheadItem& masthead_;
    ZonedTime exportTime_;
    ZonedTime epoch_;
    ObjectIDSet failedActions_;
    ObjectIDSet failedPatchels_;
    ObjectIDSet failedAnalyses_;
    PropertyFailureSet failedProperties_;
    PropagationSite site_;
    FileLocation directory_;
    DatabaseConnection& connection_;
    StatusUpdater& status_;
    FileVersionMap versions_;
    const PropagationDataProvider& provider_;
    bool longNames_;
};
