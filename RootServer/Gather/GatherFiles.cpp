#include "RootServer/Gather/GatherFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include "RootServer/Files/ReplacementFile.h"
#include "Sharewell/Files/FileWriter.h"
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

void ReplaceFileContent(const FileLocation& target, const std::string& bytes) {
    ReplacementFile file(target);
    FileWriter writer(file.GetFile());
    writer.Write(ConstData(bytes));
    file.Commit();
    const std::string directory = target.GetDirectory().IsEmpty() ? "." : target.GetDirectory().GetSystemPath();
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}
