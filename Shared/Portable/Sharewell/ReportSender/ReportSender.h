#pragma once
// The address a report file came from, kept with the file itself: the root
// server names it in an extended attribute of each report file it stores
// ("user.vantrel.sender", the address as dotted text), and the filling
// service reads it to bound what one sender's archives may cost it. The
// attribute travels with the file's inode, so the file's name and content
// stay as they are for every other reader.
//
// A file system without user attributes stores the files all the same:
// writing then fails quietly and such files have no sender.

#include <cstdint>
#include <string>
#include <string_view>

#include "Sharewell/Files/FileLocation.h"

// "a.b.c.d" of an IPv4 address in host byte order.
std::string FormatReportSender(std::uint32_t address);

// Names the sender of the file; false when the file system refused.
bool WriteReportSender(const FileLocation& file, const std::string& sender) noexcept;

// Takes the sender away from a file that is written over (HandedBackReports.h),
// so that a post without one names none; false when a sender stays.
bool ClearReportSender(const FileLocation& file) noexcept;

// The sender the file names; "" when it names none.
std::string ReadReportSender(const FileLocation& file);

// The IPv4 address (host byte order) of the sender the file at the path
// names; 0 when it names none, or names no "a.b.c.d" address.
std::uint32_t ReadReportSenderAddress(const std::string& path) noexcept;

// The agent behind a relay. A relay that forwards a post holding one agent's
// files names that agent in the request header below; the root server that
// stores the post keeps the name beside the sender ("user.vantrel.agent",
// dotted text), so that what the file costs can be charged to that agent
// within the relay's own share. The name is the relay's word: it never buys
// the relay more than the relay's own share, only divides that share.
inline constexpr const char* kRelayedAgentHeader = "x-vnt-relayed-for";

// Names the agent behind the sender; false when the file system refused.
bool WriteReportAgent(const FileLocation& file, const std::string& agent) noexcept;

// Takes the agent's name away (a file written over, as ClearReportSender).
bool ClearReportAgent(const FileLocation& file) noexcept;

// The agent the file names; "" when it names none.
std::string ReadReportAgent(const FileLocation& file);

// The IPv4 address (host byte order) of "a.b.c.d"; 0 for any other text.
std::uint32_t ParseReportSenderAddress(std::string_view text) noexcept;
