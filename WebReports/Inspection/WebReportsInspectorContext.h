#pragma once
// The inspector context the server hands to the engine while an expression
// runs against one request's web-reports data: the engine's InspectorContext
// and the two look-ups over the loaded engine and inspector libraries, with
// the request's data context for the inspectors of the web-reports data. The
// context only borrows the data context.

#include <cstddef>

#include "Platform/Engine/EngineInterface.h"

class WebReportsDataContext;

// Two plain function pointers over the loaded engine and inspector libraries
// (for the engine; no deliverable of this system calls them).
struct InspectorLibraryContext {
    void* (*FindLoadedLibrary)(const char* name, std::size_t length) = nullptr;
    void* (*GetLoadedLibrary)(unsigned index) = nullptr;
};

class WebReportsInspectorContext : public InspectorContext, public InspectorLibraryContext {
public:
    explicit WebReportsInspectorContext(WebReportsDataContext* dataContext);
    WebReportsInspectorContext(const WebReportsInspectorContext&) = delete;
    WebReportsInspectorContext& operator=(const WebReportsInspectorContext&) = delete;
    ~WebReportsInspectorContext() override = default;

    WebReportsDataContext* GetDataContext() const { return dataContext_; }

private:
    WebReportsDataContext* dataContext_;
};
