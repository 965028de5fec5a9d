#pragma once
// The first content of a new action site: its root object, the heartbeat
// analysis, the subscriptions to the default content sites (the signed
// mastheads ("*.epxm") of a folder) and the "Universal Properties" analysis
// with the reserved and default retrieved properties. Everything is signed
// with the context's credentials; the driver then propagates the site.

#include <cstdint>

#include "AdminTool/AnalysisWriters/AnalysisWriters.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "Sharewell/Files/FileLocation.h"

class ActionSiteInitializer : public PropagationTask<bool> {
public:
    explicit ActionSiteInitializer(const FileLocation& defaultMastheads) : defaultMastheads_(defaultMastheads) {}
    bool Do(PropagationHelper& context) override;

private:
    FileLocation defaultMastheads_;
};

// Stores the analysis as a new signed object of the action site.
std::uint32_t CreateAnalysisObject(AnalysisActivationContent& analysis, PropagationHelper& context);
// Subscribes to every masthead of the folder that matches "*.epxm"; one
// without an authorised signature is skipped.
void SubscribeDefaultSites(PropagationHelper& context, const FileLocation& defaultMastheads);
void CreateUniversalProperties(PropagationHelper& context);
