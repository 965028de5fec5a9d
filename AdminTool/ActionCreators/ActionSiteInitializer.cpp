#include "AdminTool/ActionCreators/ActionSiteInitializer.h"

#include "AdminTool/ActionCreators/ActionCreators.h"
#include "AdminTool/ActionCreators/SettingsActionCreator.h"
#include "AdminTool/ActionCreators/SiteSubscriber.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"

namespace {

constexpr std::int64_t kHeartbeatPeriodMicroseconds = 900000000;

}  // namespace

std::uint32_t CreateAnalysisObject(AnalysisActivationContent& analysis, PropagationHelper& context) {
    SMIMEFields issuing;
    issuing.SetIssuer(CurrentUserName(context));
    issuing.SetTimeIssued(context.GetTime());
    analysis.issuing = issuing;
    DatabaseObject fields;
    analysis.WriteFields(fields);
    return StoreSignedSiteObject(context, fields, kContentTypeQuestionSet, analysis.name, issuing,
                                 [&analysis](std::uint32_t id) { return analysis.WriteMIME(id, {}, {}); });
}

void SubscribeDefaultSites(PropagationHelper& context, const FileLocation& defaultMastheads) {
    for (DirectoryIterator file = DirectoryIterator::DirectoryIteratorWithPattern(defaultMastheads, "*.epxm");
         file.IsValid(); file.Next()) {
        const FileLocation location = file->GetLocation();
        MastheadItem masthead;
        try {
            masthead.Load(location, MastheadKindEnterprise);
        } catch (const NoAuthorizedSignature&) {
            continue;
        }
        SiteSubscriber(masthead, location, SubscriptionGroup(), true).Do(context);
    }
}

void CreateUniversalProperties(PropagationHelper& context) {
    AnalysisActivationContent analysis;
    analysis.name = "Universal Properties";
    CreateAnalysisObject(analysis, context);
    for (const DefaultRetrievedProperty& entry : ReservedRetrievedProperties()) {
        RetrievedPropertyCreator(RetrievedPropertyContent(entry.name, entry.relevance, kReservedProperty)).Do(context);
    }
    for (const DefaultRetrievedProperty& entry : DefaultRetrievedProperties()) {
        RetrievedPropertyCreator(RetrievedPropertyContent(entry.name, entry.relevance, kDefaultProperty)).Do(context);
    }
}

bool ActionSiteInitializer::Do(PropagationHelper& context) {
    context.GetStatus().SetStatus(LocalizeText("Creating Action Site..."));
    CreateActionSiteRoot(context.GetConnection(), kActionSiteName);
    AnalysisActivationContent heartbeat;
    heartbeat.name = "Heartbeat Analysis";
    heartbeat.evaluationPeriod = TimeInterval(kHeartbeatPeriodMicroseconds);
    CreateAnalysisObject(heartbeat, context);
    SubscribeDefaultSites(context, defaultMastheads_);
    CreateUniversalProperties(context);
    return true;
}
