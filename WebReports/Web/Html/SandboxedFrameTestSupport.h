#pragma once
// For tests of pages that show what someone else wrote in a sandboxed frame
// (SandboxedFrame.h): whether a written page holds the frame, its opening
// tag, and the frame's document read back from its srcdoc attribute.

#include <string>
#include <utility>

// The frame's opening tag up to its srcdoc attribute; "" without a frame.
inline std::string SandboxedFrameTag(const std::string& page) {
    const std::size_t frame = page.find("<iframe id=\"wr_customReportFrame\"");
    if (frame == std::string::npos) return std::string();
    return page.substr(frame, page.find("srcdoc=", frame) - frame);
}

inline bool HoldsSandboxedFrame(const std::string& page) { return !SandboxedFrameTag(page).empty(); }

// The frame's document, the attribute's escapes undone; "" without a frame.
inline std::string SandboxedFrameDocument(const std::string& page) {
    const std::string marker = "srcdoc=\"";
    const std::size_t start = page.find(marker);
    if (start == std::string::npos) return std::string();
    const std::size_t end = page.find('"', start + marker.size());
    std::string text = page.substr(start + marker.size(), end - start - marker.size());
    for (const auto& [escaped, plain] : {std::pair<std::string, std::string>{"&quot;", "\""},
                                         {"&#39;", "'"},
                                         {"&lt;", "<"},
                                         {"&gt;", ">"},
                                         {"&amp;", "&"}}) {
        for (std::size_t at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at + 1))
            text.replace(at, escaped.size(), plain);
    }
    return text;
}
