#pragma once
// The pieces of RegistrationThroughParent.cpp its tests call.

#include <cstdint>
#include <string>
#include <string_view>

// The parent's registration URL with the agent's query as it came, this
// relay's mark ("RelayMark=" and the mark; the parent reads no such key)
// and, when a parent id is given, "ParentID=" that id last (a later key
// counts).
std::string BuildForwardedRegistrationURL(const std::string& parentURL, std::string_view query, const std::string& mark,
                                          std::uint64_t parentID);

// Whether the query holds the mark: the registration passed this relay
// before.
bool PassedThisRelay(std::string_view query, const std::string& mark);
