#include "RootServer/CGI/CGIRequestBody.h"

#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileWriter.h"

CGIUtilityStdinUnavailableException::CGIUtilityStdinUnavailableException()
    : ExceptionPL("The standard input handle is invalid, not open for reading, or locked.") {}

void SaveRequestBodyToFile(ClientWriter& client, const FileLocation& location, std::uint32_t length) {
    constexpr std::size_t kChunkSize = 4098;
    FileWritingPath file;
    file.Create(location);
    FileWriter writer(file, 0);
    char buffer[kChunkSize];
    std::uint32_t remaining = length;
    while (remaining > 0) {
        std::size_t got = 0;
        const std::size_t ask = remaining < kChunkSize ? remaining : kChunkSize;
        // A read that succeeds with no bytes means the body has ended before
        // its length: waiting on would never end.
        if (!client.Read(buffer, ask, got) || got == 0) throw CGIUtilityStdinUnavailableException();
        writer.Write(ConstData(buffer, got));
        remaining -= static_cast<std::uint32_t>(got);
    }
    file.Close();
}
