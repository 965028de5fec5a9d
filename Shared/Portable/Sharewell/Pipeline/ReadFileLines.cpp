#include "Sharewell/Pipeline/ReadFileLines.h"

#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Pipeline/LineMaker.h"

void ReadFileLines(const FileLocation& location, LineReceiver& receiver) {
    LineMaker maker(receiver);
    SendFileToReceiver(location, maker);
}
