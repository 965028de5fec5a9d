/*
 * Turns calls on an open key into calls on the hive file that holds it. An operation that needs a
 * right checks it with Require, has Locate supply the file and the key's id, and hands back the
 * file's result code. Open and Create wrap the id they get in a new SettingsKey that shares the
 * same file object. A key holds no copy of its values or subkeys, so what it reports comes from
 * the file at the time of the call.
 */
#include "Sharewell/SettingsStore/SettingsStore.h"

#include <vector>

#include "Sharewell/SettingsStore/SettingsHiveFile.h"

// clang 16 (the fuzz campaigns' compiler) cannot evaluate libstdc++ 12's
// std::string constructor in a constant expression; g++ checks it here.
#if defined(__clang__) && __clang_major__ < 17
#define VNT_SETTINGS_KEY_CONSTINIT
#else
// With constinit, an initialiser that would need run-time work is a compile error, so the roots
// cannot slip into dynamic initialisation, whose order across source files is not fixed.
#define VNT_SETTINGS_KEY_CONSTINIT constinit
#endif
// The one-argument constructor leaves the member defaults in place: id 0, which marks a root, no
// file, an empty path and every right.
VNT_SETTINGS_KEY_CONSTINIT const SettingsKey SettingsKey::localMachine{SettingsHive::LocalMachine};
VNT_SETTINGS_KEY_CONSTINIT const SettingsKey SettingsKey::currentUser{SettingsHive::CurrentUser};
#undef VNT_SETTINGS_KEY_CONSTINIT

const char* SettingsHiveName(SettingsHive hive) {
    return hive == SettingsHive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

namespace {

// Folds a to z by hand, so the result does not depend on the locale and bytes above ASCII must
// match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// The whole text must be a hive name: "hklm" is accepted, "HKLM\Software" is not. On false, hive
// keeps the value it had.
bool ParseSettingsHiveName(std::string_view text, SettingsHive& hive) {
    if (EqualsIgnoringAsciiCase(text, "HKEY_LOCAL_MACHINE") || EqualsIgnoringAsciiCase(text, "HKLM")) {
        hive = SettingsHive::LocalMachine;
        return true;
    }
    if (EqualsIgnoringAsciiCase(text, "HKEY_CURRENT_USER") || EqualsIgnoringAsciiCase(text, "HKCU")) {
        hive = SettingsHive::CurrentUser;
        return true;
    }
    return false;
}

const SettingsKey& SettingsKey::Root(SettingsHive hive) {
    return hive == SettingsHive::LocalMachine ? localMachine : currentUser;
}

// The row must not be 0, since IsRoot would then take the key for a predefined root and Locate
// would ignore the file given here.
SettingsKey::SettingsKey(SettingsHive hive, std::shared_ptr<SettingsHiveFile> file, const SettingsKeyId& id,
                         std::string path, std::uint32_t access)
    : hive_(hive),
      file_(std::move(file)),
      id_(id.row),
      generation_(id.generation),
      path_(std::move(path)),
      access_(access) {}

SettingsKey::~SettingsKey() = default;

std::string SettingsKey::FullName() const {
    std::string name = SettingsHiveName(hive_);
    if (!path_.empty()) name += "\\" + path_;
    return name;
}

// A root looks its file up at each call, while an opened key stays with the file it was opened in.
// Row and generation travel together, so that a row number used again does not pass for the old
// key.
void SettingsKey::Locate(std::shared_ptr<SettingsHiveFile>& file, SettingsKeyId& id) const {
    if (IsRoot()) {
        file = SettingsHiveFile::For(hive_);
        id = SettingsHiveFile::kRootKey;
    } else {
        file = file_;
        id = SettingsKeyId{id_, generation_};
    }
}

// Every bit of right must be granted: asked for CreateSubKey and SetValue together, a key with
// SetValue alone is denied.
std::uint32_t SettingsKey::Require(std::uint32_t right) const {
    return (access_ & right) == right ? SettingsResult::Success : SettingsResult::AccessDenied;
}

// Joins the parts with single backslashes and puts none in front below a root: "Software" and
// "A\B" give "Software\A\B". The split's result is not looked at, because callers come here after
// the file has accepted the path. The letters keep the caller's case, which may differ from the
// stored name.
std::string SettingsKey::ChildPath(std::string_view path) const {
    std::vector<std::string_view> parts;
    SplitSettingsKeyPath(path, parts);
    std::string joined = path_;
    for (std::string_view part : parts) {
        if (!joined.empty()) joined += '\\';
        joined += part;
    }
    return joined;
}

std::uint32_t SettingsKey::Open(std::string_view path, std::uint32_t access, std::unique_ptr<SettingsKey>& key) const {
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId base;
    Locate(file, base);
    SettingsKeyId id;
    const std::uint32_t result = file->OpenKey(base, path, id);
    if (result != SettingsResult::Success) return result;
    // The caller's pointer is replaced on success alone; a failed open leaves it as it was.
    key = std::make_unique<SettingsKey>(hive_, std::move(file), id, ChildPath(path), access);
    return SettingsResult::Success;
}

std::uint32_t SettingsKey::Create(std::string_view path, std::uint32_t access, std::unique_ptr<SettingsKey>& key,
                                  bool* created, std::string_view className) const {
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId base;
    Locate(file, base);
    SettingsKeyId id;
    bool made = false;
    // Opening comes first, so an existing key is returned without the right to create, and
    // className then has no effect. Any failure other than NotFound is returned as it is, with no
    // attempt to create.
    std::uint32_t result = file->OpenKey(base, path, id);
    if (result == SettingsResult::NotFound) {
        // Only making a key needs the right to create subkeys.
        result = Require(SettingsAccess::CreateSubKey);
        if (result == SettingsResult::Success) result = file->CreateKey(base, path, className, id, made);
    }
    if (result != SettingsResult::Success) return result;
    if (created) *created = made;
    key = std::make_unique<SettingsKey>(hive_, std::move(file), id, ChildPath(path), access);
    return SettingsResult::Success;
}

std::uint32_t SettingsKey::WriteKey(std::string_view path, const std::vector<SettingsValueWrite>& changes) const {
    // Both rights are needed even when the key exists and only values would change. The test
    // relies on Success being zero: any other code is returned at once.
    if (const std::uint32_t denied = Require(SettingsAccess::CreateSubKey | SettingsAccess::SetValue)) return denied;
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId base;
    Locate(file, base);
    return file->WriteKey(base, path, changes);
}

std::uint32_t SettingsKey::DeleteSubKey(std::string_view path) const {
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId base;
    Locate(file, base);
    return file->DeleteKey(base, path, false);
}

std::uint32_t SettingsKey::DeleteTree(std::string_view path) const {
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId base;
    Locate(file, base);
    std::vector<std::string_view> parts;
    // The split must succeed before its parts are counted; otherwise a rejected path could look
    // empty and clear this whole key.
    if (!SplitSettingsKeyPath(path, parts)) return SettingsResult::InvalidParameter;
    if (parts.empty()) return file->ClearKey(base);
    // The last argument separates this from DeleteSubKey: true takes everything below the key with
    // it.
    return file->DeleteKey(base, path, true);
}

std::uint32_t SettingsKey::QueryValue(std::string_view name, SettingsValue& value) const {
    if (const std::uint32_t denied = Require(SettingsAccess::QueryValue)) return denied;
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId id;
    Locate(file, id);
    return file->QueryValue(id, name, value);
}

std::uint32_t SettingsKey::SetValue(std::string_view name, std::uint32_t type, ConstData data) const {
    if (const std::uint32_t denied = Require(SettingsAccess::SetValue)) return denied;
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId id;
    Locate(file, id);
    return file->SetValue(id, name, type, data.view());
}

std::uint32_t SettingsKey::DeleteValue(std::string_view name) const {
    if (const std::uint32_t denied = Require(SettingsAccess::SetValue)) return denied;
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId id;
    Locate(file, id);
    return file->DeleteValue(id, name);
}

std::uint32_t SettingsKey::EnumerateSubKey(std::uint32_t index, SettingsSubKey& entry) const {
    if (const std::uint32_t denied = Require(SettingsAccess::EnumerateSubKeys)) return denied;
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId id;
    Locate(file, id);
    return file->EnumerateSubKey(id, index, entry);
}

std::uint32_t SettingsKey::EnumerateValue(std::uint32_t index, SettingsValue& value) const {
    // Listing values needs the same right as reading one; EnumerateSubKeys covers subkeys alone.
    if (const std::uint32_t denied = Require(SettingsAccess::QueryValue)) return denied;
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId id;
    Locate(file, id);
    return file->EnumerateValue(id, index, value);
}

std::uint32_t SettingsKey::QueryInfo(SettingsKeyInfo& info) const {
    if (const std::uint32_t denied = Require(SettingsAccess::QueryValue)) return denied;
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId id;
    Locate(file, id);
    return file->QueryInfo(id, info);
}

std::uint32_t SettingsKey::Flush() const {
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId id;
    // The id goes unused, as flushing concerns the whole hive file and not one key.
    Locate(file, id);
    return file->Flush();
}

std::uint32_t SettingsKey::ChangeStamp(bool subtree, std::uint64_t& stamp) const {
    if (const std::uint32_t denied = Require(SettingsAccess::Notify)) return denied;
    std::shared_ptr<SettingsHiveFile> file;
    SettingsKeyId id;
    Locate(file, id);
    return file->ChangeStamp(id, subtree, stamp);
}
