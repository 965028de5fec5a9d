/*
 * Supplies the engine's inspector context with library look-ups, both answered by the shared
 * LoadedLibraryList, and with the request's data context.
 */
#include "WebReports/Inspection/WebReportsInspectorContext.h"

#include "WebReports/Relevance/LoadedLibraryList.h"

namespace {

// A plain function pointer carries no object, hence the global instance.
void* FindLoadedLibraryByName(const char* name, std::size_t length) {
    return LoadedLibraryList::Instance().FindByName(name, length);
}

void* GetLoadedLibraryByIndex(unsigned index) { return LoadedLibraryList::Instance().GetModule(index); }

}  // namespace

WebReportsInspectorContext::WebReportsInspectorContext(WebReportsDataContext* dataContext) : dataContext_(dataContext) {
    FindLoadedLibrary = &FindLoadedLibraryByName;
    GetLoadedLibrary = &GetLoadedLibraryByIndex;
}
