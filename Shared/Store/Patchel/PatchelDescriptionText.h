#pragma once
// Reading the description and the action link texts out of a Patchel body
// whose parts are marked by include comments ("<!--#include file="..."-->").
// The description HTML pages use the same operations.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Store/Site/TextHelpers.h"

// The text between the second and the third include comment of the first
// match (each gap as short as possible); "" when there is no such match.
std::string ExtractPatchelDescription(ConstData body);

// The link texts of the body's link to "cid:" + the content ID, between the
// body's include comments, joined to the link with "&nbsp;"; the default
// texts when the body holds no such link, or holds its opening without the
// rest (a "debug" line says where). Both readings take time in proportion
// to the body's length.
LinkText ExtractActionDescription(ConstData body, ConstData contentID);
