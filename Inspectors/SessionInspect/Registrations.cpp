// Every registration of the session-inspector library, family by family in
// the order they are made when the library is loaded; the list undoes them
// in reverse order when the library is unloaded. Some registrations name a
// type that a later family registers ("issuer" of an action names "vnt
// user"); the engine accepts that.

#include "Inspectors/SessionInspect/Families.h"
#include "Platform/Engine/ModuleVersionNote.h"

VNT_MODULE_VERSION_NOTE_WITH("7.0.9.110", "libVNTSessionInspect.so",
                             VNT_MODULE_VERSION_PAIR("InspectTwo", "VNTSessionInspect2")
                                 VNT_MODULE_VERSION_PAIR("BuildTarget", "x86_64_linux"));

namespace SessionInspect {
namespace {

struct Library {
    Library() {
        RegisterStatisticalBins(list);
        RegisterActions(list);
        RegisterActionResults(list);
        RegisterActivations(list);
        RegisterBaselineComponents(list);
        RegisterClientSettings(list);
        RegisterComments(list);
        RegisterComputers(list);
        RegisterComputerGroups(list);
        RegisterDeploymentOptions(list);
        RegisterFilters(list);
        RegisterPatchels(list);
        RegisterPatchelActions(list);
        RegisterProperties(list);
        RegisterSites(list);
        RegisterAssets(list);
        RegisterUsers(list);
        RegisterWizards(list);
        RegisterHistory(list);
        RegisterLinks(list);
        RegisterJavaScriptArrays(list);
        RegisterContextFlags(list);
        RegisterStatisticRanges(list);
        RegisterTupleStrings(list);
        RegisterXmlCasts(list);
    }
    RegistrationList list;
};

const Library gLibrary;

}  // namespace
}  // namespace SessionInspect
