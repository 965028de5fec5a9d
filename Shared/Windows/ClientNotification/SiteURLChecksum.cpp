#include "Windows/ClientNotification/SiteURLChecksum.h"

#include "Sharewell/Pipeline/ChecksumReceiver.h"

std::uint32_t SiteURLChecksum(const std::string& gatherURL) { return ChecksumReceiver::Compute(ConstData(gatherURL)); }
