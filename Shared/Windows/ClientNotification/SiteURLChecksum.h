#pragma once
// The checksum by which the root server and its agents name a site in a
// notification ("GatherHash" and the other gather notifications carry it as
// Argument2): the CRC-32 (most significant bit first) of the gather URL's
// text as given, without any normalisation.

#include <cstdint>
#include <string>

std::uint32_t SiteURLChecksum(const std::string& gatherURL);
