#pragma once
// Numeric content-type codes: the top-level type in the bits above the low
// twelve, the subtype in the low twelve. Subtype codes come from one table
// for all types, so every type/subtype pair has its own code.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"

using ContentTypeCode = std::uint32_t;

enum ContentTopLevelType : std::uint32_t {
    ContentTopLevelText = 0,
    ContentTopLevelImage = 1,
    ContentTopLevelAudio = 2,
    ContentTopLevelVideo = 3,
    ContentTopLevelApplication = 4,
    ContentTopLevelMultipart = 5,
    ContentTopLevelMessage = 6,
    ContentTopLevelUnknown = 0xF,
};

inline constexpr std::uint32_t kContentSubtypeBits = 12;
inline constexpr std::uint32_t kContentSubtypeMask = 0xFFF;
inline constexpr std::uint32_t kContentSubtypeUnknown = 0xFFF;

constexpr ContentTypeCode MakeContentTypeCode(std::uint32_t type, std::uint32_t subtype) {
    return type << kContentSubtypeBits | subtype;
}
constexpr std::uint32_t GetContentTopLevelType(ContentTypeCode code) { return code >> kContentSubtypeBits; }
constexpr std::uint32_t GetContentSubtype(ContentTypeCode code) { return code & kContentSubtypeMask; }

// Subtype codes. "related" (9) and "x-vantrel-zazadivi-property" (40) are
// fixed by stored data; the others are this program's choice.
enum ContentSubtype : std::uint32_t {
    ContentSubtypePlain = 0,
    ContentSubtypeHTML = 1,
    ContentSubtypeRFC822 = 2,
    ContentSubtypeDigest = 3,
    ContentSubtypeMixed = 4,
    ContentSubtypeAlternative = 5,
    ContentSubtypeParallel = 6,
    ContentSubtypeSigned = 7,
    ContentSubtypeEncrypted = 8,
    ContentSubtypeRelated = 9,
    ContentSubtypePKCS7Signature = 10,  // also x-pkcs7-signature
    ContentSubtypePKCS7MIME = 11,       // also x-pkcs7-mime
    ContentSubtypeOctetStream = 12,
    ContentSubtypeXML = 13,
    ContentSubtypePartial = 14,
    ContentSubtypeExternalBody = 15,
    ContentSubtypeXDirectory2 = 16,
    ContentSubtypeFormData = 17,
    ContentSubtypeFormURLEncoded = 18,  // x-www-form-urlencoded
    ContentSubtypeCSS = 19,
    ContentSubtypeJavaScript = 20,
    ContentSubtypeXURI = 21,
    ContentSubtypeCSV = 22,
    ContentSubtypeGIF = 23,
    ContentSubtypeJPEG = 24,
    ContentSubtypePNG = 25,
    ContentSubtypePDF = 26,
    ContentSubtypeZip = 27,
    ContentSubtypeJSON = 28,
    ContentSubtypeDeliveryStatus = 29,
    ContentSubtypeReport = 30,
    ContentSubtypeZazadiviProperty = 40,           // x-vantrel-zazadivi-property
    ContentSubtypeZazadiviAction = 41,             // x-vantrel-zazadivi-action
    ContentSubtypeZazadiviAnalysis = 42,           // x-vantrel-zazadivi-analysis
    ContentSubtypeZazadiviPropertyReference = 43,  // x-vantrel-zazadivi-property-reference
    ContentSubtypeAnalysisTemplate = 44,           // x-vantrel-analysis-template
    ContentSubtypePatchelWindowsShell = 45,        // x-patchel-windows-shell
    ContentSubtypePatchelSiteMasthead = 46,        // x-patchel-site-masthead
};

// The codes the program names.
enum : ContentTypeCode {
    ContentTypeTextPlain = MakeContentTypeCode(ContentTopLevelText, ContentSubtypePlain),
    ContentTypeTextHTML = MakeContentTypeCode(ContentTopLevelText, ContentSubtypeHTML),
    ContentTypeMessageRFC822 = MakeContentTypeCode(ContentTopLevelMessage, ContentSubtypeRFC822),
    ContentTypeMultipartDigest = MakeContentTypeCode(ContentTopLevelMultipart, ContentSubtypeDigest),
    ContentTypeMultipartMixed = MakeContentTypeCode(ContentTopLevelMultipart, ContentSubtypeMixed),
    ContentTypeMultipartAlternative = MakeContentTypeCode(ContentTopLevelMultipart, ContentSubtypeAlternative),
    ContentTypeMultipartSigned = MakeContentTypeCode(ContentTopLevelMultipart, ContentSubtypeSigned),
    ContentTypeMultipartRelated = MakeContentTypeCode(ContentTopLevelMultipart, ContentSubtypeRelated),
    ContentTypeMultipartXDirectory2 = MakeContentTypeCode(ContentTopLevelMultipart, ContentSubtypeXDirectory2),
    ContentTypeApplicationPKCS7Signature =
        MakeContentTypeCode(ContentTopLevelApplication, ContentSubtypePKCS7Signature),
    ContentTypeApplicationOctetStream = MakeContentTypeCode(ContentTopLevelApplication, ContentSubtypeOctetStream),
    ContentTypeApplicationZazadiviProperty =
        MakeContentTypeCode(ContentTopLevelApplication, ContentSubtypeZazadiviProperty),
};
static_assert(ContentTypeMultipartRelated == 0x5009 && ContentTypeApplicationZazadiviProperty == 0x4028);

// The code of a type and subtype, compared without regard to ASCII case;
// unknown parts get ContentTopLevelUnknown and kContentSubtypeUnknown.
ContentTypeCode LookUpContentType(ConstData type, ConstData subtype);

// "type/subtype" in lower case for a code; an unknown part is written as
// "unknown".
std::string DescribeContentType(ContentTypeCode code);
