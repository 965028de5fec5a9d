/*
 * Unpacks an upload request for HandlePostFile and ignores its result.
 */
#include "RootServer/Upload/FileUploads.h"

#include "RootServer/Upload/PostFile.h"

void FileUploads::ServeUpload(const PostFileRequest& request) {
    HandlePostFile(request.writer, request.method, request.url, request.log);
}
