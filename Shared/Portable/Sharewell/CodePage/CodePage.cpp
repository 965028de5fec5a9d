#include "Sharewell/CodePage/CodePage.h"

#include <atomic>
#include <string>

#include "Sharewell/CodePage/SingleByteCodePage.h"

namespace {
std::atomic<unsigned> ansiCodePage{kCodePageWindows1252};
}

UnsupportedCodePage::UnsupportedCodePage(unsigned codePage)
    : std::invalid_argument("code page " + std::to_string(codePage) + " is not supported"), codePage_(codePage) {}

unsigned GetAnsiCodePage() noexcept { return ansiCodePage.load(std::memory_order_relaxed); }

void SetAnsiCodePage(unsigned codePage) {
    if (!IsSingleByteCodePageSupported(codePage)) throw UnsupportedCodePage(codePage);
    ansiCodePage.store(codePage, std::memory_order_relaxed);
}

bool IsSingleByteCodePageSupported(unsigned codePage) noexcept { return FindSingleByteCodePage(codePage) != nullptr; }
