/*
 * Checks how the issuing parts are read from columns and rows, which propagation site the flags
 * select, what is written back, and the UTC time text. The cases start from one builder of objects
 * without rows, add rows, and construct IssuingFields again to see the effect of each step.
 */
#include "Database/SignedFields/IssuingFields.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/TimeErrors.h"

namespace {

// The columns hold user "ann" and 5 March 2024, so these values in a result show that it came from
// the columns and not from a row.
DatabaseObject Object(unsigned contentType) {
    ZonedTime created;
    created.year = 2024;
    created.month = 3;
    created.day = 5;
    return DatabaseObject(
        CPropertiesRow("ActionSite", 12, contentType == 0, ManyVersion{1}, 0, created, "ann", contentType, "Thing"));
}

TEST(IssuingFieldsTest, PatchelMessagesHaveNoIssuerWithoutTheirRows) {
    const IssuingFields fields(Object(0));
    EXPECT_FALSE(fields.HasIssuer());
    EXPECT_TRUE(fields.IsFromDatabaseObject());
    // The object was created in 2024, so a default time proves that the creation column was not
    // taken.
    EXPECT_EQ(fields.GetTimeIssued(), ZonedTime());
    EXPECT_TRUE(fields.GetPropagationSite().IsMasterActionSite());
}

TEST(IssuingFieldsTest, RowsOverrideTheColumns) {
    DatabaseObject action = Object(7);
    EXPECT_EQ(IssuingFields(action).GetIssuer(), "ann");
    action.AddField("Issuer", 0, "bob");
    action.AddField("Issuer", 1, "carol");
    action.AddField("TimeIssued", 0, "Tue, 05 Mar 2024 10:00:00 +0100");
    const IssuingFields fields(action);
    EXPECT_EQ(fields.GetIssuer(), "carol") << "the later row wins";
    // 10:00 at +0100 is 09:00 at UTC, and the offset kept is that of UTC.
    EXPECT_EQ(fields.GetTimeIssued().hour, 9);
    EXPECT_EQ(fields.GetTimeIssued().offset, 0);

    // The earlier "TimeIssued" row is still readable; one bad row is enough to make the
    // constructor throw.
    action.AddField("TimeIssued", 2, "sometime");
    EXPECT_THROW((IssuingFields(action)), InvalidTime);
}

TEST(IssuingFieldsTest, PropagationSiteOfTheFlags) {
    DatabaseObject object = Object(7);
    object.SetFieldText("IsOperatorSite", "yes");
    EXPECT_TRUE(IssuingFields(object).GetPropagationSite().IsMasterActionSite()) << "only \"Yes\" counts";
    object.SetFieldText("IsOperatorSite", "Yes");
    EXPECT_EQ(IssuingFields(object).GetPropagationSite().GetOperatorName(), "ann");
    object.SetFieldText("CustomSiteName", "Web Team");
    const PropagationSite site = IssuingFields(object).GetPropagationSite();
    ASSERT_TRUE(site.IsCustomSite()) << "the custom site wins";
    EXPECT_EQ(site.GetCustomSiteName().GetDecoratedName(), "CustomSite_Web-5fTeam");
}

TEST(IssuingFieldsTest, WritingSetsThePresentPartsOnly) {
    IssuingFields operatorOnly;
    operatorOnly.SetIsOperatorSite(true);
    DatabaseObject object = Object(7);
    operatorOnly.Write(object);
    // Object() adds no rows, so the single row is the one Write made; the absent issuer and time
    // wrote nothing.
    ASSERT_EQ(object.Fields.size(), 1u);
    EXPECT_EQ(object.GetFieldText("IsOperatorSite"), "Yes");

    IssuingFields all;
    all.SetIssuer("dave");
    ZonedTime when;
    when.year = 2025;
    all.SetTimeIssued(when);
    all.SetCustomSiteName(CustomSiteName("Ops"));
    DatabaseObject written = Object(7);
    all.Write(written);
    const IssuingFields read(written);
    EXPECT_EQ(read.GetIssuer(), "dave");
    EXPECT_TRUE(read.GetTimeIssued().Equals(when));
    EXPECT_EQ(read.GetCustomSiteName().GetName(), "Ops");

    all.SetIsOperatorSite(false);
    EXPECT_FALSE(all.IsCustomSite()) << "setting the operator-site flag drops the custom site";
}

TEST(IssuingFieldsTest, UTCDateTimeText) {
    ZonedTime time;
    time.year = 2024;
    time.month = 3;
    time.day = 5;
    time.hour = 23;
    time.minute = 7;
    time.second = 9;
    time.offset = -3600;
    // 23:07:09 at one hour behind UTC is 00:07:09 on the next day, so the date has to move with
    // the hour.
    EXPECT_EQ(FormatUTCDateTime(time), "06 Mar 2024 00:07:09");
    time.year = 12024;
    EXPECT_THROW(FormatUTCDateTime(time), DataOverflow);
}

}  // namespace
