/*
 * Reads an object's issuer, issue time and site flags from its columns and field rows, keeps them
 * with presence flags, and writes the present ones back as rows. The propagation site is derived
 * from the flags on request and not stored. A separate function renders a time as UTC text of
 * limited length.
 */
#include "Database/SignedFields/IssuingFields.h"

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/TimeText.h"

IssuingFields::IssuingFields(const DatabaseObject& object) : fromDatabaseObject_(true) {
    if (object.ContentType != kContentTypePatchel) {
        hasIssuer_ = true;
        issuer_ = object.UserName;
        hasTimeIssued_ = true;
        timeIssued_ = object.CreationTime;
    }
    for (const DatabaseField& field : object.Fields) {
        if (field.Name == "CustomSiteName") {
            isCustomSite_ = true;
            customSite_.Assign(field.GetText());
        } else if (field.Name == "IsOperatorSite") {
            // The flag follows the last such row: "Yes" and then "No" leaves it false.
            isOperatorSite_ = field.GetText() == "Yes";
        } else if (field.Name == "Issuer") {
            issuer_ = field.GetText();
            hasIssuer_ = true;
        } else if (field.Name == "TimeIssued") {
            timeIssued_ = ParseTimeAtOffset(ConstData(field.GetText()), 0);
            hasTimeIssued_ = true;
        }
    }
}

void IssuingFields::SetIssuer(const std::string& issuer) {
    issuer_ = issuer;
    hasIssuer_ = true;
}

void IssuingFields::SetTimeIssued(const ZonedTime& time) {
    timeIssued_ = time;
    hasTimeIssued_ = true;
}

void IssuingFields::SetIsOperatorSite(bool isOperatorSite) {
    isOperatorSite_ = isOperatorSite;
    isCustomSite_ = false;
    customSite_ = CustomSiteName();
}

// Leaves isOperatorSite_ as it is, so both flags can be set; GetPropagationSite therefore has to
// test the custom flag first.
void IssuingFields::SetCustomSiteName(const CustomSiteName& name) {
    customSite_ = name;
    isCustomSite_ = true;
}

PropagationSite IssuingFields::GetPropagationSite() const {
    if (isCustomSite_) return PropagationSite::CustomSite(customSite_);
    if (isOperatorSite_) return PropagationSite::OperatorSite(issuer_);
    return PropagationSite::MasterActionSite();
}

// A part that is absent leaves a row of that name already in the object untouched.
void IssuingFields::Write(DatabaseObject& object) const {
    if (hasIssuer_) object.SetFieldText("Issuer", ConstData(issuer_));
    if (hasTimeIssued_) object.SetFieldText("TimeIssued", ConstData(FormatZonedTime(timeIssued_)));
    if (isOperatorSite_) object.SetFieldText("IsOperatorSite", "Yes");
    if (isCustomSite_) object.SetFieldText("CustomSiteName", ConstData(customSite_.GetName()));
}

std::size_t IssuingFields::GetMemoryUsage() const {
    return issuer_.capacity() + customSite_.GetName().capacity() + customSite_.GetDecoratedName().capacity();
}

std::string FormatUTCDateTime(const ZonedTime& time) {
    ZonedTime utc = time;
    utc.ConvertToOffset(0);
    std::string text = FormatUnsignedDecimal(static_cast<std::uint64_t>(utc.day), 2) + " ";
    AppendMonthName(text, utc.month);
    // A negative year becomes 0 before the cast, which would otherwise wrap it to a huge unsigned
    // number.
    text += " " + FormatUnsignedDecimal(static_cast<std::uint64_t>(utc.year < 0 ? 0 : utc.year), 4) + " " +
            FormatTimeOfDay(utc.GetTimeOfDay());
    // The usual length is 2+1+3+1+4+1+8 = 20; year 12024 makes it 21 and throws.
    if (text.size() > 20) throw DataOverflow();
    return text;
}
