#pragma once
// The Patchel pages:
// - the lists of Patchels, relevant Patchels, tasks and baselines (report
//   types "tf", "rf", "tl", "bl", ReportPatchelList) with their affected,
//   remediated and action counts, searchable by "PatchelNameBegins";
// - "Hidden Items" (report type "hf", administrators only): the hidden
//   Patchels, tasks, baselines and analyses in four tables;
// - the page of one Patchel or task ("SinglePatchelReport",
//   "SingleTaskReport") and the actions taken from one Patchel
//   ("OpenActionsOnPatchel");
// - the page of one baseline ("SingleBaselineReport") with its components;
// - "Patchel Progress" ("PatchelProgressReport", report type "fp") with its
//   choosing form and the storing step of the saved-report page.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Store/Patchel/PatchelIDs.h"
#include "WebReports/Web/ReportCore/ReportBase.h"

class ReportPatchelList : public ReportBase {
public:
    explicit ReportPatchelList(PageContext& context) : ReportBase(context) { pageFlag = 2; }
    void PrintReport() override;
};

class ReportHiddenItem : public ReportBase {
public:
    explicit ReportHiddenItem(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

class ReportSinglePatchel : public ReportBase {
public:
    explicit ReportSinglePatchel(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

class ReportSinglePatchelActions : public ReportBase {
public:
    explicit ReportSinglePatchelActions(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

class ReportSingleBaseline : public ReportBase {
public:
    explicit ReportSingleBaseline(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

class ReportPatchelProgress : public ReportBase {
public:
    ReportPatchelProgress(PageContext& context, bool editForm) : ReportBase(context), editForm_(editForm) {}
    // As the saved-report page builds it for the storing step.
    ReportPatchelProgress(WebReportsHTML& pageWriter, WebReportsDataContext& pageContext, URLParameters& pageParameters,
                          WebReportsUser& pageUser, CookieJar& pageCookies)
        : ReportBase(pageWriter, pageContext, pageParameters, pageUser, pageCookies), editForm_(false) {}
    void PrintReport() override;

    // The saved-report page's step for this report: the three ways the
    // stored report may choose its Patchels when it opens.
    void PrintStoreChoice();
    // Turns a stored choice (PreviouslyStored) into explicit "PatchelParam"
    // values: the stored ones, then the last Patchels acted upon, then the
    // last that became relevant, each once.
    void ExpandStoredChoice(URLParameters& choice);
    // The distinct Patchels of the newest actions, at most count.
    void CollectLastActedUponPatchels(const VNTPatchelIDSet& visible, std::uint32_t count,
                                      std::vector<VNTPatchelID>& output);
    // The Patchels that last became relevant most recently, newest first,
    // at most count.
    void CollectLastRelevantPatchels(const VNTPatchelIDSet& visible, std::uint32_t count,
                                     std::vector<VNTPatchelID>& output);

private:
    void PrintEditForm();
    void PrintProgress();

    bool editForm_;
};

// Installs the Patchel report classes in the report factory.
void InstallPatchelReports();
