/*
 * Turns the outcome of a registration into a plain-text answer with status 200, written to the
 * client in one call. The outcome stands twice in each answer: as lines of the body and as
 * headers. ReadRegistrationReply takes the body apart by line number, so the order of the lines is
 * a contract between the two. As refusals carry status 200 too, a reader tells them from a success
 * by the first line.
 */
#include "RootServer/ClientRegister/RegistrationReplies.h"

#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"

namespace {

const std::string kRegistrationVersion = kClientRegisterVersion;

std::string DecimalText(std::uint64_t value) { return FormatUnsignedDecimal(value); }

// The headers given are a block in which each line already ends with CR LF; the callers here add
// it.
void ReplyPlainText(ClientWriter& writer, const std::string& body, const std::string& headers) {
    WritePlainTextResponseWithHeaders(writer, ConstData(body), headers.c_str(), 200);
}

// Ends with CR LF, so a caller can append its next header directly.
std::string StatusAndVersion(const char* status) {
    return std::string("x-vantrel-clientregister-status: ") + status +
           "\r\nx-vantrel-clientregister-version: " + kRegistrationVersion + "\r\n";
}

}  // namespace

// Looks the name up in a copy of the server list, and asks Contains before Get so that an unlisted
// id leaves the name empty: id 3 named "north" gives "x-vantrel-server: 3;north", unlisted
// "x-vantrel-server: 3;".
std::string MakeServerHeader(ClientRegistrationList& list, const ClientRegisterConfiguration& configuration) {
    const ReplicationServerList servers = list.CopyReplicationServerList();
    const std::uint32_t id = configuration.ThisServerID;
    const std::string name = servers.Contains(id) ? servers.Get(id).serverName : std::string();
    return "x-vantrel-server: " + DecimalText(id) + ";" + name;
}

void ReplyRegistered(ClientWriter& writer, ClientRegistrationList& list,
                     const ClientRegisterConfiguration& configuration, std::uint64_t computerID,
                     const RegistrationOutcome& outcome) {
    // Id 42, port 52311 and a waiting command with sequence 57 and argument 9 give
    // "42,52311,1,57,9".
    const std::string fields = DecimalText(computerID) + "," + DecimalText(configuration.UDPMessagePort) + "," +
                               (outcome.resendPending ? "1" : "0") + "," + DecimalText(outcome.reportSequence) + "," +
                               DecimalText(outcome.resendArgument2);
    const std::string headers = "x-vantrel-clientregister-status: Success\r\nx-vantrel-zazadivi-computerid: " + fields +
                                "\r\nx-vantrel-clientregister-version: " + kRegistrationVersion +
                                "\r\nx-vantrel-localrelay-version: " + kRegistrationVersion + "\r\n" +
                                MakeServerHeader(list, configuration) + "\r\n";
    // Seven lines, of which the reader takes index 1 (id), 4 (resend pending), 5 (report sequence)
    // and 6 (argument). A line put in between would shift those after it; fewer than seven make
    // the answer unreadable.
    const std::string body = "Success\r\n" + DecimalText(computerID) + "\r\n" +
                             DecimalText(configuration.UDPMessagePort) + "\r\n" + kRegistrationVersion + "\r\n" +
                             (outcome.resendPending ? "1" : "0") + "\r\n" + DecimalText(outcome.reportSequence) +
                             "\r\n" + DecimalText(outcome.resendArgument2) + "\r\n";
    ReplyPlainText(writer, body, headers);
}

void ReplyInvalidSequence(ClientWriter& writer, ClientRegistrationList& list,
                          const ClientRegisterConfiguration& configuration) {
    ReplyPlainText(writer, "Invalid Sequence Number\r\n",
                   StatusAndVersion("Invalid Sequence Number") + MakeServerHeader(list, configuration) + "\r\n");
}

// The flag picks the header's name and the reason line together, so both name the same limit; the
// count goes on the third line, where the reader looks for it.
void ReplyTooManyChildren(ClientWriter& writer, ClientRegistrationList& list,
                          const ClientRegisterConfiguration& configuration, bool relays, std::uint32_t count) {
    const char* header =
        relays ? "x-vantrel-clientregister-toomanychildrelays" : "x-vantrel-clientregister-toomanychildren";
    const char* reason = relays ? "TooManyChildRelays" : "TooManyChildren";
    ReplyPlainText(writer, std::string("RelayRejectClient\r\n") + reason + "\r\n" + DecimalText(count) + "\r\n",
                   StatusAndVersion("RelayRejectClient") + header + ": " + DecimalText(count) + "\r\n" +
                       MakeServerHeader(list, configuration) + "\r\n");
}

// Carries no server header, unlike the other replies. The body goes out unchanged, which lets a
// relay hand on its parent's whole refusal.
void ReplyRelayReject(ClientWriter& writer, const std::string& body) {
    ReplyPlainText(writer, body, StatusAndVersion("RelayRejectClient"));
}
