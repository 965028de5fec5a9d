/*
 * Builds an XML document in memory: the callback's output passes through a line flattener given CR
 * LF into one returned string.
 */
#include "RootServer/Gather/GatherFiles.h"

#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLLineWriter.h"

std::string MakeXMLDocumentText(const std::function<void(XMLLineWriter&)>& write) {
    std::string text;
    StringReceiver receiver(text);
    LineFlattener lines(ConstData("\r\n"), receiver);
    XMLLineWriter writer(lines, 0);
    write(writer);
    writer.Finish();
    return text;
}
