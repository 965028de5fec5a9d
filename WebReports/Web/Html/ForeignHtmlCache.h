#pragma once
// Someone else's content sanitized once and shared by its views. Every
// frame of foreign content (SandboxedFrame.h) takes its sanitized markup
// from here: the markup of the same content for the same place (the same
// bytes, the path of its base address, this server's configured origins and
// the version of the files read beside it: their BLAKE2b digest)
// is made once and kept, up to kForeignHtmlCacheBytes in all (the least
// recently shown given up first); a content asked for again while it is
// being sanitized waits for that run. The page checks the viewer's rights
// and reads the content before it asks: a view reaches only the markup of
// bytes it holds itself, so the cache is never a way around a right.
//
// The runs are bounded: at most kForeignSanitizingRunsAtOnce at once, with
// at most kForeignSanitizingBytesAtOnce of content among them (a larger
// content runs alone). A view that waits for a run waits its turn: the
// turns go round the viewers that wait, one run each, so that one viewer's
// many views hold no other viewer's behind them; every view is answered.
// While a view waits for another view's run it holds no copy of its
// content; the views that wait for runs of their own hold at most
// kForeignWaitingBytesHeld of content in all, and a view past it keeps its
// content in a temporary file of its own (deleted when it is closed) until
// its turn. A content whose files are read beside it (ForeignHtmlPlace::
// files: a Patchel's description with its site's pictures) is kept by the
// version of those files (ForeignHtmlPlace::filesVersion), and sanitized at
// every view without one.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "WebReports/Web/Html/ForeignHtml.h"

// The bounds (bytes of markup kept, runs at once, content among them,
// content that waiting views hold).
inline constexpr std::size_t kForeignHtmlCacheBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kForeignSanitizingRunsAtOnce = 2;
inline constexpr std::size_t kForeignSanitizingBytesAtOnce = 8 * 1024 * 1024;
inline constexpr std::size_t kForeignWaitingBytesHeld = 16 * 1024 * 1024;

// The sanitized markup, escaped as a frame's srcdoc attribute holds it.
struct FramedForeignHtml {
    std::string escapedMarkup;
    bool scriptsLeftOut = false;
};

// The content sanitized for a frame of the place, for the viewer (whose
// turn it waits for). The content is taken: a view that finds its markup
// made or being made lets go of it at once.
std::shared_ptr<const FramedForeignHtml> SanitizeForeignHtmlForFrame(std::string html, const ForeignHtmlPlace& place,
                                                                     std::string_view viewer);
