/*
 * Keeps one in-memory record per operator by joining user rows with masthead entries, and creates,
 * edits and repairs operators on that basis. LoadUsers is the foundation: it rebuilds users_,
 * masthead_ and highestSerialNumber_ together, and the other methods work on what it leaves.
 * CreateUser and EditUser turn the records into a list with OperatorListFromUserRecords and pass
 * it to PublishOperatorList, which reissues the stored masthead around that list. Failures leave
 * as exceptions and nothing here undoes earlier steps, so the order of steps decides what a failed
 * operation leaves behind.
 */
#include "AdminTool/UserManagement/VNTUserManager.h"

#include <openssl/pkcs7.h>

#include <cstdio>

#include "AdminTool/ActionCreators/ActionSiteSetup.h"
#include "AdminTool/Propagation/ActionSiteEntryPoints.h"
#include "AdminTool/UserManagement/OperatorSigning.h"
#include "Database/Queries/Computers/ComputerQueries.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Windows/Certificates/CertificateFiles.h"
#include "Windows/Certificates/OperatorCertificates.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

namespace {

// Inclusive: a name of 32 characters passes and one of 33 is refused. ValidateNewUser and
// MakeUniqueUserName share it, and their message texts spell the number out, so change them
// together.
constexpr std::size_t kNameLimit = 32;
constexpr char kDeletedMarker[] = "-deleted";

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return EqualsIgnoringCase(ConstData(a), ConstData(b));
}

// Matches the marker anywhere in the name, with case: "bob-deleted-2" counts as removed,
// "bob-Deleted" does not.
bool IsRemovedName(const std::string& name) { return name.find(kDeletedMarker) != std::string::npos; }

// Fills only what a masthead entry can tell. inDatabase stays false and unmanagedAssetPrivilege
// keeps its default until the caller sets them from a row.
UserRecord RecordOfEntry(const std::string& name, const MastheadOperator& entry) {
    UserRecord record;
    record.name = name;
    record.isMaster = entry.GetType() == "Administrator";
    record.canCreateCustomContent = entry.CanCreateCustomContent();
    record.emailAddress = entry.GetCommonName();
    record.inMasthead = true;
    record.hasUniquePublisherName = entry.IsUnique();
    record.isDatabaseIdentified = entry.IsDatabaseIdentified();
    record.serialNumber = entry.GetSequenceNumber();
    return record;
}

void StoreMaxSerialNumber(DatabaseConnection& connection, std::uint32_t value) {
    SetAdminField(connection, "MaxMastheadSerialNumber", std::to_string(value));
}

// The site key with its password, checked against the site certificate.
AutoEVPKey ReadSiteKey(const FileLocation& location, const std::string& password, X509* siteCertificate) {
    AutoEVPKey key = ReadPrivateKeyFile(location, ConstData(password));
    // A key that opens but belongs to another certificate must stop here, or operator certificates
    // would be issued that do not verify against the site certificate.
    CheckCertificateMatchesKey(siteCertificate, key.Get());
    return key;
}

}  // namespace

// Explicit ranges keep the result independent of the locale and reject every byte above 127. "a.b"
// gives '.'; an empty name gives none, so callers test for emptiness themselves.
std::optional<char> FindInvalidUserNameCharacter(const std::string& name) {
    for (const char c : name) {
        const bool allowed =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return c;
    }
    return std::nullopt;
}

VNTUserManager::VNTUserManager(DatabaseConnection& connection, FileLocation siteKeyLocation)
    : connection_(connection), siteKeyLocation_(std::move(siteKeyLocation)) {
    // The site certificate is read once, after the records, and LoadUsers does not refresh it. A
    // missing "SiteCertificate" field is not caught, so construction fails, whereas a missing
    // masthead is tolerated.
    LoadUsers();
    const TemporaryFile certificate;
    SaveAdminFieldToFile(connection_, "SiteCertificate", certificate.GetLocation());
    siteCertificate_ = ReadX509File(certificate.GetLocation());
}

void VNTUserManager::LoadMastheadFromDatabase() {
    const TemporaryFile file;
    try {
        SaveAdminFieldToFile(connection_, "Masthead", file.GetLocation());
    } catch (const NoSuchAdminFieldException&) {
        // With no masthead stored, masthead_ stays as it was, which on the first load means empty;
        // the records then come from the user table alone.
        return;
    }
    masthead_.Load(file.GetLocation());
}

void VNTUserManager::LoadUsers() {
    LoadMastheadFromDatabase();
    users_.clear();
    highestSerialNumber_ = 0;
    const MastheadOperatorList& operators = masthead_.GetOperatorList();
    std::vector<UserInfo> rows;
    FetchUserInfos(connection_.GetODBCHandle(), rows, false);
    for (const UserInfo& row : rows) {
        if (IsRemovedName(row.GetUserName())) continue;
        // A name without an entry yields one whose database name is empty, which is what the next
        // test relies on.
        const MastheadOperator& entry = operators.FindByDatabaseName(ConstData(row.GetUserName()));
        UserRecord record;
        if (!entry.GetDatabaseName().empty()) {
            record = RecordOfEntry(row.GetUserName(), entry);
            highestSerialNumber_ = std::max(highestSerialNumber_, record.serialNumber);
        } else {
            // A row without a masthead entry takes its role from the table and keeps serial number
            // 0 and inMasthead false.
            record.name = row.GetUserName();
            record.isMaster = row.IsMaster();
            record.hasUniquePublisherName = true;
        }
        record.inDatabase = true;
        record.unmanagedAssetPrivilege = row.GetUnmanagedAssetPrivilege();
        users_[record.name] = record;
    }
    // Second half of the join: entries that have no row. Those already joined above are skipped so
    // that their inDatabase flag and privilege are not overwritten.
    for (const MastheadOperator& entry : operators.GetOperators()) {
        const std::string& name = entry.GetDatabaseName();
        if (users_.count(name) != 0 || IsRemovedName(name)) continue;
        users_[name] = RecordOfEntry(name, entry);
        highestSerialNumber_ = std::max(highestSerialNumber_, entry.GetSequenceNumber());
    }
    std::uint32_t stored = 0;
    try {
        stored = ParseUInt32Numeral(ConstData(GetAdminField(connection_, "MaxMastheadSerialNumber")));
    } catch (const NoSuchAdminFieldException&) {}
    // The larger of the stored number and the highest one in use wins. With 12 stored and 9 the
    // highest in the masthead, counting goes on from 12, so the number of a removed operator is
    // not given out again. A missing field counts as 0.
    if (stored < highestSerialNumber_) {
        StoreMaxSerialNumber(connection_, highestSerialNumber_);
    } else {
        highestSerialNumber_ = stored;
    }
}

// The map is keyed by exact name, so a match without case needs a scan; among names differing only
// in case the first in map order is returned. The pointer refers into users_ and dies with the
// next LoadUsers, which clears the map.
const UserRecord* VNTUserManager::FindUserIgnoringCase(const std::string& name) const {
    for (const auto& [key, record] : users_) {
        if (SameNameIgnoringCase(key, name)) return &record;
    }
    return nullptr;
}

void VNTUserManager::ValidateNewUser(const std::string& name, const std::string& password, bool isMaster) {
    if (name.empty()) throw ExceptionPL("Username cannot be empty.");
    if (name.size() > kNameLimit) throw ExceptionPL("Username cannot be longer than 32 characters.");
    if (SameNameIgnoringCase(name, "System")) throw ExceptionPL("Username 'System' is reserved.");
    if (FindInvalidUserNameCharacter(name)) throw ExceptionPL("Username contains invalid characters.");
    if (password.find('\t') != std::string::npos) throw ExceptionPL("User password cannot contain tabs.");
    bool wasMaster = false;
    // A name the database still knows must keep its role: a former master can be created again as
    // a master, but not as a non-master.
    if (GetOperatorIsMaster(connection_, name, wasMaster) && wasMaster != isMaster) {
        throw ExceptionPL(wasMaster ? "A user with the same name was once a master operator.  You cannot create a "
                                      "non-master operator with this name."
                                    : "A user with the same name was once a non-master operator.  You cannot "
                                      "create a master operator with this name.");
    }
}

// Counts on from the value LoadUsers settled, so the records must be loaded first. The number is
// stored before it is returned; if the creation fails later, that number is simply left unused.
std::uint32_t VNTUserManager::NextSerialNumber() {
    ++highestSerialNumber_;
    StoreMaxSerialNumber(connection_, highestSerialNumber_);
    return highestSerialNumber_;
}

void VNTUserManager::CreateUser(const std::string& name, const std::string& emailAddress, const std::string& password,
                                std::uint32_t keyLength, const FileLocation& privateKeyOutput,
                                const FileLocation& certificateOutput, bool isMaster, bool canCreateCustomContent,
                                std::int32_t unmanagedAssetPrivilege, const std::string& siteKeyPassword,
                                const std::function<void()>& keysWritten) {
    LoadUsers();
    ValidateNewUser(name, password, isMaster);
    // Opened before the serial number is taken and the files are written, so a site key that fails
    // here costs neither.
    const AutoEVPKey siteKey = ReadSiteKey(siteKeyLocation_, siteKeyPassword, siteCertificate_.Get());
    const AutoEVPKey key = CreatePrivateKey(static_cast<int>(keyLength));
    const std::uint32_t serial = NextSerialNumber();
    const AutoX509 certificate =
        CreateOperatorCertificate(ConstData(name), ConstData(emailAddress), isMaster, static_cast<std::int32_t>(serial),
                                  key.Get(), siteCertificate_.Get(), siteKey.Get());
    WriteX509File(certificate.Get(), certificateOutput);
    WritePrivateKeyFile(key.Get(), privateKeyOutput, ConstData(password));
    // The operator is stored only once its key is where it is kept: an
    // operator without its key could never sign.
    if (keysWritten) keysWritten();

    UserRecord record;
    record.name = name;
    record.isMaster = isMaster;
    record.canCreateCustomContent = canCreateCustomContent;
    record.emailAddress = emailAddress;
    record.inMasthead = record.inDatabase = record.hasUniquePublisherName = record.isDatabaseIdentified = true;
    record.serialNumber = serial;
    record.unmanagedAssetPrivilege = unmanagedAssetPrivilege;

    // Any login left under this name goes first, so that CreateOperator can make it anew with the
    // given password.
    DropSQLLogin(connection_, name);
    const SiteSigningCredentials site(connection_, siteKeyLocation_, siteKeyPassword);
    CreateOperator(connection_, name, password, isMaster, unmanagedAssetPrivilege, site.GetCertificate(),
                   site.RecordSigner(), certificate.Get());

    // The list is published from a copy, and users_ takes the record only once that has succeeded.
    // If publishing throws, the row already exists; the next LoadUsers shows it with inMasthead
    // false, and EditUser can then add it to the masthead.
    UserRecordMap copy = users_;
    copy[name] = record;
    PublishOperatorList(connection_, siteKeyLocation_, siteKeyPassword, OperatorListFromUserRecords(copy));
    users_[name] = record;
}

void VNTUserManager::EditUser(const std::string& name, const std::string& emailAddress, bool canCreateCustomContent,
                              std::int32_t unmanagedAssetPrivilege, const std::string& siteKeyPassword) {
    LoadUsers();
    const auto found = users_.find(name);
    if (found == users_.end()) throw ExceptionPL("Unable to edit user privileges because user does not exist.");
    // A reference into users_, so the edits below are already part of the list built from users_.
    // Nothing may reload the records before the last use of it.
    UserRecord& record = found->second;
    record.canCreateCustomContent = canCreateCustomContent;
    record.emailAddress = emailAddress;
    // An operator known only from its row joins the masthead here and needs a fresh serial number,
    // stored before the list that uses it is published.
    if (!record.inMasthead) {
        record.serialNumber = ++highestSerialNumber_;
        record.inMasthead = true;
        StoreMaxSerialNumber(connection_, highestSerialNumber_);
    }
    PublishOperatorList(connection_, siteKeyLocation_, siteKeyPassword, OperatorListFromUserRecords(users_));
    // record still holds the privilege as loaded, since the new value is not assigned above; the
    // comparison depends on that. The reload below picks up the change.
    if (record.inDatabase && unmanagedAssetPrivilege != record.unmanagedAssetPrivilege) {
        SetUnmanagedAssetPrivilege(connection_, name, static_cast<std::uint8_t>(unmanagedAssetPrivilege));
    }
    LoadUsers();
}

void VNTUserManager::RepairUserInDatabase(const std::string& name, const std::string& password,
                                          const std::string& siteKeyPassword) {
    const auto found = users_.find(name);
    if (found == users_.end()) {
        throw ExceptionPL("Unable to repair user in database because user does not exist.");
    }
    // Without this test the DropSQLLogin below would remove the login of a working operator. A
    // record that is not in the database can only have come from a masthead entry, so its role is
    // the one published there.
    if (found->second.inDatabase) {
        throw ExceptionPL("Unable to repair user in database because user is already in the database.");
    }
    const SiteSigningCredentials site(connection_, siteKeyLocation_, siteKeyPassword);
    DropSQLLogin(connection_, name);
    CreateOperator(connection_, name, password, found->second.isMaster, 2, site.GetCertificate(), site.RecordSigner());
    LoadUsers();
}

bool VNTUserManager::IsRevocationListCurrent() {
    LoadMastheadFromDatabase();
    // The code below looks at the first signature only, so any other count is refused rather than
    // answered.
    if (masthead_.GetSignatureCount() != 1) {
        throw ExceptionPL(
            "Unexpected signature count in action site masthead while attempting to verify database revocation "
            "list.");
    }
    // The list the site certificate issued: the operators it revoked.
    const AutoX509CRL local = CRLStore::GetInstance().FindNewestCRL(siteCertificate_.Get());
    // With no local list there is nothing newer the masthead could lack.
    if (!local) return true;
    PKCS7* signature = masthead_.GetSignatures().front().Get();
    // d.sign is valid only for the signed PKCS7 type, and its crl is null when no lists are
    // embedded; the loop then does not run.
    STACK_OF(X509_CRL)* lists = PKCS7_type_is_signed(signature) ? signature->d.sign->crl : nullptr;
    for (int i = 0; lists && i < sk_X509_CRL_num(lists); ++i) {
        X509_CRL* list = sk_X509_CRL_value(lists, i);
        if (X509_NAME_cmp(X509_CRL_get_issuer(list), X509_CRL_get_issuer(local.Get())) != 0) continue;
        const ASN1_BIT_STRING* a = nullptr;
        const ASN1_BIT_STRING* b = nullptr;
        // The get0 call lends pointers owned by the lists, so neither is freed. Equal signature
        // values from the same issuer identify the same list, without comparing dates or numbers.
        X509_CRL_get0_signature(list, &a, nullptr);
        X509_CRL_get0_signature(local.Get(), &b, nullptr);
        if (a && b && ASN1_STRING_cmp(a, b) == 0) return true;
    }
    return false;
}

std::string VNTUserManager::MakeUniqueUserName(const std::string& baseName) const {
    std::string candidate = baseName;
    for (int passes = 1;; ++passes) {
        bool matched = false;
        for (const auto& [name, record] : users_) {
            if (SameNameIgnoringCase(name, candidate)) {
                matched = true;
                break;
            }
        }
        if (!matched) return candidate;
        candidate += '-';
        // Up to 16 dashes are tried. A taken base name of 31 characters gets one dash; if that is
        // taken too, the next dash makes 33 characters and the search ends with the exception.
        if (passes > 16 || candidate.size() > kNameLimit) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "Unable to find a unique user name for %s with 32 characters or fewer after %d attempts!",
                          baseName.c_str(), passes);
            throw ExceptionPL(text);
        }
    }
}

// Starts from the masthead now in the database, so parameters other than the operator list carry
// over. A missing "Masthead" field reaches the caller as an exception. A manager's own masthead_
// is untouched and follows at its next load.
void PublishOperatorList(DatabaseConnection& connection, const FileLocation& siteKeyLocation,
                         const std::string& siteKeyPassword, const std::vector<OperatorListEntry>& operators) {
    const TemporaryFile file;
    SaveAdminFieldToFile(connection, "Masthead", file.GetLocation());
    ActionSiteMastheadItem masthead;
    masthead.Load(file.GetLocation());
    ReissueMasthead(connection, MastheadParametersFromMasthead(masthead), operators, siteKeyLocation,
                    ConstData(siteKeyPassword),
                    MakeActionSiteSubscriptionMaker(connection, siteKeyLocation, ConstData(siteKeyPassword)));
}

std::vector<OperatorListEntry> OperatorListFromUserRecords(const UserRecordMap& users) {
    std::vector<OperatorListEntry> entries;
    for (const auto& [name, record] : users) {
        // A record known only from its row may still have serial number 0 and must not enter the
        // list.
        if (!record.inMasthead) continue;
        entries.push_back({record.serialNumber, record.emailAddress, record.name, record.isMaster,
                           record.canCreateCustomContent, record.isDatabaseIdentified});
    }
    return entries;
}

// Unlike LoadUsers, this keeps names with the removal marker. Of entries with the same name, the
// last one wins.
void UserRecordsFromMasthead(UserRecordMap& users, const MastheadOperatorList& operators) {
    users.clear();
    for (const MastheadOperator& entry : operators.GetOperators()) {
        users[entry.GetDatabaseName()] = RecordOfEntry(entry.GetDatabaseName(), entry);
    }
}
