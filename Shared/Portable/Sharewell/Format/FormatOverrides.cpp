/*
 * Holds translations of English texts and finds the one to use. A registration enters its table in
 * a list on construction and takes it out on destruction; lookups walk the list under a shared
 * lock, while entering and removing take the lock exclusively. The list keeps bare pointers, so a
 * table has to outlive its registration.
 */
#include "Sharewell/Format/FormatOverrides.h"

#include <algorithm>
#include <mutex>

#include "Sharewell/Format/FormatErrors.h"

FormatOverrideTable::~FormatOverrideTable() = default;

const std::string& FormatOverrideTable::Lookup(std::string_view key) const {
    const std::string* translation = Find(key);
    if (!translation) throw FormatOverrideNotFound();
    return *translation;
}

void FormatOverrideList::Add(const FormatOverrideTable& table) {
    std::unique_lock guard(lock_);
    tables_.push_back(&table);
}

void FormatOverrideList::Remove(const FormatOverrideTable& table) {
    std::unique_lock guard(lock_);
    // Compares addresses, so a table entered twice loses both entries here.
    std::erase(tables_, &table);
}

std::optional<std::string> FormatOverrideList::FindOverride(std::string_view key) const {
    // Tables answer "not found" without raising: nearly every text of an
    // English installation misses every table.
    std::shared_lock guard(lock_);
    for (const FormatOverrideTable* table : tables_) {
        // Copied while the shared lock is held, so the result doesn't depend on the table staying
        // registered.
        if (const std::string* translation = table->Find(key)) return *translation;
    }
    return std::nullopt;
}

std::string FormatOverrideList::Translate(std::string_view text) const {
    std::optional<std::string> translation = FindOverride(text);
    return translation ? std::move(*translation) : std::string(text);
}

FormatOverrideList& GlobalFormatOverrides() {
    // Never destroyed, so registrations that end during exit still find it.
    static auto* list = new FormatOverrideList;
    return *list;
}

FormatOverrideRegistration::FormatOverrideRegistration(const FormatOverrideTable& table, FormatOverrideList& list)
    : table_(table), list_(list) {
    list_.Add(table_);
}

FormatOverrideRegistration::~FormatOverrideRegistration() { list_.Remove(table_); }
