// "vnt wizard" and "vnt wizard variable": the dashboards and wizards of the
// sites, and the values of their variables.

#include <string>

#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using WV = WizardValue;
using VV = WizardVariableValue;

WV* CurrentWizard(WV* out) {
    DatastoreInspectorContext& context = Context();
    *out = MakeWizard(context, context.GetCurrentWizard());
    return out;
}

// Start fetches the host's list and keeps it in the walk, and Yield hands out the wizards from
// there. Start therefore has to run before the first Next.
struct WizardWalk : HolderWalk<WizardID, WV, &MakeWizard> {
    WV* Start(WV* out) {
        Keep(Context().GetAllWizards());
        return Yield(out);
    }
    WV* Next(WV* out) { return Yield(out); }
};

// The wizard's key holds no more than the site's number, so the wizard's database id is added to
// make the full site identity.
SiteValue* Site(SiteValue* out, void*, const WV* wizard) {
    // A wizard without a site has no value here. The test also guards the dereference of the
    // optional number below; URL treats the same case as a local file.
    if (!wizard->id.key.site) throw NoSuchObject();
    DatastoreInspectorContext& context = Context();
    *out =
        MakeSite(context, context.MakeSiteObject(wizard->id.databaseID, InspectorSiteKey(*wizard->id.key.site)), false);
    return out;
}

// One body for the text properties of the record: the getter is a template argument, so each
// instance has its own address to register. It accepts getters that return a reference, not ones
// that return a temporary string.
template <const std::string& (Wizard::*Text)() const>
string* RecordText(string* out, void*, const WV* wizard) {
    *out = InPlace((wizard->record->*Text)());
    return out;
}

bool* Pre60Flag(bool* out, void*, const WV* wizard) {
    *out = wizard->record->GetPre60Flag();
    return out;
}

// The opposite of DocumentFlag, read from the same record value, so exactly one of the two flags
// is true for a wizard.
bool* DialogFlag(bool* out, void*, const WV* wizard) {
    *out = !wizard->record->IsLaunchTypeDocument();
    return out;
}

bool* DocumentFlag(bool* out, void*, const WV* wizard) {
    *out = wizard->record->IsLaunchTypeDocument();
    return out;
}

bool* RequiresAuthoringFlag(bool* out, void*, const WV* wizard) {
    *out = wizard->record->GetRequiresAuthoring();
    return out;
}

// A record that names no charset answers "iso-8859-1", whose 10 characters are the length given,
// so the result is not empty.
string* Charset(string* out, void*, const WV* wizard) {
    const std::string& charset = wizard->record->GetCharset();
    *out = charset.empty() ? string{"iso-8859-1", 10} : InPlace(charset);
    return out;
}

// The file name up to its first NUL.
std::string FileNameOf(const WizardID& id) { return std::string(id.path.str().c_str()); }

string* URL(string* out, void*, const WV* wizard) {
    const WizardID& id = wizard->id.key;
    const std::string url =
        id.site ? "siteid:" + std::to_string(*id.site) + "/" + FileNameOf(id) : "file:///" + FileNameOf(id);
    *out = Copied(url);
    return out;
}

// The value of one variable by name, private or shared as the template argument says. The name is
// handed on as a begin and an end pointer, so its recorded length decides where it stops and not a
// NUL.
template <bool Private>
string* VariableNamed(string* out, const string* name, void*, const WV* wizard) {
    const Handle<std::string> value =
        Context().GetWizardVariable(wizard->id, Private, name->text, name->text + name->length);
    *out = Copied(*value);
    return out;
}

// The variables of one kind, or the shared ones and then the private ones.
struct VariableWalk {
    // Keeps the list alive while position points into it; the two are replaced together in Ask.
    Handle<std::list<std::string>> names;
    std::list<std::string>::const_iterator position;
    // The kind of the names now being walked. It is copied into each variable handed out, and
    // tells NextBoth whether the private names have had their turn.
    bool isPrivate = false;

    void Ask(const WV& wizard, bool privateNames) {
        isPrivate = privateNames;
        names = Context().GetWizardVariableNames(wizard.id, privateNames);
        position = names->begin();
    }
    // Gives the variable at the position and steps on. At the end it returns false and changes
    // neither out nor the position, so the caller can fetch another list and try again.
    bool Yield(VV* out, const WV& wizard) {
        if (names.IsNull() || position == names->end()) return false;
        *out = VV{wizard.id, *position, isPrivate};
        ++position;
        return true;
    }
    // Starting is asking for the names and then taking the first step as any later one, so a
    // wizard without variables of this kind ends the walk at once with NoSuchObject.
    template <bool Private>
    VV* StartOne(VV* out, void*, const WV* wizard) {
        Ask(*wizard, Private);
        return NextOne(out, nullptr, wizard);
    }
    VV* NextOne(VV* out, void*, const WV* wizard) {
        if (!Yield(out, *wizard)) throw NoSuchObject();
        return out;
    }
    VV* StartBoth(VV* out, void*, const WV* wizard) {
        Ask(*wizard, false);
        return NextBoth(out, nullptr, wizard);
    }
    // With the shared name a and the private names b and c, StartBoth gives a. The next call finds
    // the shared names used up, asks for the private ones and gives b; then come c and
    // NoSuchObject. Without shared names, b already comes from StartBoth.
    VV* NextBoth(VV* out, void*, const WV* wizard) {
        if (Yield(out, *wizard)) return out;
        // The private names are the last, so their end is the end of the walk. Without this test
        // they would be asked for again and the walk would start over with them.
        if (isPrivate) throw NoSuchObject();
        Ask(*wizard, true);
        if (!Yield(out, *wizard)) throw NoSuchObject();
        return out;
    }
};

// A variable carries its wizard's identity, not the wizard itself, so the value is made anew from
// that identity.
WV* VariableWizard(WV* out, void*, const VV* variable) {
    *out = MakeWizard(Context(), variable->wizard);
    return out;
}

string* VariableName(string* out, void*, const VV* variable) {
    *out = InPlace(variable->name);
    return out;
}

bool* PrivateFlag(bool* out, void*, const VV* variable) {
    *out = variable->isPrivate;
    return out;
}

// The value is looked up when it is asked for, not during the walk: the variable carries just the
// wizard, the name and the kind, and these three are what the lookup needs.
string* VariableValue(string* out, void*, const VV* variable) {
    const std::string& name = variable->name;
    const Handle<std::string> value =
        Context().GetWizardVariable(variable->wizard, variable->isPrivate, name.data(), name.data() + name.size());
    *out = Copied(*value);
    return out;
}

void FeedWizardID(Fingerprinter& fingerprinter, const WizardID& id) {
    // Tells a wizard without a site from one of site 0, as both feed the number 0 next: the first
    // feeds the byte 1 and then 0, the second the byte 0 and then 0.
    const unsigned char noSite = id.site ? 0 : 1;
    // The range is half open, so the end pointer one past the single byte covers exactly that
    // byte.
    Fingerprint_Byte_Range(fingerprinter, &noSite, &noSite + 1);
    Feed(fingerprinter, id.site ? U(*id.site) : 0U);
    FeedText(fingerprinter, FileNameOf(id));
}

void FingerprintWizard(Fingerprinter& fingerprinter, const void* value) {
    const WizardObject& id = static_cast<const WV*>(value)->id;
    Feed(fingerprinter, id.databaseID);
    FeedWizardID(fingerprinter, id.key);
}

// A private and a shared variable of one wizard can bear the same name; the kind is fed as a byte
// before the name to keep them apart.
void FingerprintVariable(Fingerprinter& fingerprinter, const void* value) {
    const auto& variable = *static_cast<const VV*>(value);
    Feed(fingerprinter, variable.wizard.databaseID);
    FeedWizardID(fingerprinter, variable.wizard.key);
    const unsigned char isPrivate = variable.isPrivate ? 1 : 0;
    Fingerprint_Byte_Range(fingerprinter, &isPrivate, &isPrivate + 1);
    FeedText(fingerprinter, variable.name);
}

}  // namespace

void RegisterWizards(RegistrationList& list) {
    list.Type(kWizard, sizeof(WV), &DestroyValue<WV>, &FingerprintWizard);
    list.Type(kWizardVariable, sizeof(VV), &DestroyValue<VV>, &FingerprintVariable);
    list.Iterated<WizardWalk, WV>("vnt wizard", "vnt wizards", kNone, kNone, kWizard, &WizardWalk::Start,
                                  &WizardWalk::Next);
    list.Property<WV>("current wizard", "current wizards", kNone, kNone, kWizard, &CurrentWizard);
    list.Property<SiteValue, NoValue, WV>("site", "sites", kNone, kWizard, kSite, &Site);
    list.Property<string, NoValue, WV>("name", "names", kNone, kWizard, kString, &RecordText<&Wizard::GetTitle>);
    list.Property<string, NoValue, WV>("dashboard id", "dashboard ids", kNone, kWizard, kString,
                                       &RecordText<&Wizard::GetDashboardID>);
    list.Property<integer, NoValue, WV>("database id", "database ids", kNone, kWizard, kInteger, &DatabaseIdOf<WV>);
    list.Property<string, NoValue, WV>("database name", "database names", kNone, kWizard, kString, &DatabaseNameOf<WV>);
    list.Property<string, NoValue, WV>("menu path", "menu paths", kNone, kWizard, kString,
                                       &RecordText<&Wizard::GetMenu>);
    list.Property<string, NoValue, WV>("navbar name", "navbar names", kNone, kWizard, kString,
                                       &RecordText<&Wizard::GetNavBar>);
    list.Property<bool, NoValue, WV>("pre60 flag", "pre60 flags", kNone, kWizard, kBoolean, &Pre60Flag);
    list.Property<bool, NoValue, WV>("dialog flag", "dialog flags", kNone, kWizard, kBoolean, &DialogFlag);
    list.Property<bool, NoValue, WV>("document flag", "document flags", kNone, kWizard, kBoolean, &DocumentFlag);
    list.Property<bool, NoValue, WV>("requires authoring flag", "requires authoring flags", kNone, kWizard, kBoolean,
                                     &RequiresAuthoringFlag);
    list.Property<string, NoValue, WV>("charset", "charsets", kNone, kWizard, kString, &Charset);
    list.Property<string, NoValue, WV>("default page name", "default page names", kNone, kWizard, kString,
                                       &RecordText<&Wizard::GetDefaultPage>);
    list.Property<string, NoValue, WV>("url", "urls", kNone, kWizard, kString, &URL);
    // The same phrases are registered again below without an index. With a name as index they give
    // the value as a string; without one they walk over wizard variables, from which name, value
    // and kind can be asked.
    list.Property<string, string, WV>("private variable", "private variables", kString, kWizard, kString,
                                      &VariableNamed<true>);
    list.Property<string, string, WV>("shared variable", "shared variables", kString, kWizard, kString,
                                      &VariableNamed<false>);
    list.Iterated<VariableWalk, VV, NoValue, WV>("private variable", "private variables", kNone, kWizard,
                                                 kWizardVariable, &VariableWalk::StartOne<true>,
                                                 &VariableWalk::NextOne);
    list.Iterated<VariableWalk, VV, NoValue, WV>("shared variable", "shared variables", kNone, kWizard, kWizardVariable,
                                                 &VariableWalk::StartOne<false>, &VariableWalk::NextOne);
    // Shares the walk type with the two entries above but uses the Both pair. Start and Next must
    // come from the same pair, since NextOne would stop after the shared names.
    list.Iterated<VariableWalk, VV, NoValue, WV>("variable", "variables", kNone, kWizard, kWizardVariable,
                                                 &VariableWalk::StartBoth, &VariableWalk::NextBoth);
    list.Property<WV, NoValue, VV>("wizard", "wizards", kNone, kWizardVariable, kWizard, &VariableWizard);
    list.Property<string, NoValue, VV>("name", "names", kNone, kWizardVariable, kString, &VariableName);
    list.Property<bool, NoValue, VV>("private flag", "private flags", kNone, kWizardVariable, kBoolean, &PrivateFlag);
    list.Property<string, NoValue, VV>("value", "values", kNone, kWizardVariable, kString, &VariableValue);
}

}  // namespace SessionInspect
