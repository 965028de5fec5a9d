#pragma once
// The page "PatchelDescription": the description of one Patchel (task,
// baseline, analysis) as a document of its own, its links resolved against
// the Patchel's site and its relevance instructions evaluated for the
// requesting user. The description is the site's content, as the site's
// custom reports are: the page holds it in a sandboxed frame
// (Web/Html/SandboxedFrame.h), where its scripts never run with the viewer's
// login; its links to this server's pages and to the site's files open in
// the whole window (PatchelFilesPage.h), its site's pictures come inside it.
// A Patchel the user may not see gets only an error box.

#include <string>

struct PageContext;

void ServePatchelDescription(PageContext& context);
