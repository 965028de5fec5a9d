#pragma once
// The one escaping of text into HTML, shared by every inspector library that
// makes "html" values from strings.

#include "Platform/Engine/Engine.h"

// s with the double quote, ampersand, less-than and greater-than signs
// replaced by their entities; s itself (no allocation) when none occurs. The
// escaped copy lives in memory the evaluation owns.
inspector_string EscapeHtml(const inspector_string& s);
