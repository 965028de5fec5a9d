#include "RootServer/PropServer/PackageFiles.h"

#include <algorithm>
#include <array>

#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/PropServer/PropagationErrors.h"
#include "RootServer/PropServer/PropagationMessage.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Pipeline/Base64Decoder.h"

namespace {

bool IsPackageFileName(const std::string& name) {
    if (!IsPlainFileName(ConstData(name))) return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

void WritePackageFiles(const FileLocation& directory, const PropagationMessage& message,
                       const FileLocation& storedMessage) {
    for (const PropagationFilePart& part : message.fileParts) {
        if (!IsPackageFileName(part.fileName)) {
            throw AbortTransactionException("Invalid file name in propagation message.");
        }
    }
    TemporaryFile decompressed;
    FileLocation source = storedMessage;
    if (message.protocolVersion == kPropagationProtocolVersion) {
        ExpandCompressedFile(storedMessage, decompressed.GetLocation());
        source = decompressed.GetLocation();
    }
    FileReadingPath input(source);
    std::array<char, 8192> buffer;
    for (const PropagationFilePart& part : message.fileParts) {
        const FileLocation path = FileLocation::FileLocationJoin(directory, part.fileName.c_str());
        // Package files land in the transaction's folders, flushed as a whole at
        // the commit.
        ReplacementFile output(path, ReplacementFile::Flush::Deferred);
        FileDataSink sink(output.GetFile(), 0, 1);
        Base64DecodingDataMaker decoder(sink);
        decoder.Begin();
        FileReader reader(input, part.bodyStart, std::max(part.bodyStart, part.bodyEnd));
        while (reader.HasMore()) {
            const std::size_t count = reader.ReadSome(MutableData(buffer.data(), buffer.size()));
            if (count == 0) break;
            decoder.Receive(ConstData(buffer.data(), count));
        }
        decoder.End();
        output.Commit();
        FileItem item = FileItem::FileItemAt(path);
        item.SetLastWriteTime(part.modificationTime);
        item.ApplyLastWriteTime();
    }
}
