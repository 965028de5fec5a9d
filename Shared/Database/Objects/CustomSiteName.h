#pragma once
// The name of a custom site in its two forms: the name operators gave it,
// which the custom-site tables and the "CustomSiteName" field of objects
// store, and the decorated name by which it is known among sites: its URL's
// last segment, the tag its content is signed for and the value of the
// custom-site role extensions ("CustomSite_" and the name with every byte
// but letters and digits written as "-" and two hex digits, a blank first
// becoming "_": "Web Team" gives "CustomSite_Web-5fTeam").

#include <cstddef>
#include <string>

#include "Sharewell/Base/ConstData.h"

class CustomSiteName {
public:
    CustomSiteName() = default;
    explicit CustomSiteName(const std::string& name) { Assign(name); }

    // Keeps the name and derives the decorated name. A name that is not a
    // valid site name is reported as a failed requirement and kept.
    void Assign(const std::string& name);

    // The name as given (the display form).
    const std::string& GetName() const { return name_; }
    const std::string& GetDisplayName() const { return name_; }
    // The decorated form.
    const std::string& GetDecoratedName() const { return decoratedName_; }
    bool IsEmpty() const { return name_.empty(); }

    // "CustomSite_".
    static const std::string& GetPrefix();
    static constexpr std::size_t MaximumNameLength() { return 32; }
    // The decorated form of a name: a name of more than 32 bytes is cut to
    // 32 (reported as a failed requirement); a result longer than 64 bytes
    // is made again from the name less its last byte.
    static std::string DecorateName(const std::string& name);

    // The allocated sizes of the two texts (memory logging only).
    std::size_t MemoryUsage() const;

    bool operator==(const CustomSiteName&) const = default;

private:
    std::string name_;
    std::string decoratedName_;
};

// No double quote, no line feed, at most 32 bytes, not ending in a blank;
// the empty name is valid.
bool IsValidSiteName(ConstData name);

// The order of maps keyed by custom site: the decorated names compared
// ignoring ASCII case.
struct CustomSiteNameLess {
    bool operator()(const CustomSiteName& a, const CustomSiteName& b) const;
};

// The order of sets of user names: ASCII case ignored.
struct UserNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
