#pragma once
// Who issued a site object, when, and in which site it propagates: the
// master action site, the issuer's operator site or a custom site. Read from
// an object's issuing field rows ("Issuer", "TimeIssued", "IsOperatorSite",
// "CustomSiteName") and written into objects the administration tool makes.

#include <cstddef>
#include <string>

#include "Database/Objects/CustomSiteName.h"
#include "Database/Objects/DatabaseObject.h"
#include "Database/Propagation/PropagationSite.h"
#include "Sharewell/Time/ZonedTime.h"

class IssuingFields {
public:
    // No issuer, no time, neither an operator nor a custom site.
    IssuingFields() = default;
    // Objects other than Patchel messages (content type not 0) start with
    // the row's user name and creation time as issuer and time; then every
    // issuing row, in row order, sets its part ("IsOperatorSite" is set by
    // exactly "Yes"; "TimeIssued" is read at UTC, a text with a zone
    // converted). An unreadable "TimeIssued" raises the time parser's error.
    explicit IssuingFields(const DatabaseObject& object);

    bool HasIssuer() const { return hasIssuer_; }
    const std::string& GetIssuer() const { return issuer_; }
    bool IsFromDatabaseObject() const { return fromDatabaseObject_; }
    bool HasTimeIssued() const { return hasTimeIssued_; }
    const ZonedTime& GetTimeIssued() const { return timeIssued_; }
    bool IsOperatorSite() const { return isOperatorSite_; }
    bool IsCustomSite() const { return isCustomSite_; }
    const CustomSiteName& GetCustomSiteName() const { return customSite_; }

    void SetIssuer(const std::string& issuer);
    void SetTimeIssued(const ZonedTime& time);
    // Also drops the custom site.
    void SetIsOperatorSite(bool isOperatorSite);
    void SetCustomSiteName(const CustomSiteName& name);

    // The custom site when set, else the issuer's operator site when set,
    // else the master action site.
    PropagationSite GetPropagationSite() const;

    // Sets "Issuer", "TimeIssued" (FormatZonedTime), "IsOperatorSite" = "Yes"
    // and "CustomSiteName" for the parts that are present, in that order.
    void Write(DatabaseObject& object) const;

    std::size_t GetMemoryUsage() const;

private:
    bool hasIssuer_ = false;
    std::string issuer_;
    bool fromDatabaseObject_ = false;
    bool hasTimeIssued_ = false;
    ZonedTime timeIssued_;
    bool isOperatorSite_ = false;
    bool isCustomSite_ = false;
    CustomSiteName customSite_;
};

// "dd Mon yyyy hh:mm:ss" at UTC ("05 Mar 2024 14:07:09"): at most 20
// characters, DataOverflow when a year of five digits makes it longer.
std::string FormatUTCDateTime(const ZonedTime& time);
