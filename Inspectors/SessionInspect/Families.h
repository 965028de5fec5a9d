#pragma once
// The registration routines of the inspector families, called in the
// library's load order by Registrations.cpp, and the failures some
// inspectors raise besides NoSuchObject.

#include <string>

#include "Inspectors/SessionInspect/SessionSupport.h"
#include "Sharewell/Base/Exceptions.h"

namespace SessionInspect {

// An item's whole relevance: its parent's clauses, then its own, joined.
std::string WholeRelevance(const VNTPatchel& patchel);

// The reported directory path of a computer is no distinguished name.
VNT_DECLARE_EXCEPTION(InvalidDistinguishedName, DebuggableException);

void RegisterStatisticalBins(RegistrationList& list);  // the projections, bins and the rate type
void RegisterActions(RegistrationList& list);
void RegisterActionResults(RegistrationList& list);
void RegisterActivations(RegistrationList& list);
void RegisterBaselineComponents(RegistrationList& list);
void RegisterClientSettings(RegistrationList& list);
void RegisterComments(RegistrationList& list);
void RegisterComputers(RegistrationList& list);
void RegisterComputerGroups(RegistrationList& list);
void RegisterDeploymentOptions(RegistrationList& list);
void RegisterFilters(RegistrationList& list);
void RegisterPatchels(RegistrationList& list);
void RegisterPatchelActions(RegistrationList& list);
void RegisterProperties(RegistrationList& list);
void RegisterSites(RegistrationList& list);
void RegisterAssets(RegistrationList& list);
void RegisterUsers(RegistrationList& list);
void RegisterWizards(RegistrationList& list);
void RegisterHistory(RegistrationList& list);
void RegisterLinks(RegistrationList& list);
void RegisterJavaScriptArrays(RegistrationList& list);
void RegisterContextFlags(RegistrationList& list);
void RegisterStatisticRanges(RegistrationList& list);
void RegisterTupleStrings(RegistrationList& list);
void RegisterXmlCasts(RegistrationList& list);

}  // namespace SessionInspect
