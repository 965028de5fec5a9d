#pragma once
// The parts of SiteSubscriber that only its own file and its tests use; not for
// other production code.

#include "AdminTool/ActionCreators/SiteSubscriber.h"
#include "Database/Queries/Sites/SiteReads.h"

// The identities of the subscribe and unsubscribe actions of a site: the
// low 24 bits of its number under 0x7F and 0x7E.
std::uint32_t SubscribeActionID(std::uint32_t siteNumber);
std::uint32_t UnsubscribeActionID(std::uint32_t siteNumber);

// The number a subscription records its site under, among the deployment's
// sites (deleted ones too, whose results keep their number): the number of
// the site's own row when it was subscribed before; else the masthead's own
// number when no site has it; else, since content sites of different
// publishers often share a number (both taken from a certificate serial),
// the first number above the masthead's whose low 24 bits no site's number
// has, so that its subscription actions' identities are its own too.
// Raises an ExceptionPL when no such number is left.
std::uint32_t ChooseSubscriptionSiteNumber(const SiteRecordMap& sites, const std::string& gatherURL,
                                           std::uint32_t mastheadNumber);
