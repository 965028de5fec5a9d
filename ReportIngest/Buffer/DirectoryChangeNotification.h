#pragma once
// The owning holder of a directory change notification: an inotify
// descriptor that becomes readable when a file name in the watched directory
// changes (created, deleted or renamed). Re-arming consumes the changes seen so
// far, so that the descriptor signals again only at the next change.
//
// Failures raise the thread's last Win32 error (the errno mapped to its Win32
// code), so a missing directory throws the member of Windows::ErrorCode for
// that code when the family is registered.

#include <cstdint>

#include "Sharewell/Base/DescriptorHandle.h"

// The filter bits this holder knows.
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_FILE_NAME = 0x00000001;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_DIR_NAME = 0x00000002;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_LAST_WRITE = 0x00000010;

class DirectoryChangeNotification {
public:
    static constexpr int kEmpty = -1;

    DirectoryChangeNotification() = default;
    explicit DirectoryChangeNotification(int descriptor) : descriptor_(descriptor) {}
    // Moving in closes what was held; a failing close while destroying or
    // moving in is ignored.

    bool IsOpen() const { return descriptor_.IsOpen(); }
    // Readable while a change is pending; for poll().
    int GetDescriptor() const { return descriptor_.Get(); }

    // Consumes the pending changes; the next change signals again.
    void Rearm();
    // Closes the descriptor and leaves the holder empty; raises when the close fails.
    void Reset();
    // Closes a raw descriptor; nothing for kEmpty; raises on failure.
    static void Close(int descriptor);

private:
    DescriptorHandle descriptor_;
};

// Opens a notification on a directory. Only the directory's own entries are
// watched; watchSubtree must be false (this platform watches one level).
DirectoryChangeNotification OpenDirectoryChangeNotification(const char* path, bool watchSubtree, std::uint32_t filter);
