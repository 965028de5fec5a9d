#pragma once
// Where the relay's own settings live in the settings store: the scopes
// (1: the machine, 2: the agent, 3: the agent's private part) and the
// server's section.

namespace relay_settings_keys {

inline constexpr int kMachineScope = 1;
inline constexpr int kAgentScope = 2;
inline constexpr int kPrivateAgentScope = 3;
inline constexpr const char* kServerSection = "Veroridira Dezovu";

}  // namespace relay_settings_keys
