#pragma once
// The filter pages: "CreateFilter", where a user builds the report filter of
// the login from classes of conditions; "FilterValueFrame", the values one
// class can take, posted back to "CreateFilter"; "ManageFilters", the saved
// filters the user may see with their edit, delete and rename links; and the
// handlers "SaveFilterPage" (the save and rename form, and saving) and
// "DeleteFilter", with their confirmations when a filter restricts users or
// a name is taken.
//
// The report filter the pages edit travels in the request (Data/Filters/
// FilterParameters.h); the router has read it before a page runs. Saving,
// renaming and deleting take a change only from a posted form with the
// login's form token, and only the owner or an administrator deletes a
// filter.

#include <memory>
#include <string>
#include <vector>

#include "WebReports/Web/ReportCore/ReportBase.h"

class URLParameters;
class WebReportsFilter;
class WebReportsUser;

class ReportCreateFilter : public ReportBase {
public:
    using ReportBase::ReportBase;
    void PrintReport() override;

private:
    void PrintCurrentFilter();
    // A section per filter class (saved filters, databases, sites,
    // computers with their properties, Patchels), each class a link that
    // opens its values.
    void WriteFilterClassSections();
};

class ReportFilterValue : public ReportBase {
public:
    using ReportBase::ReportBase;
    void PrintReport() override;
};

class ReportManageFilter : public ReportBase {
public:
    using ReportBase::ReportBase;
    void PrintReport() override;
};

void HandleSaveFilterPage(PageContext& page);
void HandleDeleteFilter(PageContext& page);

// Stores the report filter as the user's filter of that name.
void SaveActiveFilterAs(const std::string& name, WebReportsDataContext& context, const WebReportsUser& user);

// The inline scripts of the pages.
std::string FilterClassSubmitScript();
std::string ShowAllFiltersScript(const WebReportsUser& user);
std::string AllFilterIDsScript(const WebReportsUser& user, const std::vector<WebReportsFilter>& filters);
// The element id of a saved filter's section: its name and owner joined by
// "_", with every byte but letters and digits other than "x" written as "x"
// and its code.
std::string FilterSectionID(const WebReportsFilter& filter);

// Installs the report classes and handlers of the filter pages.
void InstallFilterPages();
