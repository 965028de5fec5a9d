#pragma once
// Reads of single values by path from the machine hive, kept in memory until
// the store changes: the programs read the same few settings on every
// request, and each read of the store is a database query behind the hive's
// one lock.
//
// The kept values are dropped when this process writes the store (its change
// generation), when another process has (a change notification on the hive's
// files, read without waiting on each read, or once per SettingsCheckTurn,
// and as a backstop the hive's
// change counter, read no more than once every kSettingsCacheCheckInterval
// outside any lock that readers wait for), and when the installation root,
// and with it the hive file, is another one. Reads of other hives go to the
// store each time.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "Sharewell/SettingsStore/SettingsStore.h"

inline constexpr std::chrono::milliseconds kSettingsCacheCheckInterval{50};

// Opens the key at path below root and queries the value, as
// SettingsKey::Open and QueryValue would; the result code and the value.
std::uint32_t QueryCachedSettingsValue(const SettingsKey& root, std::string_view path, std::string_view name,
                                       SettingsValue& value);

// A number that changes whenever the kept values of the machine hive are
// dropped (for any of the reasons above). Whoever keeps something else read
// from the machine hive takes the number before reading and reads again
// once the number differs.
std::uint64_t MachineSettingsEpoch();

// A turn of the calling thread's work (an event loop's pass over the sockets
// that woke it) in which one look at the change notifications serves every
// read of the machine hive: what another process writes during the turn
// counts as written at the same time as the turn's work, and the thread's
// first read after the turn looks again. This process's own writes and the
// hive's change counter are seen within the turn as ever. Turns nest; the
// outermost one counts.
class SettingsCheckTurn {
public:
    SettingsCheckTurn();
    SettingsCheckTurn(const SettingsCheckTurn&) = delete;
    SettingsCheckTurn& operator=(const SettingsCheckTurn&) = delete;
    ~SettingsCheckTurn();
};
