#pragma once
// The targeting part of an action (and of the other records built from
// objects): one shared, never-changed TargetingData, or none. It is read
// from an object's field rows, written back into an object, and kept in the
// web-reports session cache file as child elements of the record:
// "TargetingMethod" (the number), then by method 1 "tl" (the ID list text),
// 2 "tr" and "tg" (relevance and groups), 3 "tblt" (names joined by CR LF),
// 4 "tr", 5 "tr" and "tg" (the search definition's join attribute and
// components).

#include <cstddef>
#include <memory>
#include <string>

#include "Database/Objects/DatabaseObject.h"
#include "Database/Targeting/TargetingData.h"

class XMLNode;
class XMLWriter;

class TargetingFields {
public:
    TargetingFields() = default;
    // Reads the targeting rows ("GroupSpecificationXML",
    // "SelectedComputerList", "SelectedGroups", "TargetByListText"; a later
    // one replaces an earlier one); without one, the first "TargetRelevance"
    // or "Relevance" row as custom relevance. Errors of the search
    // definition pass through.
    explicit TargetingFields(const DatabaseObject& object);

    // The method number; 0 without data.
    std::int32_t GetTargetingMethod() const { return data_ ? data_->GetTargetingMethod() : Untargeted; }
    const std::shared_ptr<const TargetingData>& GetData() const { return data_; }

    // The set of an ID-set or name-set targeting; for another method a
    // failed requirement is reported and the set is empty.
    const ComputerIDSet& GetComputerIDs() const;
    const ComputerNameSet& GetNames() const;

    // The data as each kind; empty when it is of another kind.
    std::shared_ptr<const IDSetTargetingData> AsIDSet() const;
    std::shared_ptr<const PropertyTargetingData> AsProperty() const;
    std::shared_ptr<const NameSetTargetingData> AsNameSet() const;
    std::shared_ptr<const CustomRelevanceTargetingData> AsCustomRelevance() const;
    std::shared_ptr<const AutoGroupTargetingData> AsAutoGroup() const;

    void SetCustomRelevance(const std::string& relevance);
    // Custom relevance when the groups text is exactly "Custom VNTAPI
    // relevance" and two line feeds; property targeting otherwise.
    void SetPropertyTargeting(const std::string& relevance, const std::string& groups);
    void SetComputerIDs(const ComputerIDSet& ids);
    void SetNames(const ComputerNameSet& names);
    void SetAutoGroup(const std::string& relevance, const SearchFilter& filter);
    void Clear() { data_.reset(); }

    // The targeting rows of the data into the object; nothing without data.
    void Write(DatabaseObject& object) const;
    // The relevance of the targeted computers. Without data, or untargeted,
    // a failed requirement is reported and the text is empty.
    std::string GetTargetRelevance() const;

    // The cache form (above), into the element open in the writer.
    void WriteCache(XMLWriter& writer) const;
    // From the record's element; a missing "TargetingMethod" is no
    // targeting, an unknown number is reported and gives no targeting.
    // NotANumeral or NumeralTooLarge for a method that is no number.
    void ReadCache(const XMLNode& element);

    std::size_t GetMemoryUsage() const { return data_ ? data_->GetMemoryUsage() : 0; }

private:
    std::shared_ptr<const TargetingData> data_;
};

// "All Computers" and two line feeds: the target text of an action for every
// computer.
std::string AllComputersTargetText();
