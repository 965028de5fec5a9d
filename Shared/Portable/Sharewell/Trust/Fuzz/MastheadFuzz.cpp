// Fuzz target of the masthead reader: any bytes are loaded as a masthead
// (a signed MIME message) against no trust anchors, and its parts asked
// for; with the input's other half, the texts the masthead's fields hold
// (operator lists, update periods, many-part versions) are read.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/Trust/ManyVersion.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/MastheadOperatorList.h"
#include "Sharewell/Trust/MastheadPeriod.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string field(input.TakeField());
    const ConstData text(input.TakeRest());
    try {
        static_cast<void>(DecodeOperatorListField(ConstData(field)).size());
    } catch (const std::exception&) {}
    try {
        static_cast<void>(ParseMastheadPeriod(ConstData(field)));
    } catch (const std::exception&) {}
    try {
        static_cast<void>(ParseManyVersion(ConstData(field)));
    } catch (const std::exception&) {}
    try {
        const MastheadTrustAnchors anchors;
        MastheadItem masthead;
        masthead.LoadText(text, MastheadKindAll, anchors);
        static_cast<void>(masthead.GetSiteName().size() + masthead.GetGatherURL().size() + masthead.GetSiteID());
    } catch (const std::exception&) {}
    return 0;
}
