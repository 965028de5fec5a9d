#pragma once
// What root servers exchange to pull each other's registrations:
//
//   the server-sequence list, which asks for what each named server changed
//   after a sequence number:
//     <ServerSequenceList><ServerSequence ServerID="3" SequenceNumber="10">
//     </ServerSequence>...</ServerSequenceList>
//   the record list of the answer:
//     <ReplicationRecordList><ReplicationRecord ClientID=".." ParentID=".."
//     IsRelay="True" RegTime="Wed, 01 Jan 2020 00:00:00 +0000"
//     RegSequenceNumber=".." CanHandleMVPings="False" OriginServer=".."
//     OriginSequence=".."></ReplicationRecord>...</ReplicationRecordList>
//
// Both are written indented with CR LF line ends. A record read from XML has
// address 0 and its through-relay flag set: neither travels.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "RootServer/ClientRegister/RegistrationRecord.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/XML/XMLLimits.h"

class GetStopFunctor;
class XMLLineWriter;
class XMLNode;

// The bounds the replication documents are read within, in pieces or whole:
// their data are attributes, so an element's text (whitespace between tags)
// is held to 64 KiB; the other bounds are the readers' defaults.
XMLLimits ReplicationDocumentLimits();

// Root-server id to the newest origin sequence known from it.
using ServerSequenceMap = std::map<std::uint32_t, std::uint64_t>;

struct ReplicationRecord {
    std::uint64_t computerID = 0;
    std::uint32_t address = 0;
    bool throughRelay = false;
    std::uint64_t parentID = 0;
    bool isRelay = false;
    Instant registrationTime;
    std::uint32_t registrationSequence = 0;
    bool canHandleMVPings = false;
    std::uint32_t originServer = 0;
    std::uint64_t originSequence = 0;

    friend bool operator==(const ReplicationRecord&, const ReplicationRecord&) = default;
};

ReplicationRecord MakeReplicationRecord(const ClientRegistrationListItem& item);

// One "ReplicationRecord" element.
void WriteReplicationRecord(XMLLineWriter& writer, const ReplicationRecord& record);
// Reads a record element (attribute names matched with case). NotANumeral
// and the other parser exceptions for a missing or malformed attribute.
ReplicationRecord ReadReplicationRecord(const XMLNode& element);

// The whole record list document.
std::string WriteReplicationRecordList(const std::vector<ReplicationRecord>& records);
// Reads a record list document into out (appending). ExceptionPL "Invalid
// ReplicationRecords File: parsing error\n" (out cleared) when it is not
// well-formed; a record's parser exception otherwise.
void ReadReplicationRecordList(ConstData document, std::vector<ReplicationRecord>& out);

// Pulls records from one root server: POSTs the server-sequence list to
// "http://<name>:<port>/cgi-bin/vivazododuvo/clientregister.exe?
// RequestType=Replicate" and appends the records of the answer. ExceptionPL
// "ReplicationRequest: Unable to initiate POST operation (%i)" or
// "ReplicationRequest: Server returned status code %i." on failure; an
// answer longer than 256 MiB (or announced so) is refused before more of it
// is written: "ReplicationRequest: The server's answer is longer than
// 268435456 bytes.". The answer is parsed from its file in pieces.
void ReplicationRequest(GetStopFunctor& stop, const std::string& serverName, std::uint32_t serverPort,
                        const ServerSequenceMap& map, std::vector<ReplicationRecord>& out);
