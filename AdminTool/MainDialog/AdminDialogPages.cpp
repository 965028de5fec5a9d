/*
 * Keeps one process-wide list of page makers, in the order they were registered, and holds the
 * same mutex around every access.
 */
#include "AdminTool/MainDialog/AdminDialogPages.h"
#include "AdminTool/MainDialog/AdminDialogPagesInternal.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& PagesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Made at first use, so registering works even during static initialization.
std::vector<AdminDialogPageMaker>& Pages() {
    static std::vector<AdminDialogPageMaker> pages;
    return pages;
}

}  // namespace

void RegisterAdminDialogPage(AdminDialogPageMaker maker) {
    const std::lock_guard<std::mutex> lock(PagesMutex());
    Pages().push_back(std::move(maker));
}

std::vector<AdminDialogPageMaker> GetRegisteredAdminDialogPages() {
    const std::lock_guard<std::mutex> lock(PagesMutex());
    // Returns a copy, so the caller can run the makers without holding the lock.
    return Pages();
}

void ClearRegisteredAdminDialogPages() {
    const std::lock_guard<std::mutex> lock(PagesMutex());
    Pages().clear();
}
