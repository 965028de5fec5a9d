#include "Store/Patchel/VNTPatchel.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Store/Patchel/PatchelDescriptionText.h"
#include "Store/Patchel/PatchelDescriptionTextInternal.h"

namespace {

class ObjectBuilder {
public:
    explicit ObjectBuilder(const std::string& siteName = "Updates__3", std::uint32_t id = 40, SiteID site = 7) {
        object_.SetSiteID(site);
        object_.Sitename = siteName;
        object_.ID = id;
        object_.IsPatchel = true;
        object_.Name = "Fix something";
    }
    ObjectBuilder& Field(const std::string& name, std::uint32_t number, const std::string& contents) {
        object_.AddField(name, number, contents);
        return *this;
    }
    ObjectBuilder& Parent(std::int32_t parent) {
        object_.ParentID = parent;
        return *this;
    }
    VNTPatchel Build(const RetrievedPropertyIndex& index = {}) const { return VNTPatchel(object_, index); }

private:
    DatabaseObject object_;
};

const std::string kIncludeDirective = "<!--#include file=\"x\"-->";

}  // namespace

TEST(VNTPatchel, DefaultRecordHasNoIdentity) {
    const VNTPatchel empty;
    EXPECT_EQ(empty.GetPatchelID(), (VNTPatchelID{-1, -1}));
    EXPECT_EQ(empty.GetKind(), PatchelKind::Patchel);
}

TEST(VNTPatchel, RowWithoutFieldsGivesAPatchelWithADerivedMessage) {
    const VNTPatchel patchel = ObjectBuilder().Build();
    EXPECT_EQ(patchel.GetPatchelID(), (VNTPatchelID{7, 40}));
    EXPECT_EQ(patchel.GetName(), "Fix something");
    EXPECT_EQ(patchel.GetKind(), PatchelKind::Patchel);
    EXPECT_TRUE(patchel.GetActions().empty());
    EXPECT_EQ(patchel.GetBody(), "");
    EXPECT_FALSE(patchel.HasMessageField());
    EXPECT_EQ(patchel.GetMessage().GetText(), "");
    EXPECT_EQ(patchel.GetSiteBaseName(), std::optional<std::string>("Updates"));
    EXPECT_FALSE(patchel.IsActionSite());
}

TEST(VNTPatchel, FieldNamesAreMatchedInAnyCase) {
    const VNTPatchel patchel = ObjectBuilder()
                                   .Field("RELEVANCE", 3, "three")
                                   .Field("relevance", 1, "one")
                                   .Field("Relevance", 2, "two")
                                   .Field("relevance", 1, "one again")
                                   .Field("MIME_X-PATCHEL-CVE", 0, "CVE-1")
                                   .Field("mime_x-patchel-sans", 0, "S1")
                                   .Field("mime_x-patchel-sans", 0, "S2")
                                   .Field("Category", 0, "Security")
                                   .Field("Download Size", 0, "1.5MB")
                                   .Field("Source Release Date", 0, "June 10, 2008")
                                   .Field("__DeclaredCharset", 0, "US-ASCII")
                                   .Field("Unknown", 0, "ignored")
                                   .Build();
    std::vector<std::pair<std::uint32_t, std::string>> relevance(patchel.GetRelevance().begin(),
                                                                 patchel.GetRelevance().end());
    EXPECT_EQ(relevance,
              (std::vector<std::pair<std::uint32_t, std::string>>{{1, "one again"}, {2, "two"}, {3, "three"}}));
    EXPECT_EQ(patchel.GetCVEHeader(), std::optional<std::string>("CVE-1"));
    EXPECT_EQ(patchel.GetSANSHeader(), std::optional<std::string>("S2"));
    EXPECT_EQ(patchel.GetCategory(), std::optional<std::string>("Security"));
    EXPECT_EQ(patchel.GetDownloadSize(), std::optional<std::int64_t>(1572864));
    EXPECT_EQ(patchel.GetSourceReleaseDate(), std::optional<Date>(Date{10, 6, 2008}));
    EXPECT_EQ(patchel.GetDeclaredCharset(), "");
    EXPECT_FALSE(patchel.GetSource().has_value());
}

TEST(VNTPatchel, ActionsAreOrderedByDescriptionNumber) {
    const VNTPatchel patchel = ObjectBuilder()
                                   .Field("content-id", 1, "Action1")
                                   .Field("content-id", 2, "Action2")
                                   .Field("content-id", 3, "Action3")
                                   .Field("actiondescriptioncontentid", 7, "Action1")
                                   .Field("actiondescriptioncontentid", 4, "Action2")
                                   .Field("actiondescriptionprelink", 4, "Before")
                                   .Field("actiondescriptionlink", 4, "Link")
                                   .Field("actiondescriptionpostlink", 4, "After")
                                   .Field("actiondescriptionprelink", 0, "B0")
                                   .Field("actiondescriptionlink", 0, "L0")
                                   .Field("actiondescriptionpostlink", 0, "A0")
                                   .Field("actiontype", 3, "text/x-uri")
                                   .Field("actionscript", 3, "http://example/")
                                   .Field("actionscript", 1, "run one")
                                   .Build();
    ASSERT_EQ(patchel.GetActions().size(), 3u);
    const PatchelAction& first = patchel.GetActions()[0];
    EXPECT_EQ(first.ContentID, "Action3");  // description number 0 sorts first
    EXPECT_EQ(first.Description, (ActionDescription{"B0", "L0", "A0"}));
    EXPECT_EQ(first.GetLinkTarget(), "http://example/");
    EXPECT_EQ(patchel.GetActions()[1].ContentID, "Action2");
    EXPECT_EQ(patchel.GetActions()[1].Description, (ActionDescription{"Before", "Link", "After"}));
    const PatchelAction& last = patchel.GetActions()[2];
    EXPECT_EQ(last.ContentID, "Action1");
    EXPECT_EQ(last.Script, "run one");
    EXPECT_EQ(last.Description, MakeDefaultActionDescription());  // nothing numbered 7, no link in the body
    EXPECT_EQ(last.GetLinkTarget(), "cid:Action1");
}

TEST(VNTPatchel, SharedDescriptionAndBodyLinks) {
    const std::string body =
        "<A href=\"cid:Action1\">" + kIncludeDirective + "Go <A href=\"cid:Action1\">now</A>!" + kIncludeDirective;
    const VNTPatchel fromBody = ObjectBuilder().Field("content-id", 1, "Action1").Field("body", 0, body).Build();
    EXPECT_EQ(fromBody.GetActions()[0].Description, (ActionDescription{"Go &nbsp;", "now", "&nbsp;!"}));
    const VNTPatchel shared = ObjectBuilder()
                                  .Field("content-id", 1, "Action1")
                                  .Field("content-id", 2, "Action2")
                                  .Field("actiondescription", 0, "Press_this_to go")
                                  .Build();
    for (const PatchelAction& action : shared.GetActions())
        EXPECT_EQ(action.Description, (ActionDescription{"Press", "this", "to go"}));
}

TEST(VNTPatchel, SettingsAndCriteriaFollowTheirContentIDs) {
    const VNTPatchel patchel =
        ObjectBuilder()
            .Field("content-id", 1, "Action1")
            .Field("content-id", 2, "Action2")
            .Field("successcriteria", 5,
                   "<ActionSuccessCriteria ContentID=\"ACTION1\"><SuccessCriteria Option=\"OriginalRelevance\"/>"
                   "</ActionSuccessCriteria>")
            .Field("successcriteria", 2,
                   "<ActionSuccessCriteria><SuccessCriteria Option=\"CustomRelevance\">x</SuccessCriteria>"
                   "</ActionSuccessCriteria>")
            .Field("successcriteria", 9,
                   "<ActionSuccessCriteria><SuccessCriteria Option=\"RunToCompletion\"/></ActionSuccessCriteria>")
            .Field("Settings", 1,
                   "<ActionSettings ContentID=\"Action2\"><Settings><HasRetry>true</HasRetry></Settings>"
                   "</ActionSettings>")
            .Build();
    const PatchelAction& first = patchel.GetActions()[0];
    const PatchelAction& second = patchel.GetActions()[1];
    ASSERT_TRUE(first.SuccessCriteria.has_value());
    EXPECT_EQ(first.SuccessCriteria->GetOption(), SuccessCriteriaOption::OriginalRelevance);
    ASSERT_TRUE(second.SuccessCriteria.has_value());
    EXPECT_EQ(second.SuccessCriteria->GetCustomRelevance(), "x");
    EXPECT_EQ(first.Settings, nullptr);
    ASSERT_NE(second.Settings, nullptr);
    EXPECT_TRUE(second.Settings->GetHasRetry());

    const VNTPatchel copy = patchel;
    EXPECT_NE(copy.GetActions()[1].Settings.get(), second.Settings.get());
    EXPECT_TRUE(copy.GetActions()[1].Settings->GetHasRetry());
}

// Of the entries that apply to an action (its own field number without a
// content ID, or its content ID in any case), the highest field number wins.
TEST(VNTPatchel, TheLastApplyingEntryWinsWhateverItsKind) {
    struct Entry {
        std::uint32_t number;
        std::string contentID;
        std::string relevance;
    };
    struct Case {
        std::vector<Entry> entries;
        std::optional<std::string> winner;
    };
    const Case cases[] = {
        {{{3, "", "own"}, {7, "aCTION3", "named"}}, "named"},
        {{{3, "", "own"}, {0, "Action3", "named"}}, "own"},
        {{{2, "Action3", "early"}, {6, "ACTION3", "late"}, {3, "", "own"}}, "late"},
        {{{4, "", "other's own"}, {5, "Action30", "other's name"}}, std::nullopt},
    };
    for (const Case& test : cases) {
        ObjectBuilder builder;
        builder.Field("content-id", 3, "Action3");
        for (const Entry& entry : test.entries) {
            const std::string named = entry.contentID.empty() ? "" : " ContentID=\"" + entry.contentID + "\"";
            builder.Field("successcriteria", entry.number,
                          "<ActionSuccessCriteria" + named + "><SuccessCriteria Option=\"CustomRelevance\">" +
                              entry.relevance + "</SuccessCriteria></ActionSuccessCriteria>");
        }
        const VNTPatchel patchel = builder.Build();
        const PatchelAction& action = patchel.GetActions().at(0);
        if (!test.winner) {
            EXPECT_FALSE(action.SuccessCriteria.has_value());
            continue;
        }
        ASSERT_TRUE(action.SuccessCriteria.has_value()) << *test.winner;
        EXPECT_EQ(action.SuccessCriteria->GetCustomRelevance(), *test.winner);
    }
}

// Many actions described in one body each get their own texts, also where
// one content ID begins another's or holds a quote, and keep the order of
// their fields.
TEST(VNTPatchel, EveryActionReadsItsOwnTextsFromOneBody) {
    std::vector<std::string> ids = {"Action1", "Action10", "Act\"ion", "Action2"};
    for (int more = 0; more < 60; ++more) ids.push_back("Z" + std::to_string(60 - more));
    std::string body = "<A href=\"cid:Action2\">stray</A>";
    for (const std::string& id : ids) {
        const std::string anchor = "<A href=\"cid:" + id + "\">";
        body +=
            anchor + kIncludeDirective + "pre " + id + anchor + "link " + id + "</A> post " + id + kIncludeDirective;
    }
    ObjectBuilder builder;
    builder.Field("body", 0, body).Field("content-id", 1000, "Missing");
    for (std::uint32_t number = 0; number < ids.size(); ++number) builder.Field("content-id", number + 1, ids[number]);
    const VNTPatchel patchel = builder.Build();
    ASSERT_EQ(patchel.GetActions().size(), ids.size() + 1);
    for (std::size_t index = 0; index < ids.size(); ++index) {
        const std::string& id = ids[index];
        EXPECT_EQ(patchel.GetActions()[index].Description,
                  (ActionDescription{"pre " + id + "&nbsp;", "link " + id, "&nbsp; post " + id}))
            << id;
        EXPECT_EQ(ExtractActionDescription(body, id), patchel.GetActions()[index].Description) << id;
    }
    EXPECT_EQ(patchel.GetActions().back().Description, MakeDefaultActionDescription());
}

TEST(VNTPatchel, MessageFieldIsKeptAsUTF8) {
    const VNTPatchel patchel = ObjectBuilder().Field("message", 0, ToUTF8Text("Caf\xe9 <b>")).Build();
    EXPECT_TRUE(patchel.HasMessageField());
    EXPECT_EQ(patchel.GetMessage().GetText(), "Caf\xe9 <b>");
    const VNTPatchel derived =
        ObjectBuilder()
            .Field("body", 0, "a" + kIncludeDirective + "b" + kIncludeDirective + "desc" + kIncludeDirective)
            .Build();
    EXPECT_FALSE(derived.HasMessageField());
    EXPECT_EQ(derived.GetMessage().GetText(), "desc");
}

TEST(VNTPatchel, AnalysisPropertiesFromTheTemplateOrTheIDList) {
    const std::string templateText =
        "Content-Type: multipart/related; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: "
        "application/x-vantrel-zazadivi-property\r\nSubject: Name\r\nX-Property-ID: 2\r\n\r\nnames\r\n--B--\r\n";
    RetrievedPropertyIndex index;
    index[12] = RetrievedPropertyID{1, 2, 3};
    index[13] = RetrievedPropertyID{1, 2, 4};
    const VNTPatchel fromTemplate = ObjectBuilder()
                                        .Field("patchel type", 0, "analysis")
                                        .Field("content-id", 1, "Action1")
                                        .Field("actiontype", 1, "Application/X-Vantrel-Analysis-Template")
                                        .Field("actionscript", 1, templateText)
                                        .Field("propertyidset", 0, "12\t")
                                        .Build(index);
    ASSERT_EQ(fromTemplate.GetAnalysisProperties().size(), 1u);
    EXPECT_EQ(fromTemplate.GetAnalysisPropertyIDs(), (RetrievedPropertyIDSet{RetrievedPropertyID{7, 40, 2}}));

    const VNTPatchel fromList =
        ObjectBuilder().Field("patchel type", 0, "Analysis").Field("propertyidset", 0, "12\t13").Build(index);
    EXPECT_EQ(fromList.GetAnalysisPropertyIDs(), (RetrievedPropertyIDSet{RetrievedPropertyID{1, 2, 3}}));
    const VNTPatchel both =
        ObjectBuilder().Field("patchel type", 0, "Analysis").Field("propertyidset", 0, "12\t13\t99\t").Build(index);
    EXPECT_EQ(both.GetAnalysisPropertyIDs().size(), 2u);
    EXPECT_THROW(ObjectBuilder().Field("patchel type", 0, "Analysis").Field("propertyidset", 0, "x\t").Build(index),
                 NotANumeral);
}

TEST(VNTPatchel, AnalysisAccessorsOfOtherKindsLogARequirementFailure) {
    CapturedLines record;
    LogWriterRegistration registration(
        std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"critical"}));
    const VNTPatchel task = ObjectBuilder().Field("patchel type", 0, "Task").Build();
    EXPECT_TRUE(task.GetAnalysisProperties().empty());
    LogManager::Instance().Flush();
    ASSERT_EQ(record.Lines().size(), 1u);
    EXPECT_NE(record.Lines()[0].find("REQUIREMENT FAILURE: IsAnalysisTemplate()"), std::string::npos);
}

TEST(VNTPatchel, SiteNamesAndFlags) {
    const VNTPatchel actionSite = ObjectBuilder("actionsite").Parent(1).Build();
    EXPECT_TRUE(actionSite.IsActionSite());
    EXPECT_TRUE(actionSite.IsDeleted());
    EXPECT_FALSE(actionSite.GetSiteBaseName().has_value());
    EXPECT_EQ(ObjectBuilder("Plain").Build().GetSiteBaseName(), std::optional<std::string>("Plain"));
    EXPECT_THROW(ObjectBuilder("Updates__x").Build(), NotANumeral);

    const VNTPatchel group = ObjectBuilder()
                                 .Field("patchel type", 0, "COMPUTERGROUP")
                                 .Field("EvaluateMembershipOnClient", 0, "TRUE")
                                 .Field("wizarddatastore", 0, "store")
                                 .Field("wizardname", 0, "name")
                                 .Build();
    EXPECT_EQ(group.GetKind(), PatchelKind::ComputerGroup);
    EXPECT_TRUE(group.IsAutomaticGroup());
    EXPECT_FALSE(group.GetWizardLink().has_value());
    EXPECT_THROW(ObjectBuilder().Field("patchel type", 0, "Marmalade").Build(), UnknownPatchelType);
}

TEST(VNTPatchel, BaselineFieldsAreParsed) {
    const VNTPatchel baseline =
        ObjectBuilder()
            .Field("patchel type", 0, "Baseline")
            .Field("componentsxml", 0,
                   "<BaselineComponentCollection><BaselineComponentGroup><BaselineComponent Name=\"a\" "
                   "IncludeInRelevance=\"true\"/></BaselineComponentGroup></BaselineComponentCollection>")
            .Field("baselinesettings", 0,
                   "<ActionSettings><Settings><Reapply>true</Reapply></Settings></ActionSettings>")
            .Build();
    ASSERT_EQ(baseline.GetBaselineComponents().size(), 1u);
    ASSERT_NE(baseline.GetBaselineSettings(), nullptr);
    EXPECT_TRUE(baseline.GetBaselineSettings()->GetReapply());
    EXPECT_THROW(ObjectBuilder().Field("componentsxml", 0, "<Other/>").Build(), InvalidBaselineComponentCollectionXML);
    EXPECT_GT(baseline.EstimateHeapSize(), 0u);
}
