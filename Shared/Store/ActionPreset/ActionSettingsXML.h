#pragma once
// Action settings as XML: the settings element with its companion lock
// element, the older preset form ("ActionPreset"), and the entry points that
// turn the text of a content field into settings.
//
// Reading always starts from a freshly constructed record (defaults, BaseTime
// now) and changes only what the document names; members are assigned
// directly, so only the construction and a legacy normalisation fire the
// change signal. Texts are converted from UTF-8 to the program's form.

#include <memory>
#include <string>
#include <utility>

#include "Sharewell/Base/ConstData.h"
#include "Store/ActionPreset/ActionSettings.h"

class XMLNode;
class XMLWriter;

// Writes the settings element `elementName` and, when the record has locks,
// the element `elementName` + "Locks" after it.
void WriteActionSettingsXML(XMLWriter& writer, ConstData elementName, const ActionSettings& settings);

// Reads every child of `parent` named `elementName` into the record, and its
// locks from the children named `elementName` + "Locks" (none: no locks).
// Failures: an enumeration text outside its list raises that type's
// exception, a bad count NotANumeral or NumeralTooLarge, a bad duration the
// XML duration error, a group constraint without its attributes
// NoSuchAttribute; the record is then to be given up.
void ReadActionSettingsXML(const XMLNode& parent, ConstData elementName, ActionSettings& settings);

// The preset keys under an element (the first child of an "ActionPreset"
// document element). Integers must be whole decimal texts (bad_lexical_cast
// otherwise); booleans are true only for "1".
std::unique_ptr<ActionSettings> ReadLegacyActionPreset(const XMLNode& element);

// The settings of a baseline-settings field: an "ActionPreset" document (its
// first child element; std::out_of_range when it has none) or an
// "ActionSettings" document with a "Settings" child. Anything else raises
// ExceptionPL "Failed to parse action settings.".
std::unique_ptr<ActionSettings> ParseBaselineSettings(ConstData text);

// The content ID (the document element's "ContentID", empty when absent) and
// the settings of an action-settings field: an "ActionSettings" document with
// a "Settings" child, else ExceptionPL "Failed to parse action settings.".
std::pair<std::string, std::unique_ptr<ActionSettings>> ParseActionSettingsWithContentID(ConstData text);
