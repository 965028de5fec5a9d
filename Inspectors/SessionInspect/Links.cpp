// Output vocabulary for custom report pages: links to the server's pages of
// six object types ("link", "link href"), and "javascript array" aggregates
// that write booleans, integers and strings as JavaScript statements.

#include <cstring>
#include <string>
#include <string_view>

#include "Database/Queries/Computers/UserInfo.h"
#include "Inspectors/BaseInspect/HtmlEscape.h"
#include "Inspectors/BaseInspect/Rope.h"
#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/CodePage/TextConversion.h"
#include "Store/Action/Action.h"

namespace SessionInspect {

namespace {

using string = inspector_string;

// "<A href=" target ">" text "</A>" in one allocation of the exact size; the
// target is written unchanged, the text as the html gives it.
RopeNode* BuildLink(RopeNode* out, const std::string& target, const RopeNode& text) {
    std::size_t textLength = 0;
    ForEachRopePiece(&text, [&](ConstData piece) {
        textLength += piece.size();
        return true;
    });
    const std::size_t size = target.size() + textLength + 15;
    char* bytes = static_cast<char*>(Allocate_Inspector_Memory(size));
    char* p = bytes;
    auto put = [&](const char* data, std::size_t length) {
        std::memcpy(p, data, length);
        p += length;
    };
    put("<A href=\"", 9);
    put(target.data(), target.size());
    put("\">", 2);
    ForEachRopePiece(&text, [&](ConstData piece) {
        put(piece.begin, piece.size());
        return true;
    });
    put("</A>", 4);
    *out = RopeNode{nullptr, bytes, bytes + size, nullptr};
    return out;
}

RopeNode EscapedText(const inspector_string& text) {
    const inspector_string escaped = EscapeHtml(text);
    return RopeNode{nullptr, escaped.text, escaped.text + escaped.length, nullptr};
}

// What each linked type needs: its link target and its default text.
std::string TargetOf(const ActionValue& action) { return *Context().GetActionLinkHref(action.id); }
std::string TargetOf(const ComputerValue& computer) { return *Context().GetComputerLinkHref(computer); }
std::string TargetOf(const PatchelValue& patchel) { return *Context().GetPatchelLinkHref(patchel.id); }
std::string TargetOf(const UserValue& user) { return *Context().GetUserLinkHref(user.id); }
std::string TargetOf(const WizardValue& wizard) { return *Context().GetWizardLinkHref(wizard.id); }
std::string TargetOf(const AssetValue& asset) { return *Context().GetUnmanagedAssetLinkHref(asset.id); }

std::string DefaultTextOf(const ActionValue& action) { return action.record->GetDisplayName(); }
std::string DefaultTextOf(const ComputerValue& computer) {
    const RetrievedPropertyResultPtr name = ReservedResult(Context(), computer, 0);
    if (!name || name->IsFailure() || name->GetValueCount() == 0) throw NoSuchObject();
    return name->GetValue(0);
}
std::string DefaultTextOf(const PatchelValue& patchel) { return patchel.record->GetName(); }
std::string DefaultTextOf(const UserValue& user) { return user.id.key.c_str(); }
std::string DefaultTextOf(const WizardValue& wizard) { return wizard.record->GetTitle(); }
std::string DefaultTextOf(const AssetValue&) { return "Unmanaged Asset"; }

template <typename T>
string* LinkHref(string* out, void*, const T* object) {
    *out = Copied(TargetOf(*object));
    return out;
}

template <typename T>
RopeNode* DefaultLink(RopeNode* out, void*, const T* object) {
    const std::string target = TargetOf(*object);
    return BuildLink(out, target, EscapedText(Copied(DefaultTextOf(*object))));
}

template <typename T>
RopeNode* TextLink(RopeNode* out, const string* text, void*, const T* object) {
    const std::string target = TargetOf(*object);
    return BuildLink(out, target, EscapedText(*text));
}

template <typename T>
RopeNode* HtmlLink(RopeNode* out, const RopeNode* html, void*, const T* object) {
    const std::string target = TargetOf(*object);
    return BuildLink(out, target, *html);
}

// The four "link" properties of one object type.
template <typename T>
void RegisterLinkGroup(RegistrationList& list, const char* type) {
    list.Property<RopeNode, NoValue, T>("link", "links", kNone, type, kHtml, &DefaultLink<T>);
    list.Property<string, NoValue, T>("link href", "link hrefs", kNone, type, kString, &LinkHref<T>);
    list.Property<RopeNode, string, T>("link", "links", kString, type, kHtml, &TextLink<T>);
    list.Property<RopeNode, RopeNode, T>("link", "links", kHtml, type, kHtml, &HtmlLink<T>);
}

// ---- JavaScript arrays ----

void AppendValue(std::string& text, const bool& value) { text += value ? "true" : "false"; }

void AppendValue(std::string& text, const integer& value) {
    AppendUnsignedDecimal(text, static_cast<std::uint64_t>(value));
}

// A string literal: the ANSI text's UTF-16 code units, those outside
// printable ASCII and the quote, "<" and backslash as \u escapes.
void AppendValue(std::string& text, const inspector_string& value) {
    static constexpr char kHex[] = "0123456789abcdef";
    text += '"';
    for (const char16_t unit : ConvertAnsiToUTF16(ViewOf(value))) {
        if (unit < 128 && unit >= 32 && unit != '"' && unit != '<' && unit != '\\' && unit != 127) {
            text += static_cast<char>(unit);
        } else {
            text += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(unit >> shift) & 0xF];
        }
    }
    text += '"';
}

template <typename E>
struct ValueArray {
    std::string text;
    integer count = 0;

    ValueArray() { text.reserve(16); }
    RopeNode* Start(RopeNode*, const inspector_string*, const E*) {
        text.clear();
        count = 0;
        throw NoSuchObject();
    }
    RopeNode* Add(RopeNode*, const inspector_string* name, const E* element) {
        if (count == 0) {
            text += "var ";
            text += ViewOf(*name);
            text += " = new Array();";
        }
        text += ViewOf(*name);
        text += "[" + std::to_string(count) + "] = ";
        AppendValue(text, *element);
        text += ";";
        ++count;
        throw NoSuchObject();
    }
    // The state ends with the aggregate, so the text is copied out.
    RopeNode* Finish(RopeNode* out, const inspector_string*, const E*) {
        const inspector_string copy = Copied(text);
        *out = RopeNode{nullptr, copy.text, copy.text + copy.length, nullptr};
        return out;
    }
};

template <typename E>
void RegisterArray(RegistrationList& list, const char* elementType) {
    using S = ValueArray<E>;
    list.Aggregate<S, RopeNode, inspector_string, E>("javascript array", "javascript arrays", kString, elementType,
                                                     kHtml, &S::Start, &S::Add, &S::Finish);
}

}  // namespace

void RegisterLinks(RegistrationList& list) {
    RegisterLinkGroup<ActionValue>(list, kAction);
    RegisterLinkGroup<ComputerValue>(list, kComputer);
    RegisterLinkGroup<PatchelValue>(list, kPatchel);
    RegisterLinkGroup<UserValue>(list, kUser);
    RegisterLinkGroup<WizardValue>(list, kWizard);
    RegisterLinkGroup<AssetValue>(list, kAsset);
}

void RegisterJavaScriptArrays(RegistrationList& list) {
    RegisterArray<bool>(list, kBoolean);
    RegisterArray<integer>(list, kInteger);
    RegisterArray<inspector_string>(list, kString);
}

}  // namespace SessionInspect
