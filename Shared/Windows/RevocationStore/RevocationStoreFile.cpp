/*
 * Loads a revocation store from its file on construction and writes it back on Save or
 * destruction. Both directions go through the set encoding, and onDisk_ remembers the file's bytes
 * so that an unchanged store costs no write. The store is held by reference and must outlive the
 * binding.
 */
#include "Windows/RevocationStore/RevocationStoreFile.h"

#include <cstdint>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Windows/RevocationStore/CRLSetEncoding.h"

namespace {

constexpr std::uint64_t kLargestStoreFile = 0xFFFFFFFFu;

}  // namespace

RevocationStoreFile::RevocationStoreFile(const FileLocation& location, CRLStore& store)
    : location_(location), store_(store) {
    // When Load throws, the object was never built and its destructor does not run, so no save can
    // replace the refused file.
    Load();
}

RevocationStoreFile::~RevocationStoreFile() {
    try {
        Save();
    } catch (...) {
        LogStream("critical") << "Unable to save the revocation store to " << location_.GetSystemPath() << ": "
                              << DescribeCurrentException();
    }
}

void RevocationStoreFile::Load() {
    FileItem item;
    if (!item.Find(location_)) return;
    if (item.GetSize() > kLargestStoreFile) throw RevocationStoreTooLarge();
    std::string bytes = ReadFileToString(location_);
    // Checked again on the bytes read, as the file may have grown since Find took its size.
    if (bytes.size() > kLargestStoreFile) throw RevocationStoreTooLarge();
    AutoX509CRLStack lists;
    try {
        lists = ReadX509CRLStack(ConstData(bytes));
    } catch (const ReadX509_CRLStackFailed&) {
        LogStream("critical") << "The revocation store file " << location_.GetSystemPath()
                              << " is damaged and was not loaded; it is left as it is.";
        throw;
    }
    // Supporting certificates are not kept in the file.
    store_.AddCRLs(lists.Get(), AutoX509Stack());
    onDisk_ = std::move(bytes);
}

void RevocationStoreFile::Save() {
    if (store_.GetCount() == 0) return;
    const AutoX509CRLStack lists = store_.GetCRLs();
    std::string bytes = WriteX509CRLStack(lists.Get());
    // The set form is ordered by bytes, so the same lists compare equal in whatever order the
    // store returns them.
    if (bytes == onDisk_) return;

    const FileLocation partial(location_.str() + ".tmp");
    {
        FileWriter writer(partial);
        writer.Write(ConstData(bytes));
        // On the disk before the rename, so the new name never shows a file
        // whose content is not all there.
        writer.Flush();
        writer.Close();
    }
    MoveFileReplacing(partial, location_);
    // Set only after the move: a failed save leaves onDisk_ matching the old file, and the next
    // Save tries again.
    onDisk_ = std::move(bytes);
}
