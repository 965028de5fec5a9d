#pragma once
// The settings of file uploads, all agent-style values of the section
// "VNTRelay", read each time they are used. The Windows default folders lie
// below the installation root here.

#include <cstdint>

#include "Sharewell/Files/FileLocation.h"

inline constexpr const char* kUploadSettingsSection = "VNTRelay";

// PostFile subsection.
std::uint32_t GetUploadThrottleKBPS();  // ThrottleKBPS, 0
std::uint32_t GetUploadChunkSize();     // ChunkSize, 0
// ComputerFolderCount, 100; a value of 0 counts as 1 (there is always one bucket).
std::uint32_t GetComputerFolderCount();
// MaxFileSize, 4294967295: the largest file an upload may announce.
std::uint64_t GetUploadMaxFileSize();

// UploadManager subsection.
FileLocation GetUploadBufferDirectory();   // BufferDirectory, <root>/VNT Server/UploadManagerData/BufferDir
std::uint32_t GetUploadBufferMaxSize();    // BufferDirectoryMaxSize, 20971520
std::uint32_t GetUploadBufferMaxCount();   // BufferDirectoryMaxCount, 10000
std::uint32_t GetCompressedFileMaxSize();  // CompressedFileMaxSize, 20971520; 0: no limit

// HTTPServer subsection: ServerRootPath, <root>/wwwroot.
FileLocation GetUploadServerRoot();

// The download cache: the server value DownloadContentLocation of the gather
// service; empty when it is not set.
FileLocation GetDownloadContentLocation();

// The rate told to uploaders in bytes per second: ThrottleKBPS × 1024 (an
// unsigned 32-bit product) shared among the uploads under way (the partial
// files at the upload counter's last count, plus this one).
std::uint64_t GetUploadRate();
