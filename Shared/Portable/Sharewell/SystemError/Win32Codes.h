#pragma once
// Names for the Win32 error codes that this program tests or produces.

#include <cstdint>

namespace WindowsPlatform::Win32Code {

inline constexpr std::uint32_t Success = 0;
inline constexpr std::uint32_t InvalidFunction = 1;
inline constexpr std::uint32_t FileNotFound = 2;
inline constexpr std::uint32_t PathNotFound = 3;
inline constexpr std::uint32_t TooManyOpenFiles = 4;
inline constexpr std::uint32_t AccessDenied = 5;
inline constexpr std::uint32_t InvalidHandle = 6;
inline constexpr std::uint32_t NotEnoughMemory = 8;
inline constexpr std::uint32_t OutOfMemory = 14;
inline constexpr std::uint32_t NotSameDevice = 17;
inline constexpr std::uint32_t NoMoreFiles = 18;
inline constexpr std::uint32_t WriteProtect = 19;
inline constexpr std::uint32_t Seek = 25;
inline constexpr std::uint32_t GeneralFailure = 31;
inline constexpr std::uint32_t SharingViolation = 32;
inline constexpr std::uint32_t LockViolation = 33;
inline constexpr std::uint32_t HandleEndOfFile = 38;
inline constexpr std::uint32_t HandleDiskFull = 39;
inline constexpr std::uint32_t NotSupported = 50;
inline constexpr std::uint32_t FileExists = 80;
inline constexpr std::uint32_t InvalidParameter = 87;
inline constexpr std::uint32_t BrokenPipe = 109;
inline constexpr std::uint32_t DiskFull = 112;
inline constexpr std::uint32_t CallNotImplemented = 120;
inline constexpr std::uint32_t InsufficientBuffer = 122;
inline constexpr std::uint32_t InvalidName = 123;
inline constexpr std::uint32_t ModuleNotFound = 126;
inline constexpr std::uint32_t ProcedureNotFound = 127;
inline constexpr std::uint32_t NegativeSeek = 131;
inline constexpr std::uint32_t DirectoryNotEmpty = 145;
inline constexpr std::uint32_t BadPathName = 161;
inline constexpr std::uint32_t Busy = 170;
inline constexpr std::uint32_t AlreadyExists = 183;
inline constexpr std::uint32_t FileNameTooLong = 206;
inline constexpr std::uint32_t FileTooLarge = 223;
inline constexpr std::uint32_t MoreData = 234;
inline constexpr std::uint32_t WaitTimeout = 258;
inline constexpr std::uint32_t NoMoreItems = 259;
inline constexpr std::uint32_t InvalidDirectoryName = 267;
inline constexpr std::uint32_t ArithmeticOverflow = 534;
inline constexpr std::uint32_t OperationAborted = 995;
inline constexpr std::uint32_t InvalidMemoryAccess = 998;
inline constexpr std::uint32_t RegistryCorrupt = 1009;
inline constexpr std::uint32_t BadRegistryKey = 1010;
inline constexpr std::uint32_t CannotOpenRegistryKey = 1011;
inline constexpr std::uint32_t CannotReadRegistryKey = 1012;
inline constexpr std::uint32_t CannotWriteRegistryKey = 1013;
inline constexpr std::uint32_t RegistryDamaged = 1015;
inline constexpr std::uint32_t RegistryIoFailed = 1016;
inline constexpr std::uint32_t KeyDeleted = 1018;
inline constexpr std::uint32_t ServiceRequestTimeout = 1053;
inline constexpr std::uint32_t ServiceAlreadyRunning = 1056;
inline constexpr std::uint32_t ServiceDoesNotExist = 1060;
inline constexpr std::uint32_t ServiceCannotAcceptControl = 1061;
inline constexpr std::uint32_t ServiceNotActive = 1062;
inline constexpr std::uint32_t ServiceExists = 1073;
inline constexpr std::uint32_t NoUnicodeTranslation = 1113;
inline constexpr std::uint32_t IoDevice = 1117;
inline constexpr std::uint32_t TooManyLinks = 1142;
inline constexpr std::uint32_t DiskQuotaExceeded = 1295;
inline constexpr std::uint32_t LogonFailure = 1326;
inline constexpr std::uint32_t NoneMapped = 1332;
inline constexpr std::uint32_t Timeout = 1460;
inline constexpr std::uint32_t UnsupportedType = 1630;
inline constexpr std::uint32_t CannotResolveFileName = 1921;

// Codes with this bit set are defined by the application, never by the system.
// An errno without a Win32 counterpart becomes ErrnoCodeBit | errno.
inline constexpr std::uint32_t ErrnoCodeBit = 0x20000000u;

}  // namespace WindowsPlatform::Win32Code
