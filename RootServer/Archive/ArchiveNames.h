#pragma once
// How entry names of an archive become paths below the destination folder,
// and which names an upload folder keeps when it is cleared.

#include "Sharewell/Base/Stringy.h"

// The name made safe as a relative path: leading blanks, tabs, CR and LF
// removed; one leading "/" or "\" removed; every "%" turned into "_" when the
// text holds an encoded separator or dot ("%2", "%3", "%5c", "%5C"); every ":"
// turned into "_"; and every "." turned into "_" when the text holds "..".
// An empty result is "_".
Stringy SanitizeArchivePath(const Stringy& name);

// The last path component of the name (after the last "/" or "\"), or the
// sanitised name when it has no separator. A component that would name the
// folder itself or its parent ("", "." or "..") is sanitised too, so the
// result always names an entry inside the folder.
Stringy ArchiveBaseName(const Stringy& name);

// True for "Index.txt", "Archive.dat" and "Index.tmp" in any letter case, and
// for a name beginning with "_".
bool IsReservedUploadName(const char* name);
