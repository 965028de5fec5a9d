/*
 * Splits the body of a registration answer into lines and sorts it by its first line into one kind
 * of reply, filling just the fields that kind has. What fits no form stays Unreadable, the kind a
 * new reply starts with, and its text says what came instead.
 */
#include "RootServer/ClientRegister/RegistrationReplyReader.h"

#include "Sharewell/Base/Numerals.h"

namespace {

// A line past the end reads as 0, so callers need no check of their own.
std::uint64_t NumberOf(const std::vector<std::string>& lines, std::size_t at) {
    return at < lines.size() ? ParseUInt64NumeralWithDefault(ConstData(lines[at]), 0) : 0;
}

std::uint32_t Number32Of(const std::vector<std::string>& lines, std::size_t at) {
    return at < lines.size() ? ParseUInt32NumeralWithDefault(ConstData(lines[at]), 0) : 0;
}

}  // namespace

// A final line end adds no empty line, while an empty line at the start is kept: "\r\nError:
// x\r\n" gives "" and "Error: x", the form the Error branch expects.
std::vector<std::string> SplitReplyLines(const std::string& body) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        // Without a last "\n" this steps past the size, which ends the loop.
        start = end + 1;
    }
    return lines;
}

RegistrationReply ReadRegistrationReply(int status, const std::string& body) {
    RegistrationReply reply;
    if (status != 200) {
        reply.text = "the answer's status was " + std::to_string(status);
        return reply;
    }
    const std::vector<std::string> lines = SplitReplyLines(body);
    const std::string first = lines.empty() ? std::string() : lines[0];
    // Success, id, port, version, resend pending, report sequence, resend
    // second argument.
    if (first == "Success" && lines.size() >= 7 && NumberOf(lines, 1) != 0) {
        // A "Success" with too few lines or with id 0 gets past this branch and matches none
        // below, so it ends as Unreadable and no agent is listed under id 0.
        reply.kind = RegistrationReply::Kind::Registered;
        reply.computerID = NumberOf(lines, 1);
        reply.resendPending = lines[4] == "1";
        reply.reportSequence = Number32Of(lines, 5);
        reply.resendArgument2 = Number32Of(lines, 6);
    } else if (first == "Invalid Sequence Number") {
        reply.kind = RegistrationReply::Kind::InvalidSequence;
    } else if (first == "RelayRejectClient" && lines.size() >= 3 &&
               (lines[1] == "TooManyChildren" || lines[1] == "TooManyChildRelays")) {
        reply.kind = lines[1] == "TooManyChildren" ? RegistrationReply::Kind::TooManyChildren
                                                   : RegistrationReply::Kind::TooManyChildRelays;
        reply.count = Number32Of(lines, 2);
    } else if (first == "RelayRejectClient") {
        reply.kind = RegistrationReply::Kind::Rejected;
        // Kept whole, first line included, because ReplyRelayReject sends it on as its body.
        reply.text = body;
    } else if (first.empty() && lines.size() >= 2 && lines[1].rfind("Error: ", 0) == 0) {
        reply.kind = RegistrationReply::Kind::Error;
        // Drops the 7 characters of "Error: ".
        reply.text = lines[1].substr(7);
    } else {
        // Quotes at most 200 bytes, which bounds the messages built from this text.
        reply.text = body.empty() ? "the answer was empty" : "the answer began \"" + body.substr(0, 200) + "\"";
    }
    return reply;
}
