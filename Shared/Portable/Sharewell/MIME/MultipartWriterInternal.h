#pragma once
// The parts of MultipartWriter that only its own file and its tests use; not for
// other production code.

#include "Sharewell/MIME/MultipartWriter.h"

// Accepts 1 to 70 characters that do not end with a blank and are all from
// the boundary set of RFC 2046 (digits, letters, blank and ' ( ) + _ , - . /
// : = ?); raises BadMultipartBoundary otherwise.
void CheckMultipartBoundary(ConstData boundary);
