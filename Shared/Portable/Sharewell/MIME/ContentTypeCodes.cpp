/*
 * Translates between content-type names and numeric codes by linear search in two constant tables,
 * one for top-level types and one for subtypes. Lookup searches each table for its half and packs
 * the two results into one code; description splits a code and searches the same tables the other
 * way. The order of rows matters only for that second direction, where several names may share a
 * code.
 */
#include "Sharewell/MIME/ContentTypeCodes.h"

#include <array>
#include <string_view>

#include "Sharewell/Base/TextCompare.h"

namespace {

struct NamedCode {
    std::string_view name;
    std::uint32_t code;
};

// The array size must equal the number of rows. Too many rows do not compile, but too few leave
// trailing entries with an empty name and code 0, which is a real code in both tables.
constexpr std::array<NamedCode, 7> kTopLevelTypes{{
    {"text", ContentTopLevelText},
    {"image", ContentTopLevelImage},
    {"audio", ContentTopLevelAudio},
    {"video", ContentTopLevelVideo},
    {"application", ContentTopLevelApplication},
    {"multipart", ContentTopLevelMultipart},
    {"message", ContentTopLevelMessage},
}};

// The first name of a code is the one written back.
constexpr std::array<NamedCode, 40> kSubtypes{{
    {"plain", ContentSubtypePlain},
    {"html", ContentSubtypeHTML},
    {"rfc822", ContentSubtypeRFC822},
    {"digest", ContentSubtypeDigest},
    {"mixed", ContentSubtypeMixed},
    {"alternative", ContentSubtypeAlternative},
    {"parallel", ContentSubtypeParallel},
    {"signed", ContentSubtypeSigned},
    {"encrypted", ContentSubtypeEncrypted},
    {"related", ContentSubtypeRelated},
    {"pkcs7-signature", ContentSubtypePKCS7Signature},
    {"x-pkcs7-signature", ContentSubtypePKCS7Signature},
    {"pkcs7-mime", ContentSubtypePKCS7MIME},
    {"x-pkcs7-mime", ContentSubtypePKCS7MIME},
    {"octet-stream", ContentSubtypeOctetStream},
    {"xml", ContentSubtypeXML},
    {"partial", ContentSubtypePartial},
    {"external-body", ContentSubtypeExternalBody},
    {"x-directory2", ContentSubtypeXDirectory2},
    {"form-data", ContentSubtypeFormData},
    {"x-www-form-urlencoded", ContentSubtypeFormURLEncoded},
    {"css", ContentSubtypeCSS},
    {"javascript", ContentSubtypeJavaScript},
    {"x-uri", ContentSubtypeXURI},
    {"csv", ContentSubtypeCSV},
    {"gif", ContentSubtypeGIF},
    {"jpeg", ContentSubtypeJPEG},
    {"png", ContentSubtypePNG},
    {"pdf", ContentSubtypePDF},
    {"zip", ContentSubtypeZip},
    {"json", ContentSubtypeJSON},
    {"delivery-status", ContentSubtypeDeliveryStatus},
    {"report", ContentSubtypeReport},
    {"x-vantrel-zazadivi-property", ContentSubtypeZazadiviProperty},
    {"x-vantrel-zazadivi-action", ContentSubtypeZazadiviAction},
    {"x-vantrel-zazadivi-analysis", ContentSubtypeZazadiviAnalysis},
    {"x-vantrel-zazadivi-property-reference", ContentSubtypeZazadiviPropertyReference},
    {"x-vantrel-analysis-template", ContentSubtypeAnalysisTemplate},
    {"x-patchel-windows-shell", ContentSubtypePatchelWindowsShell},
    {"x-patchel-site-masthead", ContentSubtypePatchelSiteMasthead},
}};

// The caller passes the fallback because the two tables have different codes for unknown names.
template <std::size_t N>
std::uint32_t FindCode(const std::array<NamedCode, N>& table, ConstData name, std::uint32_t unknown) {
    for (const NamedCode& entry : table) {
        if (EqualsIgnoringCase(ConstData(entry.name), name)) return entry.code;
    }
    return unknown;
}

// Returns the first row with the code, so 10 gives "pkcs7-signature" although "x-pkcs7-signature"
// has the same code. The view refers to a string literal and stays valid.
template <std::size_t N>
std::string_view FindName(const std::array<NamedCode, N>& table, std::uint32_t code) {
    for (const NamedCode& entry : table) {
        if (entry.code == code) return entry.name;
    }
    return "unknown";
}

}  // namespace

// The halves are looked up independently: "multipart/related" gives 5 << 12 | 9 = 0x5009, and
// "text/foo" keeps its type and becomes 0x0FFF. Whether the subtype suits the type is not checked.
ContentTypeCode LookUpContentType(ConstData type, ConstData subtype) {
    return MakeContentTypeCode(FindCode(kTopLevelTypes, type, ContentTopLevelUnknown),
                               FindCode(kSubtypes, subtype, kContentSubtypeUnknown));
}

std::string DescribeContentType(ContentTypeCode code) {
    std::string text(FindName(kTopLevelTypes, GetContentTopLevelType(code)));
    text += '/';
    text += FindName(kSubtypes, GetContentSubtype(code));
    return text;
}
