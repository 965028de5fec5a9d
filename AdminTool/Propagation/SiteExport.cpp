/*
 * Writes the content of one site into a directory and builds the version map of the files that
 * have a version of their own. ExportMIME runs the phases in order: actions, Patchels, other
 * objects, subscribed sites for the master action site, then certificates. The object phases
 * select from the provider's data what belongs to the site, check signatures and write mostly the
 * signed text as it stands. Failures are gathered in member sets and thrown after a phase's loops,
 * so later phases do not run and files already written stay in the directory.
 */
#include "AdminTool/Propagation/SiteExport.h"

#include <cstdio>

#include "Database/Objects/SiteNames.h"
#include "Database/Propagation/SubscriptionVerification.h"
#include "Database/Queries/Objects/SiteFiles.h"
#include "Database/Queries/Sites/AdminFields.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/SignedFields/SMIMEFields.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Signing/CertificateSetEncoding.h"
#include "Sharewell/Time/TimeText.h"
#include "Store/Property/RetrievedProperty.h"
#include "Windows/Certificates/CertificateFiles.h"

namespace {

// The limit is inclusive: 50 failures are still listed one by one, and 51 give the message with
// the count.
constexpr std::size_t kListedFailureLimit = 50;

// The text with its "%u" replaced by the number.
std::string Formatted(std::string text, unsigned long value) {
    // This is a plain text search and not printf formatting: the first "%u" is replaced, another
    // conversion such as "%lu" would stay in the message, and a text without "%u" comes back
    // unchanged.
    const std::size_t at = text.find("%u");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    return text;
}

// Builds either the counted text or the heading, made of first and second, followed by the entries
// in the set's order. With IDItem the set {7, 9} ends the message with "7; 9; " and a newline.
template <class Set, class Item>
std::string FailureMessage(const Set& failed, const char* counted, const char* first, const char* second, Item item) {
    if (failed.size() > kListedFailureLimit) return Formatted(counted, static_cast<unsigned long>(failed.size()));
    std::string message = std::string(first) + second;
    for (const auto& entry : failed) message += item(entry);
    return message + "\n";
}

std::string IDItem(std::uint32_t id) { return std::to_string(id) + "; "; }

// Folds the letters A to Z and compares other bytes exactly, so the result does not depend on the
// locale, and names that differ in the case of a non-ASCII letter count as different.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const char kUniversalProperties[] = "Universal Properties";

// "dd Mon yyyy hh:mm:ss" at offset +0000.
std::string EpochText(const ZonedTime& epoch) {
    // Going through the instant keeps the moment and changes the offset: 14:30:00 at +0200 is
    // written as 12:30:00.
    const ZonedTime utc = ZonedTime::FromInstant(Instant::FromZonedTime(epoch), 0);
    char text[32];
    std::snprintf(text, sizeof text, "%02d %s %04d %02d:%02d:%02d", utc.day, MonthName(utc.month),
                  static_cast<int>(utc.year), utc.hour, utc.minute, utc.second);
    return text;
}

}  // namespace

// The base class is initialised before failed_, so the message is built while the parameter still
// holds the IDs, and the set is moved afterwards. The other exceptions here rely on the same
// order.
InvalidActionsException::InvalidActionsException(ObjectIDSet failed)
    : ExceptionPL(FailureMessage(
          failed,
          "The signatures on %u actions and/or analyses could not be verified.\nYou must stop the actions/analyses "
          "and if necessary, restart them.\n\n",
          "The signatures on the following actions and/or analyses could not be verified.\n",
          "You must stop the actions/analyses and if necessary, restart them.\n\n", IDItem)),
      failed_(std::move(failed)) {}

InvalidPatchelsException::InvalidPatchelsException(ObjectIDSet failed)
    : ExceptionPL(FailureMessage(
          failed,
          "The signatures on %u custom Patchels/Tasks could not be verified.\nYou must delete or re-sign the "
          "invalidly signed Patchels/Tasks.\n\n",
          "The signatures on the following custom Patchels/Tasks could not be verified.\n",
          "You must delete or re-sign the invalidly signed Patchels/Tasks.\n\n", IDItem)),
      failed_(std::move(failed)) {}

InvalidAnalysisActivationsException::InvalidAnalysisActivationsException(ObjectIDSet failed)
    : ExceptionPL(
          FailureMessage(failed,
                         "The signatures on %u analysis activations could not be verified.\nYou must stop the analysis "
                         "activations and if necessary, restart them.\n\n",
                         "The signatures on the following analysis activations could not be verified.\n",
                         "You must stop the analysis activations and if necessary, restart them.\n\n", IDItem)),
      failed_(std::move(failed)) {}

// Entries are pairs of ID and name, so two names under one ID would be listed separately. The pair
// 7 and Uptime reads "7 (Uptime); ".
InvalidPropertiesException::InvalidPropertiesException(PropertyFailureSet failed)
    : ExceptionPL(FailureMessage(
          failed,
          "The signatures on %u retrieved properties could not be verified.\nYou must re-sign the retrieved "
          "properties before propagating.\n\n",
          "The signatures on the following retrieved properties could not be verified.\n",
          "You must re-sign the retrieved properties before propagating.\n\n",
          [](const std::pair<std::uint32_t, std::string>& entry) {
              return std::to_string(entry.first) + " (" + entry.second + "); ";
          })),
      failed_(std::move(failed)) {}

std::string FormatExportID(std::uint32_t id, bool longNames) {
    char text[32];
    // The top part is hexadecimal and the low part decimal. 0x05000012 has the top byte 5 and the
    // low bits 0x12, so it gives "05-18" under either setting, while 18 gives "18" or, with long
    // names, "00-18". The largest ID in the short form is 16777215.
    if (longNames || id > 0xFFFFFFu) {
        std::snprintf(text, sizeof text, "%02x-%u", id >> 24, id & 0xFFFFFFu);
    } else {
        std::snprintf(text, sizeof text, "%u", id);
    }
    return text;
}

// The masthead, connection, status updater and provider are held by reference and must outlive the
// exporter. The file name setting is read once here, so a change made to it later does not affect
// this export.
VNTMIMEExporter::VNTMIMEExporter(const MastheadItem& actionSiteMasthead, PropagationSite site,
                                 DatabaseConnection& connection, StatusUpdater& status, const ZonedTime& exportTime,
                                 const ZonedTime& actionSiteEpoch, FileLocation exportDirectory,
                                 const PropagationDataProvider& provider)
    : masthead_(actionSiteMasthead),
      exportTime_(exportTime),
      epoch_(actionSiteEpoch),
      site_(std::move(site)),
      directory_(std::move(exportDirectory)),
      connection_(connection),
      status_(status),
      provider_(provider),
      longNames_(Use701ActionSiteFileNames(connection)) {}

// The kind of site has to match before a name is compared, so content of an operator or custom
// site never passes for a site that is neither. Names are compared without case, custom sites by
// their decorated names.
bool VNTMIMEExporter::Belongs(const IssuingFields& fields) const {
    if (fields.IsOperatorSite() != site_.IsOperatorSite()) return false;
    if (site_.IsOperatorSite() && !EqualsIgnoringCase(fields.GetIssuer(), site_.GetOperatorName())) return false;
    if (fields.IsCustomSite() != site_.IsCustomSite()) return false;
    if (site_.IsCustomSite() && !EqualsIgnoringCase(fields.GetCustomSiteName().GetDecoratedName(),
                                                    site_.GetCustomSiteName().GetDecoratedName())) {
        return false;
    }
    return true;
}

void VNTMIMEExporter::WriteFile(const std::string& name, ConstData content, const FileVersionRecord* record) {
    const FileLocation file = FileLocation::FileLocationJoin(directory_, name.c_str());
    status_.SetStatus("Propagating " + file.GetSystemPath() + ".\r\n");
    WriteBytesToFile(content, file);
    // Without a record the file is written but gets no entry in the version map. A second write
    // under the same name would replace the earlier record.
    if (record != nullptr) versions_[name] = *record;
}

// An exception from the verification counts as a failed signature, so one malformed object ends up
// in the failure list and does not stop the loop before the others are checked.
bool VNTMIMEExporter::VerifiesForSite(const SMIMEFields& fields) const {
    try {
        return fields.Verify(masthead_, provider_.GetSiteCertificates(), false, GetNullLineReceiver());
    } catch (const std::exception&) {
        // OpenSSL keeps its errors in a queue for the thread. Left there, they could be taken for
        // the cause of a later, unrelated failure.
        ClearOpenSSLErrors();
        return false;
    }
}

void VNTMIMEExporter::ExportActions() {
    const auto exportOne = [this](const Action& action, const char* prefix, bool filterKinds) {
        // The filter applies to single actions: one of a group member kind gets no file of its
        // own. Groups are passed with the filter off.
        if (filterKinds && IsGroupMemberKind(action.GetKind())) return;
        if (site_.IsCustomSite()) return;
        // The state is judged at the export time given to the constructor and not at the current
        // clock, so a long export treats its actions alike.
        if (action.GetState(exportTime_) != ActionState::Open) return;
        if (!Belongs(action.GetSMIMEFields())) return;
        // This check comes after the selection, so an action that is not open or belongs to
        // another site cannot make this export fail.
        if (!action.IsSignatureVerified()) {
            failedActions_.insert(action.GetID());
            return;
        }
        const FileVersionRecord record = provider_.GetObjectVersionRecord(action.GetID());
        WriteFile(std::string(prefix) + FormatExportID(action.GetID(), longNames_) + ".pxf",
                  ConstData(action.GetSMIMEFields().GetSignedText()), &record);
    };
    // Key order, so the files and the failure list come out the same way
    // every time.
    const std::map<ActionID, const SingleAction*> actions = [this] {
        std::map<ActionID, const SingleAction*> ordered;
        for (const auto& [id, action] : provider_.GetActions()) ordered.emplace(id, &action);
        return ordered;
    }();
    for (const auto& [id, action] : actions) exportOne(*action, "Action ", true);
    std::map<ActionID, const MultipleActionGroup*> groups;
    for (const auto& [id, group] : provider_.GetActionGroups()) groups.emplace(id, &group);
    for (const auto& [id, group] : groups) exportOne(*group, "Multiple Action Group ", false);
    // Thrown after both loops, so one exception names the failed single actions and groups
    // together. The set is not cleared, and another ExportMIME call on this exporter would throw
    // again even if the actions had been repaired.
    if (!failedActions_.empty()) throw InvalidActionsException(failedActions_);
}

void VNTMIMEExporter::ExportPatchels() {
    // Ordered by ID for the same reason as the actions: a repeatable order of files. The map holds
    // pointers, so the Patchels are not copied.
    std::map<std::uint32_t, const VNTPatchel*> patchels;
    for (const auto& [id, patchel] : provider_.GetPatchels()) patchels.emplace(id, &patchel);
    for (const auto& [id, patchel] : patchels) {
        const bool group = patchel->GetKind() == PatchelKind::ComputerGroup;
        // A computer group is left out when both conditions hold: the flag bit 4 is clear and the
        // targeting method is not 5. Either the bit or the method is enough to keep it, and other
        // kinds are not subject to this test.
        if (group && (patchel->GetFlags() & 4) == 0 && patchel->GetTargetingFields().GetTargetingMethod() != 5) {
            continue;
        }
        if (!Belongs(patchel->GetSMIMEFields()) || (patchel->GetFlags() & 2) != 0) continue;
        if (!VerifiesForSite(patchel->GetSMIMEFields())) {
            failedPatchels_.insert(id);
            continue;
        }
        const FileVersionRecord record = provider_.GetObjectVersionRecord(id);
        WriteFile(std::string(group ? "Group " : "Patchel ") + FormatExportID(id, longNames_) + ".pxf",
                  ConstData(patchel->GetSMIMEFields().GetSignedText()), &record);
    }
    if (!failedPatchels_.empty()) throw InvalidPatchelsException(failedPatchels_);
}

// Handles client files, analyses and properties in a single pass over the site objects. Actions
// are excluded here because ExportActions writes them from their own provider collections.
void VNTMIMEExporter::ExportOtherObjects() {
    for (const auto& [key, object] : provider_.GetSiteObjects()) {
        if (object.IsPropertyOverrideQuestion() || object.ParentID == static_cast<std::int32_t>(kTrashObjectID) ||
            key.second || object.ContentType == kContentTypeAction ||
            object.ContentType == kContentTypeMultipleActionGroup) {
            continue;
        }
        if (object.ContentType == kContentTypeFile && object.ID != 0) {
            if (!site_.IsMasterActionSite()) continue;
            // File objects go out by name, not by signature: a new client file has to be added to
            // this list before it is propagated.
            if (!EqualsIgnoringCase(object.Name, "Relays.dat") && !EqualsIgnoringCase(object.Name, "_clientui.ico")) {
                continue;
            }
            const FileLocation file = FileLocation::FileLocationJoin(directory_, object.Name.c_str());
            status_.SetStatus("Propagating " + file.GetSystemPath() + ".\r\n");
            // The blob goes from the database straight to the file and not through WriteFile, so
            // the status text and the version record are set here by hand. The record's key is the
            // name as stored, with its case.
            WriteBlobFieldToFile(connection_, object, file);
            versions_[object.Name] = provider_.GetObjectVersionRecord(object.ID);
        } else if (object.ContentType == kContentTypeQuestionSet && object.ID != 0) {
            ExportAnalysis(object);
        } else if (object.ContentType == kContentTypeQuestion) {
            const SMIMEFields fields(object);
            if (!Belongs(fields)) continue;
            if (!VerifiesForSite(fields)) {
                failedProperties_.emplace(object.ID, object.Name);
                continue;
            }
            const FileVersionRecord record = provider_.GetObjectVersionRecord(object.ID);
            WriteFile("Question " + FormatExportID(object.ID, longNames_) + ".pxf", ConstData(fields.GetSignedText()),
                      &record);
        }
    }
    // Both kinds of failure were collected in the pass above, but one exception can be thrown.
    // When both sets hold entries, the properties are reported and the analyses come up once those
    // are settled.
    if (!failedProperties_.empty()) throw InvalidPropertiesException(failedProperties_);
    if (!failedAnalyses_.empty()) throw InvalidAnalysisActivationsException(failedAnalyses_);
}

void VNTMIMEExporter::ExportAnalysis(const DatabaseObject& object) {
    const SMIMEFields fields(object);
    if (!Belongs(fields)) return;
    // The name is tested before the signature because this analysis is written as generated text,
    // and its own signed text is not used.
    if (object.Name == kUniversalProperties) {
        ExportUniversalProperties(object);
        return;
    }
    if (!VerifiesForSite(fields)) {
        failedAnalyses_.insert(object.ID);
        return;
    }
    const FileVersionRecord record = provider_.GetObjectVersionRecord(object.ID);
    WriteFile("Analysis " + FormatExportID(object.ID, longNames_) + ".pxf", ConstData(fields.GetSignedText()), &record);
}

// Generates a multipart text with one reference part for each property that passes the filter. For
// the analysis ID 12 the boundary is "QSD12": parts open with "--QSD12" and the text ends with
// "--QSD12--".
void VNTMIMEExporter::ExportUniversalProperties(const DatabaseObject& analysis) {
    const std::string boundary = "QSD" + std::to_string(analysis.ID);
    std::string text = "MIME-Version: 1.0\nContent-Type: multipart/related; boundary=\"" + boundary +
                       "\"; type=\"application/x-vantrel-zazadivi-analysis\"\nSubject: " + analysis.Name +
                       "\nX-Patchel-ID: " + std::to_string(analysis.ID) + "\n\n";
    FileVersionRecord record = provider_.GetObjectVersionRecord(analysis.ID);
    // The versions stay those of the analysis object, but its time is dropped. The loop raises the
    // time to the latest creation time among the listed properties; with none listed it stays at
    // the default instant.
    record.time = Instant();
    for (const auto& [key, object] : provider_.GetSiteObjects()) {
        if (key.second || object.ContentType != kContentTypeQuestion || object.IsPropertyOverrideQuestion() ||
            object.ParentID == static_cast<std::int32_t>(kTrashObjectID)) {
            continue;
        }
        const RetrievedProperty property(object);
        if (property.IsAnalysisOnly()) continue;
        text += "--" + boundary + "\nContent-Type: application/x-vantrel-zazadivi-property-reference\nSite-Context: " +
                masthead_.GetGatherURL() + "\nPatchel-Context: " + std::to_string(object.ID) +
                "\nX-Property-ID: 1\nX-Result-ID: " + std::to_string(object.ID) + "\n\n";
        record.time = std::max(record.time, Instant::FromZonedTime(object.CreationTime));
    }
    text += "--" + boundary + "--";
    WriteFile("Universal Properties.pxf", ConstData(text), &record);
}

void VNTMIMEExporter::ExportSubscribedSites() {
    SiteRecordMap sites;
    GetSites(connection_, sites, false);
    const AutoX509Stack& actionSiteCertificates = *GetSupportingCertificates(provider_.GetSiteCertificates(), site_);
    for (const auto& [id, record] : sites) {
        const bool actionSite = record.UndecoratedName == kActionSiteName;
        const std::string safeName = SiteFileName(record.UndecoratedName);
        const std::string mastheadName = actionSite ? std::string("ActionSite.apxm") : safeName + ".epxm";
        FileVersionRecord version;
        // The files of a site record have no object version to take, so the version of the new
        // site serves as both first and current version, with the record's modification time.
        version.firstVersion = provider_.GetNewSiteVersion();
        version.currentVersion = provider_.GetNewSiteVersion();
        version.time = record.ModificationTime;
        WriteFile(mastheadName, ConstData(record.Masthead), &version);
        MastheadItem siteMasthead;
        // The masthead is read back from the file just written, so the write must come first. The
        // subscription actions below are verified against this loaded masthead.
        siteMasthead.Load(FileLocation::FileLocationJoin(directory_, mastheadName.c_str()),
                          actionSite ? ActionSiteMastheadItem::kActionSiteOptions : MastheadKindAll);
        const struct {
            const std::string& text;
            const char* prefix;
        } actions[] = {{record.SubscribeSMIME, "Subscription for "}, {record.UnsubscribeSMIME, "Unsubscription for "}};
        for (const auto& action : actions) {
            if (action.text.empty()) continue;
            // Verification precedes the write: an exception from it ends the export before this
            // action's file exists. An empty text means there is no such action, and it is skipped
            // above.
            VerifySubscriptionAction(ConstData(action.text), siteMasthead, masthead_, actionSiteCertificates);
            WriteFile(SiteFileName(action.prefix + record.UndecoratedName + ".pxf"), ConstData(action.text), &version);
        }
    }
    WriteFile("ActionSiteEpoch.txt", ConstData(EpochText(epoch_)), nullptr);
}

// Writes the site's supporting certificates twice: each as text in a file named by its SHA-1 hash,
// and all of them as one set in CertStore.dat. None of these files gets a version record.
void VNTMIMEExporter::ExportCertificates() {
    const AutoX509Stack& certificates = *GetSupportingCertificates(provider_.GetSiteCertificates(), site_);
    for (std::size_t i = 0; i < certificates.Size(); ++i) {
        X509* certificate = certificates.At(i);
        WriteFile(GetCertificateSHA1Hash(certificate).ToHex() + "_crt.dat", ConstData(X509ToText(certificate)),
                  nullptr);
    }
    WriteFile("CertStore.dat", ConstData(WriteX509Stack(certificates.Get())), nullptr);
}

// The order decides which failure is reported first: with both actions and Patchels failing, the
// caller sees the actions alone. The version map is complete only when this returns without an
// exception.
void VNTMIMEExporter::ExportMIME() {
    PerformanceScope scope("VNTMIMEExporter::ExportMIME");
    ExportActions();
    ExportPatchels();
    ExportOtherObjects();
    if (site_.IsMasterActionSite()) ExportSubscribedSites();
    ExportCertificates();
}
