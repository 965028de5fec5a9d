#pragma once
// The identities by which the stores key what the queries read: computers,
// sites, actions, Patchels, retrieved properties and web reports.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// A client computer, written in decimal.
using ComputerID = std::uint32_t;
// A site's numeric identity in the site name map (SITENAMEMAP.SiteID).
using SiteID = std::int32_t;
// An action of the action site: the object ID of the action or of its
// multiple-action group.
using ActionID = std::uint32_t;

// A Patchel (or any object of an external site): its site and object ID.
struct VNTPatchelID {
    SiteID Site = 0;
    std::int32_t ID = 0;

    friend bool operator==(const VNTPatchelID&, const VNTPatchelID&) = default;
    friend auto operator<=>(const VNTPatchelID&, const VNTPatchelID&) = default;
};

// An analysis property: the analysis (site and object ID) and the property's
// number within it. A single-valued analysis reports its value as property 1.
struct RetrievedPropertyID {
    std::int32_t SiteID = 0;
    std::int32_t AnalysisID = 0;
    std::int32_t PropertyID = 0;

    friend bool operator==(const RetrievedPropertyID&, const RetrievedPropertyID&) = default;
    friend auto operator<=>(const RetrievedPropertyID&, const RetrievedPropertyID&) = default;
};

// An identifier that is either null or holds a value.
using NullableID = std::optional<std::int32_t>;

// A web report: the site and object that hold its file, the database it was
// read from, and whether it came from the server database (true) rather than
// the reporting database.
struct WebReportID {
    NullableID Site;
    std::uint32_t ObjectID = 0;
    NullableID DatabaseID;
    bool FromServerDatabase = false;

    WebReportID() = default;
    WebReportID(NullableID site, std::uint32_t objectID, NullableID databaseID, bool fromServerDatabase)
        : Site(site), ObjectID(objectID), DatabaseID(databaseID), FromServerDatabase(fromServerDatabase) {}

    friend bool operator==(const WebReportID&, const WebReportID&) = default;
    friend auto operator<=>(const WebReportID&, const WebReportID&) = default;
};

template <>
struct std::hash<VNTPatchelID> {
    std::size_t operator()(const VNTPatchelID& id) const noexcept {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(id.Site)) << 32) |
                                          static_cast<std::uint32_t>(id.ID));
    }
};

template <>
struct std::hash<RetrievedPropertyID> {
    std::size_t operator()(const RetrievedPropertyID& id) const noexcept {
        std::size_t h = std::hash<std::int32_t>()(id.SiteID);
        h = h * 1000003u ^ std::hash<std::int32_t>()(id.AnalysisID);
        return h * 1000003u ^ std::hash<std::int32_t>()(id.PropertyID);
    }
};
