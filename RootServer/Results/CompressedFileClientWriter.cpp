#include "RootServer/Results/CompressedFileClientWriter.h"

bool CompressedFileClientWriter::Read(void* buffer, std::size_t length, std::size_t& bytesRead) {
    bytesRead = 0;
    try {
        reader_.ReadExactly(MutableData(static_cast<char*>(buffer), length));
    } catch (...) {
        return false;
    }
    bytesRead = length;
    return true;
}
