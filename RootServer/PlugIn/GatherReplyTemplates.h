#pragma once
// The fixed texts from which the gather commands build their reply heads, and
// the names the gathering code shares. A gather reply is assembled in this
// order: status line; date header, the date, "\r\n"; fixed headers; local
// address header, the server's address, "/"; the reply's own headers, each
// introduced by "\r\n"; directory date header and the date; length header
// and the body length in decimal; head end; then the body. No template ends
// with "\r\n", so each following one starts the next line.

inline constexpr const char* kGatherReplyStatusLine = "HTTP/1.1 200\r\n";
inline constexpr const char* kGatherReplyFixedHeaders =
    "MIME-Version: 1.0\r\nExpires: 0\r\nPragma: no-cache\r\nCache-Control: private\r\nCache-Control: "
    "no-cache\r\nContent-type: text/plain";
inline constexpr const char* kGatherReplyDateHeader = "Date: ";
inline constexpr const char* kGatherReplyLocalAddressHeader = "\r\nx-vnt-http-local-addr: ";
inline constexpr const char* kGatherReplyDirectoryDateHeader = "\r\nx-vantrel-directory-server-date: ";
inline constexpr const char* kGatherReplyLengthHeader = "\r\ncontent-length: ";
inline constexpr const char* kGatherReplyHeadEnd = "\r\n\r\n";

// The gather mirror's site map file and its stem.
inline constexpr const char* kGatherMapFileName = "vnemapfile.xml";
inline constexpr const char* kGatherMapFileStem = "vnemapfile";
// The agent's data folder, which the download engine and site gathering share.
inline constexpr const char* kAgentDataFolderName = "__VNTData";
// The propagation server's protocol versions.
inline constexpr const char* kPropagationVersion = "1.2";
