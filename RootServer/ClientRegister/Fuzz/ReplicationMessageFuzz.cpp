// Fuzz target of the XML messages root servers replicate registrations with:
// the first byte chooses a peer's record list (read in the pieces its file is
// read in; the records read are written again and must read back the same)
// or a replication server list file as a TriggerReplicate request leaves it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "RootServer/ClientRegister/ReplicationFormats.h"
#include "RootServer/ClientRegister/ReplicationServerList.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"

namespace {

void ReadRecordList(ConstData document) {
    std::vector<ReplicationRecord> records;
    try {
        ReadReplicationRecordList(document, records);
    } catch (const std::exception&) {
        return;
    }
    const std::string written = WriteReplicationRecordList(records);
    std::vector<ReplicationRecord> again;
    try {
        ReadReplicationRecordList(ConstData(written), again);
    } catch (const std::exception&) {
        __builtin_trap();  // our own document must read
    }
    if (again.size() != records.size()) __builtin_trap();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The time goes out to the second; the rest exactly.
        ReplicationRecord a = records[i];
        ReplicationRecord b = again[i];
        a.registrationTime = b.registrationTime = Instant();
        if (!(a == b)) __builtin_trap();
    }
}

void ReadServerList(const FuzzOutputFolder& folder, std::string_view bytes) {
    folder.WriteInput(bytes);
    ReplicationServerList list;
    try {
        list.SetPathAndLoad(folder.InputPath());
    } catch (const std::exception&) {
        return;
    }
    for (const auto& [id, entry] : list.GetEntries()) {
        if (id != entry.serverID || entry.serverURL.empty() || entry.serverURL.back() != '/') __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzOutputFolder folder("replication-fuzz");
    FuzzInput input(data, size);
    const bool serverList = input.TakeBool();
    const std::string_view document = input.TakeRest();
    if (serverList) {
        ReadServerList(folder, document);
    } else {
        ReadRecordList(ConstData(document));
    }
    folder.CheckAndClear();
    return 0;
}
