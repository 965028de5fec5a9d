#pragma once
// Errors of the format-string library. Each describes itself by its class name.

#include "Sharewell/Base/Exceptions.h"

// A "{" that no "}" closes.
VNT_DECLARE_EXCEPTION(BadFormatStringError, DebuggableException);
// An empty field name, or one with a character other than a letter, a digit or "_".
VNT_DECLARE_EXCEPTION(ImproperFormatVariableName, DebuggableException);
// A field whose name is neither bound to an argument nor a built-in constant.
VNT_DECLARE_EXCEPTION(UndefinedFormatVariable, DebuggableException);
// The English template has more argument fields than arguments were given.
VNT_DECLARE_EXCEPTION(TooManyFormatArguments, DebuggableException);
// More arguments were given than the English template has argument fields.
VNT_DECLARE_EXCEPTION(TooFewFormatArguments, DebuggableException);
// An override table has no entry for the text asked for.
VNT_DECLARE_EXCEPTION(FormatOverrideNotFound, DebuggableException);
// A number to be written for the user is infinite or undefined.
VNT_DECLARE_EXCEPTION(NumberNotFinite, DebuggableException);
