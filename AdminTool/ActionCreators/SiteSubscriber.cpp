/*
 * Subscribes the deployment to content sites and unsubscribes it, by building signed action
 * documents and recording them in the server database. SiteSubscriber::Do checks the masthead,
 * picks a site number, makes the actions and stores them in one call with the masthead;
 * SiteUnsubscriber::Do looks the site up and stores an unsubscribe action for it. Both action
 * makers start from NewSubscriptionObject, fill in fields and end in SignActionDocument. The
 * checks that raise "Nothing was changed" run before the first database write, and that order has
 * to be kept.
 */
#include "AdminTool/ActionCreators/SiteSubscriber.h"

#include <algorithm>
#include <set>

#include "AdminTool/ActionContent/ActionContentWriters.h"
#include "AdminTool/ActionCreators/ObjectFieldWriters.h"
#include "AdminTool/ActionCreators/SiteSubscriberInternal.h"
#include "AdminTool/ActionMIME/ActionMIMEWriter.h"
#include "AdminTool/ActionMIME/RelevanceCombinators.h"
#include "AdminTool/PropagationClient/RootServerRequest.h"
#include "Database/Interface/ServerURLs.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Queries/Sites/SiteWrites.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/SiteFileNames.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "Store/Action/Action.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

namespace {

// The part of a site number that an action identity can hold; the top byte is taken by the 0x7F or
// 0x7E prefix.
constexpr std::uint32_t kLow24Bits = 0x00FFFFFFu;

using object_fields::Add;
using object_fields::Set;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

DatabaseObject NewSubscriptionObject(PropagationHelper& context, std::uint32_t id, const std::string& title) {
    // Taken at offset 0 and used for both the properties row and TimeIssued, so the two agree.
    const ZonedTime created = ZonedTime::FromInstant(GetCurrentInstant(), 0);
    const std::string user = context.GetConnection().GetUserName();
    DatabaseObject object(
        CPropertiesRow(kActionSiteName, id, false, ManyVersion(), 0, created, user, kContentTypeAction, title));
    Set(object, "Name", title);
    Set(object, "TimeIssued", FormatZonedTime(created));
    Set(object, "Issuer", user);
    Set(object, "IsSubscriptionAction", "Yes");
    return object;
}

std::string DefaultSuccessCriteria() {
    ActionSuccessCriteria criteria;
    // The action counts as successful once its own relevance is no longer true, which for a
    // subscription means that the site now exists on the agent, and for an unsubscription that it
    // is gone.
    criteria.SetOption(SuccessCriteriaOption::OriginalRelevance);
    return MakeActionSuccessCriteriaDocument(criteria);
}

void SetRetries(DatabaseObject& object) {
    Set(object, "RetryCount", "999");
    Set(object, "RetryDelay", IntervalChoiceText(8));
    Set(object, "TryCount", "0");
    Set(object, "ActiveUserRelevance", "true");
}

// The action's document with its legacy part, signed for the action site.
std::string SignActionDocument(PropagationHelper& context, const DatabaseObject& object) {
    // The document is built from the finished object, so each field has to be set before this
    // call; anything set later would be absent from the signed text.
    const Action action(object);
    const std::string text = MakeActionMIMEText(action, false);
    const CredentialSet& credentials = context.GetCredentials();
    const AutoEVPKey key = ReadPrivateKeyFile(credentials.GetSiteKeyFile(), context.GetSiteKeyPassword());
    const AutoX509 certificate = ReadX509File(credentials.GetSiteCertificateFile());
    const AutoX509Stack extra = ReadX509FileCertificates(credentials.GetExtraCertificateFile());
    SMIMESigner signer;
    // The signer holds plain pointers into certificate, key and extra, which own the OpenSSL
    // objects. Those three locals must stay alive until SignTextSMIME returns.
    signer.certificate = certificate.Get();
    signer.key = key.Get();
    signer.extraCertificates = &extra;
    signer.digest = GetSigningDigest();
    return SignTextSMIME(ConstData(text), signer, ConstData("actionsite"));
}

}  // namespace

// Site number 0x12345678 gives 0x7F345678 here and 0x7E345678 for the unsubscription. The identity
// depends on the number alone, so subscribing again under the same number yields the same
// identity.
std::uint32_t SubscribeActionID(std::uint32_t siteNumber) { return 0x7F000000u + (siteNumber & kLow24Bits); }
std::uint32_t UnsubscribeActionID(std::uint32_t siteNumber) { return 0x7E000000u + (siteNumber & kLow24Bits); }

std::uint32_t ChooseSubscriptionSiteNumber(const SiteRecordMap& sites, const std::string& gatherURL,
                                           std::uint32_t mastheadNumber) {
    bool taken = false;
    std::set<std::uint32_t> usedLowBits;
    for (const auto& [id, record] : sites) {
        const auto number = static_cast<std::uint32_t>(id);
        // A URL match wins over everything else and ends the search at once, even if the masthead
        // now carries a different number. The row found keeps its number, and with it its action
        // identities.
        if (EqualsIgnoringCase(ConstData(record.SiteURL), ConstData(gatherURL))) return number;
        if (number == mastheadNumber) taken = true;
        usedLowBits.insert(number & kLow24Bits);
    }
    if (!taken) return mastheadNumber;
    // Counts up from the masthead's low 24 bits, with the top byte dropped, and wraps from
    // 0xFFFFFF to 1 so that 0 is not handed out. If 0x01000005 is taken and some site has low bits
    // 6, the result is 7. The loop bound lets each value from 1 to 0xFFFFFF be tried once before
    // giving up.
    std::uint32_t candidate = mastheadNumber & kLow24Bits;
    for (std::uint32_t tried = 0; tried < kLow24Bits; ++tried) {
        candidate = candidate == kLow24Bits ? 1 : candidate + 1;
        // Comparing low bits also rules out a clash of whole numbers, because a candidate has no
        // top byte and an existing site with that number would have put the same value into the
        // set.
        if (!usedLowBits.contains(candidate)) return candidate;
    }
    throw ExceptionPL(
        "Every site number is taken by a site of this deployment: no further site can be "
        "subscribed. Nothing was changed.");
}

std::string MakeSubscribeAction(PropagationHelper& context, const std::string& fileName, std::uint32_t siteNumber,
                                const std::string& gatherURL, const std::string& relevance,
                                const std::string& mastheadDigest, bool checkMastheadChange) {
    const std::string title = "Subscribe to Site " + gatherURL;
    DatabaseObject object = NewSubscriptionObject(context, SubscribeActionID(siteNumber), title);
    // Agents that already have the site are not relevant, so a subscribed agent does not run the
    // script again.
    std::string site = "(not exists site " + Quoted(gatherURL) + ")";
    // Widens the relevance to agents that have the site but whose two masthead files in its client
    // folder differ in SHA-1. SiteSubscriber passes false.
    if (checkMastheadChange) {
        site += "or (sha1 of file " + Quoted("ActionSite.apxm") + " of client folder of site " + Quoted(gatherURL) +
                " != sha1 of file " + Quoted("masthead") + " of folder " + Quoted("__Local") +
                " of client folder of site " + Quoted(gatherURL) + ")";
    }
    Add(object, "Relevance", RelevanceAnd(site, relevance));
    Set(object, "MastheadSHA1", mastheadDigest);
    const std::string actionSiteURL = context.GetMasthead().GetGatherURL();
    // The subscribe command runs only if the masthead file in the agent's action site folder has
    // the expected SHA-1. An agent with an older or different copy stops at "continue if". The
    // digest must therefore be that of the very bytes that are distributed.
    Add(object, "EmbeddedAction",
        "continue if {sha1 of file " + Quoted(fileName) + " of client folder of site " + Quoted(actionSiteURL) + " = " +
            Quoted(mastheadDigest) + "}\nsubscribe " + fileName + "\n");
    Add(object, "____EmbeddedActionType", "application/x-Patchel-Windows-Shell");
    Add(object, "SuccessCriteria", DefaultSuccessCriteria());
    Set(object, "SourceSiteName", object.Sitename);
    Set(object, "SourceSiteURL", actionSiteURL);
    SetRetries(object);
    return SignActionDocument(context, object);
}

std::string MakeUnsubscribeAction(PropagationHelper& context, std::uint32_t siteNumber, const std::string& gatherURL,
                                  const std::string& extraRelevance) {
    const std::string title = "Unsubscribe from Site " + gatherURL;
    DatabaseObject object = NewSubscriptionObject(context, UnsubscribeActionID(siteNumber), title);
    Add(object, "Relevance", RelevanceAnd("exists site " + Quoted(gatherURL), extraRelevance));
    // The command names no site. The content site's URL is put into SourceSiteURL instead, which
    // WriteScriptMessage writes out as the script's site-context; MakeSubscribeAction puts the
    // action site's URL there.
    Add(object, "EmbeddedAction", "unsubscribe\n");
    Add(object, "____EmbeddedActionType", "application/x-Patchel-Windows-Shell");
    Set(object, "SourceSiteName", kActionSiteName);
    Set(object, "SourceSiteURL", gatherURL);
    Add(object, "SuccessCriteria", DefaultSuccessCriteria());
    SetRetries(object);
    return SignActionDocument(context, object);
}

void RefuseOwnActionSite(const MastheadItem& candidate, const MastheadItem& actionSite) {
    const bool sameURL = EqualsIgnoringCase(ConstData(candidate.GetGatherURL()), ConstData(actionSite.GetGatherURL()));
    // One match is enough to refuse. A masthead with a foreign URL but the action site's number is
    // stopped here and does not reach ChooseSubscriptionSiteNumber, which would otherwise give it
    // another number.
    if (!sameURL && candidate.GetSiteID() != actionSite.GetSiteID()) return;
    throw ExceptionPL("The masthead names this deployment's own action site (" + actionSite.GetGatherURL() +
                      "): its agents are subscribed to it with the action site's own subscription, which stays as "
                      "it is. Nothing was changed.");
}

void RefuseUnusableSiteName(const MastheadItem& candidate) {
    const std::string& name = candidate.GetSiteName();
    if (IsAcceptableSiteFileName(ConstData(name))) return;
    // The name is quoted in the message only when it has no control characters. The cast matters
    // where char is signed: a UTF-8 byte such as 0xC3 would be -61 and fall below 32.
    const bool printable = std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    });
    throw ExceptionPL("The masthead's site name" + (printable ? " \"" + name + "\"" : std::string()) +
                      " cannot be a file name (it begins with \".\" or holds \"/\", \"\\\", \":\", \"<\", "
                      "\">\", \"|\", a quote or a control character): agents keep the masthead and the site's "
                      "files under that name, so no deployment can subscribe to it. Nothing was changed.");
}

bool SiteSubscriber::Do(PropagationHelper& context) {
    // Both refusals come before any work is done. masthead_ and mastheadFile_ are references, so
    // the caller's objects must live until this method has returned.
    RefuseOwnActionSite(masthead_, context.GetMasthead());
    RefuseUnusableSiteName(masthead_);
    const std::string siteName = masthead_.GetSiteName();
    context.GetStatus().SetStatus(LocalizeTextWithArgument("Subscribing to \"{x}\"...", siteName));
    const std::string gatherURL = masthead_.GetGatherURL();
    // An empty masthead relevance means every computer and becomes "true", so that it can be
    // combined with the group's relevance and the site test.
    std::string relevance = masthead_.GetRelevance().empty() ? std::string("true") : masthead_.GetRelevance();
    if (!group_.relevance.empty()) relevance = RelevanceAnd(relevance, group_.relevance);
    SiteRecordMap sites;
    // true asks for deleted sites too, so that a site subscribed before gets its old number back
    // and numbers of deleted sites are not given to others.
    GetSites(context.GetConnection(), sites, true);
    const std::uint32_t siteNumber = ChooseSubscriptionSiteNumber(sites, gatherURL, masthead_.GetSiteID());
    const std::string fileName = siteName + ".epxm";
    // Read once: the same bytes are hashed for the agents' check and stored as the site's
    // masthead, so digest and masthead cannot drift apart.
    const std::string mastheadBytes = ReadFileToString(mastheadFile_);
    const std::string digest = ComputeHash(ConstData(mastheadBytes), GetSHA1Digest()).ToHex();
    const std::string subscribe =
        MakeSubscribeAction(context, fileName, siteNumber, gatherURL, relevance, digest, false);
    // Only a group needs a way out. With group relevance G, agents subscribe where the masthead's
    // relevance and G hold, and unsubscribe where G does not. Without a group the text stays
    // empty.
    const std::string unsubscribe = group_.relevance.empty() ? std::string()
                                                             : MakeUnsubscribeAction(context, siteNumber, gatherURL,
                                                                                     RelevanceNot(group_.relevance));
    SubscribeSite(context.GetConnection(), static_cast<SiteID>(siteNumber), gatherURL, siteName, mastheadBytes,
                  subscribe, unsubscribe, group_.filter.ToXML());
    // Starts after SubscribeSite has recorded the site, so a failure here, even in the server URL
    // query, leaves the result true.
    if (sendGatherRequest_) {
        try {
            context.GetStatus().SetStatus(LocalizeText("Sending Gather Request..."));
            const Stringy server = QueryReplicationServerURL(context.GetConnection().GetODBCHandle());
            RootServerRequest request(server.GetText());
            request.StartGather(mastheadFile_, gatherURL);
            request.TriggerSiteLoader();
        } catch (...) {
            // The subscription stands; the root server gathers the site on
            // its own schedule.
        }
    }
    return true;
}

bool SiteUnsubscriber::Do(PropagationHelper& context) {
    SiteRecordMap sites;
    // false leaves deleted sites out, so a site that was already unsubscribed is reported as not
    // subscribed.
    GetSites(context.GetConnection(), sites, false);
    const auto site = std::find_if(sites.begin(), sites.end(), [&](const auto& entry) {
        return EqualsIgnoringCase(ConstData(entry.second.SiteURL), ConstData(gatherURL_));
    });
    if (site == sites.end()) {
        throw ExceptionPL("This deployment is not subscribed to the site " + gatherURL_ + ". Nothing was changed.");
    }
    const SiteRecord& record = site->second;
    if (record.UndecoratedName == kActionSiteName) {
        throw ExceptionPL("The site " + gatherURL_ +
                          " is this deployment's own action site, which its agents always gather. Nothing was "
                          "changed.");
    }
    context.GetStatus().SetStatus(LocalizeTextWithArgument("Unsubscribing from \"{x}\"...", record.UndecoratedName));
    // Uses the URL as stored, not gatherURL_, which may differ in case. The row's number gives the
    // unsubscribe action the identity that belongs to this site, and "true" adds no further
    // condition, so every agent that has the site leaves it.
    const std::string unsubscribe =
        MakeUnsubscribeAction(context, static_cast<std::uint32_t>(site->first), record.SiteURL, "true");
    UnsubscribeSite(context.GetConnection(), record.SiteURL, unsubscribe);
    return true;
}
