#pragma once
// Search definitions: what an automatically maintained computer group (or a
// saved search) searches, whether its conditions are joined by intersection
// or union, and its conditions (components). The XML form travels in the
// "GroupSpecificationXML" field of an object:
//
//     <?xml version="1.0" encoding="UTF-8"?><SearchFilter SearchType="Computer Group"
//       JoinByIntersection="true"><SearchComponentRelevance Comparison="IsTrue">
//       <Relevance>windows of operating system</Relevance></SearchComponentRelevance></SearchFilter>
//
// and, without its root, inside the web-reports session cache file. Texts in
// memory are in the process's ANSI code page; the XML holds UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"

class XMLNode;
class XMLWriter;

// A search type name or number outside the table.
VNT_DECLARE_EXCEPTION(InvalidSearchFilterType, DebuggableException);
// A document whose root is not "SearchFilter".
VNT_DECLARE_EXCEPTION(InvalidSearchDefinitionXML, DebuggableException);

// The property or capability a condition tests.
struct SearchReference {
    std::int32_t IntegerID = 0;
    std::int32_t SiteID = 0;
    std::int32_t AnalysisID = 0;
    std::int32_t PropertyID = 0;

    // {-4, 0, 0, 0}: none (a relevance condition).
    static SearchReference None() { return {-4, 0, 0, 0}; }
    bool IsNone() const { return *this == None(); }
    bool operator==(const SearchReference&) const = default;
};

enum SearchComparison : std::int32_t {
    kContains = 0,
    kDoesNotContain = 1,
    kEquals = 2,
    kDoesNotEqual = 3,
    kIsTrue = 4,
    kIsFalse = 5,
    kIsMember = 6,
    kIsNotMember = 7,
};

enum SearchComponentKind : std::int32_t {
    kRelevanceOrCapability = 0,
    kPropertyReference = 1,
    kGroupReference = 2,
};

struct SearchComponent {
    SearchReference Reference;
    std::int32_t Comparison = 0;
    std::int32_t Kind = 0;
    std::string SearchText;
    std::string Relevance;
    std::string CapabilityName;
    std::string PropertyName;
    std::string GroupName;
    std::uint32_t SearchNumber = 0;

    bool operator==(const SearchComponent&) const = default;
};

class SearchFilter {
public:
    // The whole document; the root must be "SearchFilter" with a
    // "SearchType" attribute. XML errors and NoSuchAttribute pass through.
    static SearchFilter FromXML(ConstData bytes);
    // The whole document in UTF-8.
    std::string ToXML() const;

    // The "JoinByIntersection" attribute (true only for exactly "true") and
    // the component elements of an element; other children are skipped.
    void ReadComponents(const XMLNode& element);
    // The attribute of the open element, then one element per component.
    void WriteComponents(XMLWriter& writer) const;

    std::size_t GetMemoryUsage() const;

    bool operator==(const SearchFilter&) const = default;

    std::uint32_t SearchType = 0;
    bool JoinByIntersection = false;
    std::vector<SearchComponent> Components;
};
