#pragma once
// Which computers an action is meant for, in one of five ways: a list of
// computer IDs, a list of computer names, a relevance expression with the
// computer groups it was picked from, a custom relevance expression, or an
// automatic group given by a search definition. Each kind writes itself as
// field rows of an object and gives the relevance that selects the computers.
// Texts are in the process's ANSI code page.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "Database/Objects/CustomSiteName.h"
#include "Database/Objects/DatabaseObject.h"
#include "Database/Objects/StoreIdentities.h"
#include "Database/Targeting/SearchFilter.h"
#include "Sharewell/Base/CompressedCString.h"

enum TargetingMethod : std::int32_t {
    Untargeted = 0,
    ByComputerID = 1,
    ByProperty = 2,
    ByList = 3,
    ByCustomRelevance = 4,
    ByAutoGroup = 5,
};

using ComputerIDSet = std::set<ComputerID>;
// Names ordered and made unique ignoring ASCII case.
using ComputerNameSet = std::set<std::string, UserNameLess>;

class TargetingData {
public:
    explicit TargetingData(std::int32_t method) : method_(method) {}
    virtual ~TargetingData();
    TargetingData(const TargetingData&) = delete;
    TargetingData& operator=(const TargetingData&) = delete;

    std::int32_t GetTargetingMethod() const { return method_; }

    // Adds the kind's field rows to an object.
    virtual void WriteFields(DatabaseObject& object) const = 0;
    // The relevance expression of the targeted computers.
    virtual std::string GetRelevance() const = 0;
    // An estimate of the heap bytes held (memory logging only).
    virtual std::size_t GetMemoryUsage() const = 0;

private:
    std::int32_t method_;
};

class IDSetTargetingData final : public TargetingData {
public:
    explicit IDSetTargetingData(ComputerIDSet ids = {}) : TargetingData(ByComputerID), ids_(std::move(ids)) {}
    const ComputerIDSet& GetComputerIDs() const { return ids_; }
    // "" for an empty set, else a quoted list: "|4|17|230|".
    std::string MakeListText() const;
    // "SelectedComputerList" = the list text.
    void WriteFields(DatabaseObject& object) const override;
    std::string GetRelevance() const override;
    std::size_t GetMemoryUsage() const override { return 20 * ids_.size() + 24; }

private:
    ComputerIDSet ids_;
};

class PropertyTargetingData final : public TargetingData {
public:
    PropertyTargetingData(const std::string& relevance, const std::string& groups);
    std::string GetRelevanceText() const { return relevance_.GetText(); }
    std::string GetSelectedGroups() const { return groups_.GetText(); }
    // "TargetRelevance" = relevance, then "SelectedGroups" = groups; an empty
    // relevance or groups text is reported as a failed requirement.
    void WriteFields(DatabaseObject& object) const override;
    std::string GetRelevance() const override { return relevance_.GetText(); }
    std::size_t GetMemoryUsage() const override;

private:
    CompressedCString relevance_;
    CompressedCString groups_;
};

class NameSetTargetingData final : public TargetingData {
public:
    explicit NameSetTargetingData(ComputerNameSet names = {}) : TargetingData(ByList), names_(std::move(names)) {}
    const ComputerNameSet& GetNames() const { return names_; }
    // A quoted list of the names in lower case, each a safe part of a
    // relevance string: "|pc-1|web%22dev|"; an empty set gives "||" quoted.
    std::string MakeListText() const;
    // "TargetByListText" = the names joined by CR LF.
    void WriteFields(DatabaseObject& object) const override;
    std::string GetRelevance() const override;
    std::size_t GetMemoryUsage() const override;

private:
    ComputerNameSet names_;
};

class CustomRelevanceTargetingData final : public TargetingData {
public:
    explicit CustomRelevanceTargetingData(const std::string& relevance);
    // "Relevance" = relevance.
    void WriteFields(DatabaseObject& object) const override;
    std::string GetRelevance() const override { return relevance_.GetText(); }
    std::size_t GetMemoryUsage() const override { return relevance_.GetStoredSize() + 8; }

private:
    CompressedCString relevance_;
};

class AutoGroupTargetingData final : public TargetingData {
public:
    AutoGroupTargetingData(const std::string& relevance, SearchFilter filter);
    const SearchFilter& GetSearchFilter() const { return filter_; }
    // "Relevance" appended (numbered after existing ones), then
    // "GroupSpecificationXML" = the search definition.
    void WriteFields(DatabaseObject& object) const override;
    std::string GetRelevance() const override { return relevance_.GetText(); }
    std::size_t GetMemoryUsage() const override { return filter_.GetMemoryUsage() + 16; }

private:
    CompressedCString relevance_;
    SearchFilter filter_;
};

// The relevance "L contains "|" & E & "|"", a list text longer than 500
// characters cut into quoted pieces joined by "&" after the word "rope".
// A piece never ends inside a "%" escape.
std::string MakeListRelevance(const std::string& listText, const std::string& expression);

// The IDs of a list text; a number that does not parse is 0. Malformed
// lists are reported as failed requirements and read as far as they go.
ComputerIDSet ParseIDListText(const std::string& text);
// The names of a text of names separated by line breaks; blank lines and
// leading white space are dropped, trailing blanks stay.
ComputerNameSet ParseNameListText(const std::string& text);

// A relevance string literal's body: every "%" and '"' written as "%25" and
// "%22", so that the text cannot end the literal.
std::string EscapeRelevanceStringText(const std::string& text);
// The text in lower case: ASCII letters and the letters of Windows-1252.
std::string LowerAnsiText(const std::string& text);
