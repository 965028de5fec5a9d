#pragma once
// The root server's file-upload subsystem: the PostFile plug-in's requests
// go to HandlePostFile.

#include "RootServer/PlugIn/FileUploadSubsystem.h"

class FileUploads : public FileUploadSubsystem {
public:
    void ServeUpload(const PostFileRequest& request) override;
};
