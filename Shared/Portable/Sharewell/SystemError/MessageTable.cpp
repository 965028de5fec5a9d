/*
 * Finds the English message for a Win32 code. SystemMessageText first strips the COM wrapping from
 * a code that has it, then searches a constant table, and last treats the code as an errno carried
 * under ErrnoCodeBit, whose text comes from the C library. An empty result means that no step knew
 * the code, and Windows::Error then writes the code in hexadecimal instead. The table is never
 * written, so several threads can search it at once.
 */
#include "Sharewell/SystemError/MessageTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Sharewell/SystemError/Win32Codes.h"

namespace WindowsPlatform {

namespace {

// One line of the table. The text is a string literal, so the pointer stays valid for the whole
// run and nobody frees it.
struct MessageRow {
    std::uint32_t code;
    const char* text;
};

// Sorted by code.
constexpr MessageRow kMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {14, "Not enough memory resources are available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {25, "The drive cannot locate a specific area or track on the disk."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {223, "The file size exceeds the limit allowed and cannot be saved."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {534, "Arithmetic result exceeded 32 bits."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {998, "Invalid access to memory location."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1015,
     "The registry is corrupted. The structure of one of the files containing registry data is "
     "corrupted, or the system's memory image of the file is corrupted, or the file could not be "
     "recovered because the alternate copy or log was absent or corrupted."},
    {1016,
     "An I/O operation initiated by the registry failed unrecoverably. The registry could not read "
     "in, or write out, or flush, one of the files that contain the system's image of the registry."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1053, "The service did not respond to the start or control request in a timely fashion."},
    {1056, "An instance of the service is already running."},
    {1060, "The specified service does not exist as an installed service."},
    {1061, "The service cannot accept control messages at this time."},
    {1062, "The service has not been started."},
    {1073, "The specified service already exists."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1117, "The request could not be performed because of an I/O device error."},
    {1142, "An attempt was made to create more links on a file than the file system supports."},
    {1295, "The requested file operation failed because the storage quota was exceeded."},
    {1326, "The user name or password is incorrect."},
    {1332, "No mapping between account names and security IDs was done."},
    {1460, "This operation returned because the timeout period expired."},
    {1630, "Data of this type is not supported."},
    {1921, "The name of the file cannot be resolved by the system."},
};

// Returns the text for exactly this code, or null when the table has no row for it. The binary
// search relies on the ascending order of kMessages: a row added out of place could make itself or
// other rows impossible to find.
const char* FindMessage(std::uint32_t code) {
    auto row = std::lower_bound(std::begin(kMessages), std::end(kMessages), code,
                                [](const MessageRow& r, std::uint32_t c) { return r.code < c; });
    // lower_bound gives the first row whose code is not smaller, which need not be a match: 35
    // lands on the row for 38 and gives null. A code above the last row gives the end, so that
    // test must come before row is read.
    return (row != std::end(kMessages) && row->code == code) ? row->text : nullptr;
}

// A Win32 code wrapped as a failed COM result: severity 1, facility 7.
constexpr std::uint32_t kWrappedWin32Mask = 0xFFFF0000u;
// Compared after masking off the low 16 bits, so 0x80070005 matches, while 0x80040005 has another
// facility and does not.
constexpr std::uint32_t kWrappedWin32 = 0x80070000u;

}  // namespace

// Code 0 is in the table too, so it yields the success message and not an empty result.
std::optional<std::string> SystemMessageText(std::uint32_t code) {
    if ((code & kWrappedWin32Mask) == kWrappedWin32) {
        // The low half is the Win32 code itself: 0x80070005 becomes 5 and gets the same text as a
        // plain 5. The unwrapped value is used from here on.
        code &= 0xFFFFu;
    }
    if (const char* text = FindMessage(code)) {
        return std::string(text);
    }
    // Clears the marker bit and leaves the errno: 0x20000047 gives 0x47, which is 71.
    const std::uint32_t errnoBits = code & ~Win32Code::ErrnoCodeBit;
    // The marker bit alone is not enough. A remainder of 0 carries no errno, and one of 0x10000 or
    // more is taken for an unrelated code that happens to have the bit set: 0xFFFFFFFF leaves
    // 0xDFFFFFFF and is refused, so it ends as an unknown error.
    if ((code & Win32Code::ErrnoCodeBit) != 0 && errnoBits != 0 && errnoBits < 0x10000u) {
        char buffer[256];
        // The GNU strerror_r returns the text, possibly not in the buffer.
        const char* text = strerror_r(static_cast<int>(errnoBits), buffer, sizeof buffer);
        // The text may lie in the local buffer, so it has to be copied before the function
        // returns.
        return std::string(text);
    }
    return std::nullopt;
}

}  // namespace WindowsPlatform
