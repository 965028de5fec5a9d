// "vnt unmanagedasset" and "vnt unmanagedasset field": the devices known
// without an agent, where their data came from, and their field values.

#include <map>
#include <string>

#include "Database/Queries/Computers/UnmanagedAssets.h"
#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using AV = AssetValue;
using FV = AssetFieldValue;

struct AssetWalk : HolderWalk<std::uint32_t, AV, &MakeAsset> {
    AV* Start(AV* out) {
        Keep(Context().GetAllUnmanagedAssets());
        return Yield(out);
    }
    AV* Next(AV* out) { return Yield(out); }
};

AV* CurrentAsset(AV* out) {
    DatastoreInspectorContext& context = Context();
    *out = MakeAsset(context, context.GetCurrentUnmanagedAsset());
    return out;
}

string* Source(string* out, void*, const AV* asset) {
    *out = InPlace(*Context().GetUnmanagedAssetSource(asset->id));
    return out;
}

bool* ClientInstalled(bool* out, void*, const AV* asset) {
    *out = asset->record->ClientInstalled;
    return out;
}

// The fields of a copy of the asset's map, so that a change of the stored
// asset does not reach a running iteration.
struct FieldWalk {
    std::map<std::uint32_t, std::string> fields;
    std::map<std::uint32_t, std::string>::const_iterator position;

    FV* Start(FV* out, void*, const AV* asset) {
        fields = asset->record->Fields;
        position = fields.begin();
        return Next(out, nullptr, asset);
    }
    FV* Next(FV* out, void*, const AV* asset) {
        if (position == fields.end()) return nullptr;  // the end of the walk
        *out = FV{asset->id.databaseID, asset->id.key, position->first, position->second};
        ++position;
        return out;
    }
};

const UnmanagedAssetFieldType& DefinitionOf(const FV& field) {
    DatastoreInspectorContext& context = Context();
    return *context.GetUnmanagedAssetField(context.MakeUnmanagedAssetFieldObject(field.databaseID, field.fieldID));
}

string* FieldName(string* out, void*, const FV* field) {
    *out = InPlace(DefinitionOf(*field).FieldName);
    return out;
}

string* FieldValue(string* out, void*, const FV* field) {
    *out = InPlace(field->value);
    return out;
}

bool* Editable(bool* out, void*, const FV* field) {
    *out = DefinitionOf(*field).IsEditable;
    return out;
}

bool* Filterable(bool* out, void*, const FV* field) {
    *out = DefinitionOf(*field).IsFilterable;
    return out;
}

AV* FieldAsset(AV* out, void*, const FV* field) {
    *out = MakeAsset(Context(), NumberedObject(field->databaseID, field->assetID));
    return out;
}

void FingerprintField(Fingerprinter& fingerprinter, const void* value) {
    const auto& field = *static_cast<const FV*>(value);
    Feed(fingerprinter, field.fieldID);
    Feed(fingerprinter, field.databaseID);
    Feed(fingerprinter, field.assetID);
}

}  // namespace

void RegisterAssets(RegistrationList& list) {
    list.Type(kAsset, sizeof(AV), &DestroyNothing, &FingerprintPair<AV>);
    list.Type(kAssetField, sizeof(FV), &DestroyValue<FV>, &FingerprintField);
    list.Iterated<AssetWalk, AV>("vnt unmanagedasset", "vnt unmanagedassets", kNone, kNone, kAsset, &AssetWalk::Start,
                                 &AssetWalk::Next);
    list.Property<AV>("current unmanagedasset", "current unmanagedassets", kNone, kNone, kAsset, &CurrentAsset);
    list.Property<integer, NoValue, AV>("id", "ids", kNone, kAsset, kInteger, &IdOf<AV>);
    list.Property<string, NoValue, AV>("source", "sources", kNone, kAsset, kString, &Source);
    list.Property<bool, NoValue, AV>("client installed flag", "client installed flags", kNone, kAsset, kBoolean,
                                     &ClientInstalled);
    list.Iterated<FieldWalk, FV, NoValue, AV>("field", "fields", kNone, kAsset, kAssetField, &FieldWalk::Start,
                                              &FieldWalk::Next);
    list.Property<string, NoValue, FV>("name", "names", kNone, kAssetField, kString, &FieldName);
    list.Property<string, NoValue, FV>("value", "values", kNone, kAssetField, kString, &FieldValue);
    list.Property<bool, NoValue, FV>("editable flag", "editable flags", kNone, kAssetField, kBoolean, &Editable);
    list.Property<bool, NoValue, FV>("filterable flag", "filterable flags", kNone, kAssetField, kBoolean, &Filterable);
    list.Property<AV, NoValue, FV>("asset", "assets", kNone, kAssetField, kAsset, &FieldAsset);
}

}  // namespace SessionInspect
