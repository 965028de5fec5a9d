// The order of the inspector context's virtual operations is the contract
// with the session-inspector library, which calls them by their place in the
// table of virtual functions: each operation must sit right after the one
// before it, from IsConsoleContext (after the destructor) to
// ReleaseObjectHolder and the look-ups by key after it. The place is read
// from the pointer to the virtual member, which under the Itanium C++ ABI
// holds the operation's byte offset in the table plus one.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "WebReports/Web/Inspection/WebReportsInspectorContext.h"

namespace {

using Context = DatastoreInspectorContext;

template <typename Member>
std::ptrdiff_t SlotOf(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::uintptr_t), "an Itanium pointer to member function");
    std::uintptr_t words[2];
    std::memcpy(words, &member, sizeof words);
    EXPECT_EQ(words[0] % sizeof(void*), 1U) << "a virtual operation";
    EXPECT_EQ(words[1], 0U) << "no adjustment of this: the interface is the first base";
    return static_cast<std::ptrdiff_t>((words[0] - 1) / sizeof(void*));
}

#define SLOT(name) std::make_pair(std::string(#name), SlotOf(&Context::name))

TEST(InspectorSlotOrder, EveryOperationFollowsTheOneBeforeIt) {
    const std::vector<std::pair<std::string, std::ptrdiff_t>> slots = {
        // Identities, computers, groups and properties.
        SLOT(IsConsoleContext),
        SLOT(IsWebReportsContext),
        SLOT(MakePatchelObject),
        SLOT(MakeActionObject),
        SLOT(MakeComputerObject),
        SLOT(MakeComputerGroupObject),
        SLOT(MakePropertyObject),
        SLOT(MakeActivationObject),
        SLOT(MakeSiteObject),
        SLOT(MakeUserObject),
        SLOT(MakeWizardObject),
        SLOT(MakeUnmanagedAssetObject),
        SLOT(MakeUnmanagedAssetFieldObject),
        SLOT(MakeFilterObject),
        SLOT(GetDatabaseName),
        SLOT(GetAllComputers),
        SLOT(GetCurrentComputer),
        SLOT(GetLastReportTime),
        SLOT(GetAllComputerGroups),
        SLOT(GetComputerGroup),
        SLOT(GetComputerGroupMembers),
        SLOT(GetProperty),
        SLOT(GetAllProperties),
        SLOT(FindPropertyByName),
        SLOT(GetPropertyReportingComputers),
        SLOT(GetReservedPropertyObject),
        SLOT(GetPropertyResult),
        SLOT(GetStatisticalBins),
        // Sites and Patchels.
        SLOT(GetAllSites),
        SLOT(GetSite),
        SLOT(GetActionSite),
        SLOT(GetUserByName),
        SLOT(GetCustomSite),
        SLOT(IsSiteGloballyReadable),
        SLOT(GetSiteReaders),
        SLOT(GetSiteWriters),
        SLOT(GetSiteOwners),
        SLOT(GetSiteSubscribedComputers),
        SLOT(MakeSitePatchelObject),
        SLOT(IsPatchelResultKnown),
        SLOT(GetAllPatchels),
        SLOT(GetCurrentPatchel),
        SLOT(GetPatchelBody),
        SLOT(GetPatchel),
        SLOT(GetApplicableComputers),
        SLOT(GetResultComputers),
        SLOT(GetApplicableComputerCount),
        SLOT(GetUnlockedComputerCount),
        SLOT(GetOpenActionCount),
        SLOT(IsGloballyVisible),
        SLOT(IsLocallyVisible),
        SLOT(IsRelevant),
        SLOT(GetFirstBecameRelevant),
        SLOT(GetLastBecameRelevant),
        SLOT(GetLastBecameNonrelevant),
        // Actions, users, activations, history, wizards, assets and comments.
        SLOT(GetAllActions),
        SLOT(GetAction),
        SLOT(GetActionSourcePatchel),
        SLOT(GetTargetedComputers),
        SLOT(GetActionReportingComputers),
        SLOT(GetMemberActions),
        SLOT(GetDependencyActions),
        SLOT(GetMiddleActions),
        SLOT(HasActionResult),
        SLOT(GetActionResult),
        SLOT(GetComponentSourcePatchel),
        SLOT(GetAllUsers),
        SLOT(GetUser),
        SLOT(GetCurrentConsoleUser),
        SLOT(HasCustomContentRight),
        SLOT(IsAdministrator),
        SLOT(GetActivations),
        SLOT(GetBestActivation),
        SLOT(GetActivation),
        SLOT(GetActivationAnalysis),
        SLOT(GetComputerCountHistory),
        SLOT(GetPatchelCountHistory),
        SLOT(GetAllWizards),
        SLOT(GetWizard),
        SLOT(GetCurrentWizard),
        SLOT(GetAllUnmanagedAssets),
        SLOT(GetUnmanagedAsset),
        SLOT(GetUnmanagedAssetField),
        SLOT(GetUnmanagedAssetSource),
        SLOT(GetCurrentUnmanagedAsset),
        SLOT(GetComputerComments),
        SLOT(GetActionComments),
        SLOT(GetPatchelComments),
        // Link texts, filters, wizard variables, deployment options, XML and release.
        SLOT(GetUnmanagedAssetLinkHref),
        SLOT(GetWizardLinkHref),
        SLOT(GetComputerLinkHref),
        SLOT(GetUserLinkHref),
        SLOT(GetActionLinkHref),
        SLOT(GetPatchelLinkHref),
        SLOT(GetAllFilters),
        SLOT(GetFilter),
        SLOT(GetFilterComputerSet),
        SLOT(GetFilterPatchelSet),
        SLOT(GetFilterTaskSet),
        SLOT(GetFilterBaselineSet),
        SLOT(GetFilterAnalysisSet),
        SLOT(GetFilterActionSet),
        SLOT(GetFilterComputerGroupSet),
        SLOT(GetFilterUserSet),
        SLOT(ReservedOperation),
        SLOT(GetWizardVariable),
        SLOT(GetWizardVariableNames),
        SLOT(GetAllDeploymentOptions),
        SLOT(GetDeploymentOptions),
        SLOT(FindDeploymentOptions),
        SLOT(GetPropertiesXML),
        SLOT(GetPatchelsXML),
        SLOT(GetActionsXML),
        SLOT(ReleaseObjectHolder),
        // Look-ups by key, after the others.
        SLOT(FindComputers),
        SLOT(FindPatchels),
        SLOT(FindActions),
        SLOT(GetRelevantPatchels),
        SLOT(GetAllComputersInOneBlock),
    };
    ASSERT_EQ(slots.size(), 119U) << "every operation after the destructor";
    // The destructor comes first: under this ABI it fills two entries (the
    // complete and the deleting destructor).
    EXPECT_EQ(slots.front().second, 2);
    for (std::size_t i = 1; i < slots.size(); ++i)
        EXPECT_EQ(slots[i].second, slots[i - 1].second + 1) << slots[i].first << " after " << slots[i - 1].first;
}

TEST(InspectorSlotOrder, TheEngineContextComesFirstAndTheInterfaceIsReachedByCast) {
    // The engine knows the context as InspectorContext; the inspectors find
    // the operations by a cast that tests the run-time type.
    WebReportsInspectorContext web(nullptr);
    InspectorContext* engineContext = &web;
    EXPECT_EQ(static_cast<void*>(engineContext), static_cast<void*>(&web));
    EXPECT_EQ(dynamic_cast<DatastoreInspectorContext*>(engineContext), static_cast<DatastoreInspectorContext*>(&web));
    // Another engine context (hidden from the compiler, which would know the
    // answer) has no operations.
    InspectorContext other;
    InspectorContext* volatile otherContext = &other;
    EXPECT_EQ(dynamic_cast<DatastoreInspectorContext*>(otherContext), nullptr);

    // The engine's two look-ups over the loaded libraries (none loaded here).
    ASSERT_NE(web.FindLoadedLibrary, nullptr);
    ASSERT_NE(web.GetLoadedLibrary, nullptr);
    EXPECT_EQ(web.FindLoadedLibrary("libVNTEngine.so", 15), nullptr);
    EXPECT_EQ(web.GetLoadedLibrary(0), nullptr);
}

}  // namespace
