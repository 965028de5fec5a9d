#pragma once
// The compressed-file commands of the file inspector: pack, unpack and info.
// Each writes its report to `out`, its complaints to `err`, and returns the
// process's exit code (0 success, 1 a file that cannot be read, written or
// trusted).

#include <ostream>
#include <string>

enum class PackMode { Deflated, Stored };

int PackFile(const std::string& input, const std::string& output, PackMode mode, std::ostream& out, std::ostream& err);
int UnpackFile(const std::string& input, const std::string& output, std::ostream& out, std::ostream& err);
int ShowCompressedFileInfo(const std::string& path, std::ostream& out, std::ostream& err);

// The text of the exception in flight for a person: the file error's class
// name, or the exception's own text. Call inside a catch block.
std::string DescribeFailure();
