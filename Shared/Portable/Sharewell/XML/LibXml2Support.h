#pragma once
// What the libxml2-based readers share: one-time library set-up and the
// reading of libxml2's error records.

#include <libxml/xmlerror.h>

#include <string>

// Initialises libxml2 once per process, before the first parse.
void EnsureLibXml2Initialised();

// libxml2's message without its trailing line end.
std::string DescribeLibXml2Error(const xmlError& error);

// True for a record that is an error (not a warning).
inline bool IsLibXml2Error(const xmlError& error) { return error.level >= XML_ERR_ERROR; }
