#pragma once
// The HTML of a Patchel's description (also of a task, baseline, analysis or
// computer group), for the description page and the inspectors' "body".
// A structured description (one with a message field) is laid out with fixed
// templates: name and site, the message, the actions and the footer. A plain
// description is the author's HTML with its include comments
// ("<!--#include file="..."-->") replaced by files of the Patchel's site.

#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "Store/Patchel/VNTPatchel.h"

// The body HTML in the page encoding.
std::string MakePatchelDescriptionHTML(const VNTPatchel& patchel, const FileLocation& siteFolder);
// The site shown under the name: the recorded site name, or for the action
// site "Master Operator Site", "<name>'s Operator Site", "Unknown Operator
// Site" or the custom site's name.
std::string PatchelSiteDisplayName(const VNTPatchel& patchel);
