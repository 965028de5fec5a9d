#include "RootServer/ClientRegister/DownloadNotificationChecks.h"

#include <string>

#include "RootServer/RelaySettings/RelaySettings.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"

namespace {

FileLocation ActionDirectory(std::uint32_t actionID) {
    return FileLocation::FileLocationJoin(FileLocation(GetDownloadContentLocation()),
                                          FormatUnsignedDecimal(actionID).c_str());
}

FileLocation In(const FileLocation& directory, const std::string& name) {
    return FileLocation::FileLocationJoin(directory, name.c_str());
}

bool Exists(const FileLocation& location) { return FileItem().Find(location); }

std::string Named(const char* prefix, std::uint32_t actionID) { return prefix + FormatUnsignedDecimal(actionID); }

}  // namespace

bool IsDownloadComplete(std::uint32_t actionID) {
    if (actionID == 0) return false;
    const FileLocation directory = ActionDirectory(actionID);
    if (!Exists(In(directory, Named("dl_", actionID)))) return false;
    FileItem done;
    return done.Find(In(directory, "0")) && done.IsFile() && done.GetSize() == 1;
}

bool RequeueDownloadRequest(std::uint32_t actionID) {
    if (actionID == 0) return false;
    const FileLocation directory = ActionDirectory(actionID);
    const FileLocation request = In(directory, Named("dl_", actionID));
    if (!Exists(request)) return !Exists(In(directory, "failed"));

    const FileLocation inbox(GetInboxLocation());
    if (Exists(In(inbox, Named("dl_", actionID)))) return false;
    if (Exists(In(inbox, Named("rdl_", actionID)))) {
        DeleteFileOrDirectoryIfPresent(In(directory, "retry"));
        return true;
    }
    if (Exists(In(inbox, Named("dr_", actionID)))) return false;
    CopyFileReplacing(request, In(inbox, Named("dl_", actionID)));
    return true;
}
