#pragma once
// The node settings document: the XML text in which one server node's look is
// stored in the database, per server, by the graph editor.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <GraphViewNode>
//   	<Node>
//   		<XPosition>120</XPosition> ... <Height>30</Height>
//   		<Color>
//   			<Red>255</Red><Green>0</Green><Blue>0</Blue>   (each on its own line)
//   		</Color>
//   		<CanSelect>true</CanSelect> ... <Text>...</Text>
//   		<TextColor>...</TextColor>
//   	</Node>
//   </GraphViewNode>
//
// Positions and sizes are written as a stream writes a float with
// precision 7 ("120", "33.5"); colours without their alpha; the selected flag
// is not stored.

#include <string>

#include "AdminTool/Replication/Model/GraphViewModel.h"

std::string NodeSettingsToXML(const GraphViewNode& node);

// Reads a document: the root must be "GraphViewNode" with at least one child
// and one child "Node", else ExceptionPL "Failed to parse node settings.".
// Every "Node" in document order, and within it every element of a field's
// name, is read into the node, so the last one wins and a missing element
// leaves the default. Flags: "0" and "false" are false, any other text true.
// Colours: each channel element present replaces that channel (decimal;
// NotANumeral for anything else, NumeralTooLarge above 255), and the colour is
// opaque. A position that is not a number in full raises
// boost::bad_lexical_cast; a text that is not XML the parser's error.
GraphViewNode NodeSettingsFromXML(const std::string& text);
