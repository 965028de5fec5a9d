#pragma once
// The parts of SiteSubscriber that only its own file and its tests use; not for
// other production code.

#include "AdminTool/ActionCreators/SiteSubscriber.h"

// The identities of the subscribe and unsubscribe actions of a site: the
// low 24 bits of its number under 0x7F and 0x7E.
std::uint32_t SubscribeActionID(std::uint32_t siteNumber);
std::uint32_t UnsubscribeActionID(std::uint32_t siteNumber);
