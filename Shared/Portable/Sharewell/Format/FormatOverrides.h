#pragma once
// Override tables map a whole English template, compared byte for byte, to
// its translation. The process-wide list (GlobalFormatOverrides) is asked
// table by table, in the order they were entered; the first table that has
// the text gives the translation.

#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

class FormatOverrideTable {
public:
    FormatOverrideTable() = default;
    FormatOverrideTable(const FormatOverrideTable&) = delete;
    FormatOverrideTable& operator=(const FormatOverrideTable&) = delete;
    virtual ~FormatOverrideTable();

    // The translation of a text, or null when the table lacks it.
    virtual const std::string* Find(std::string_view key) const noexcept = 0;

    // The translation of a text; FormatOverrideNotFound when the table lacks it.
    const std::string& Lookup(std::string_view key) const;
};

// An ordered list of tables that it does not own. Entering and removing
// tables is safe while other threads look texts up.
class FormatOverrideList {
public:
    void Add(const FormatOverrideTable& table);
    // Removes the table if it is in the list.
    void Remove(const FormatOverrideTable& table);

    // The translation from the first table that has the text.
    std::optional<std::string> FindOverride(std::string_view key) const;
    // The translation, or the text itself when no table has it.
    std::string Translate(std::string_view text) const;

private:
    mutable std::shared_mutex lock_;
    std::vector<const FormatOverrideTable*> tables_;
};

// The process-wide list, built on first use and kept until the process ends.
FormatOverrideList& GlobalFormatOverrides();

// Enters a table in a list for the registration's lifetime.
class FormatOverrideRegistration {
public:
    explicit FormatOverrideRegistration(const FormatOverrideTable& table,
                                        FormatOverrideList& list = GlobalFormatOverrides());
    FormatOverrideRegistration(const FormatOverrideRegistration&) = delete;
    FormatOverrideRegistration& operator=(const FormatOverrideRegistration&) = delete;
    ~FormatOverrideRegistration();

private:
    const FormatOverrideTable& table_;
    FormatOverrideList& list_;
};
