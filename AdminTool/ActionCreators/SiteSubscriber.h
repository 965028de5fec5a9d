#pragma once
// Subscribing the deployment to a content site: a signed action in the
// action site tells every agent to subscribe (and, for a subscription group,
// one to unsubscribe when a computer leaves the group), and the site, its
// masthead and the actions are recorded in the server database.

#include <cstdint>
#include <string>

#include "AdminTool/Propagation/PropagationDriver.h"
#include "Database/Targeting/SearchFilter.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Trust/MastheadItem.h"

// The computers a subscription is meant for; an empty group has an empty
// relevance.
struct SubscriptionGroup {
    SearchFilter filter;
    std::string relevance;
};

// Raises an ExceptionPL with a sentence when the candidate masthead names the
// action site of the deployment (the same gather URL, ASCII case ignored, or
// the same site number): the action site has a subscription of its own, made
// with its masthead, and one made as for a content site would point the
// agents to a masthead file they do not have.
void RefuseOwnActionSite(const MastheadItem& candidate, const MastheadItem& actionSite);

// Raises an ExceptionPL with a sentence when the candidate masthead's site
// name is no single file name (IsAcceptableSiteFileName): the name becomes
// the masthead file's and the site folder's on every agent and server.
void RefuseUnusableSiteName(const MastheadItem& candidate);

class SiteSubscriber : public PropagationTask<bool> {
public:
    SiteSubscriber(const MastheadItem& masthead, const FileLocation& mastheadFile, const SubscriptionGroup& group,
                   bool sendGatherRequest)
        : masthead_(masthead), mastheadFile_(mastheadFile), group_(group), sendGatherRequest_(sendGatherRequest) {}
    // Records the subscription; the gather request's failures are ignored.
    // The deployment's own action site is refused (RefuseOwnActionSite), and
    // so is a site name that cannot be a file name (RefuseUnusableSiteName).
    bool Do(PropagationHelper& context) override;

private:
    const MastheadItem& masthead_;
    const FileLocation& mastheadFile_;
    SubscriptionGroup group_;
    bool sendGatherRequest_;
};

// Unsubscribing the deployment from a content site it is subscribed to (its
// gather URL, ASCII case ignored): the site's row is marked deleted, with a
// signed action telling agents to unsubscribe in place of its subscription,
// so the action site propagated after it no longer subscribes agents to the
// site. The row keeps its number, which a later subscription takes again.
// Raises an ExceptionPL with a sentence for a site the deployment is not
// subscribed to and for the action site.
class SiteUnsubscriber : public PropagationTask<bool> {
public:
    explicit SiteUnsubscriber(std::string gatherURL) : gatherURL_(std::move(gatherURL)) {}
    bool Do(PropagationHelper& context) override;

private:
    std::string gatherURL_;
};

// The signed action telling agents to subscribe with the masthead file.
std::string MakeSubscribeAction(PropagationHelper& context, const std::string& fileName, std::uint32_t siteNumber,
                                const std::string& gatherURL, const std::string& relevance,
                                const std::string& mastheadDigest, bool checkMastheadChange);
// The signed action telling agents to unsubscribe from the site.
std::string MakeUnsubscribeAction(PropagationHelper& context, std::uint32_t siteNumber, const std::string& gatherURL,
                                  const std::string& extraRelevance);
