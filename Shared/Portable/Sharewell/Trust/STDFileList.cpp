/*
 * Collects the entries of a file list document and works out the address of a site diff.
 * LoadFileList parses into a separate list through a MultipartFileListMaker while a verifier
 * gathers the signatures, applies the policy if there is one, and only then swaps the result into
 * the caller's list. ReadSignedFileList is the same path with a policy that is always applied.
 */
#include "Sharewell/Trust/STDFileList.h"

#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"

STDFileList::STDFileList(FileListEntries entries) : filter_(entries) {}

void STDFileList::BeginFileList(const FileListHeader& header) {
    header_ = header;
    entries_.clear();
}

void STDFileList::ReceiveEntry(const FileListEntry& entry) {
    // FILE entries are always kept, NONCLIENTFILE entries only under the AllFiles filter; other
    // types are dropped without an error.
    const bool keep = entry.type == "FILE" || (filter_ == FileListEntries::AllFiles && entry.type == "NONCLIENTFILE");
    if (!keep) return;
    STDFileListEntry kept;
    kept.type = entry.type;
    kept.name = entry.name;
    kept.size = entry.size;
    kept.sha1 = entry.sha1;
    kept.url = entry.url;
    kept.localName = entry.alternativeURLName;
    kept.hasTime = entry.hasModified;
    kept.time = entry.modified;
    kept.creationVersions = entry.creationVersions;
    kept.modificationVersions = entry.modificationVersions;
    entries_.push_back(std::move(kept));
}

std::string STDFileList::GetDiffURL() const {
    if (baseVersion_ == 0 || header_.siteDiffBaseURL.empty() || header_.version <= baseVersion_) return std::string();
    // Character 0 of the diff list stands for the version just before the current one: with
    // version 10 and base 8 the index is 1. The check above keeps this unsigned subtraction from
    // wrapping.
    const std::uint32_t index = header_.version - 1 - baseVersion_;
    if (index >= header_.siteDiffList.size() || header_.siteDiffList[index] != '1') return std::string();
    return header_.siteDiffBaseURL + std::to_string(baseVersion_);
}

const STDFileListEntry& STDFileList::GetEntry(std::size_t index) const {
    if (index >= entries_.size()) throw BadFileListIndex();
    return entries_[index];
}

const STDFileListEntry* STDFileList::FindEntry(ConstData name) const {
    for (const STDFileListEntry& entry : entries_) {
        if (entry.name == name.view()) return &entry;
    }
    // Names match exactly, and of duplicates the first wins; the pointer is valid only until the
    // entries change.
    return nullptr;
}

void STDFileList::Clear() {
    header_ = FileListHeader();
    entries_.clear();
}

void STDFileList::Swap(STDFileList& other) noexcept {
    std::swap(filter_, other.filter_);
    std::swap(baseVersion_, other.baseVersion_);
    std::swap(header_, other.header_);
    entries_.swap(other.entries_);
}

void LoadFileList(const FileLocation& location, std::uint32_t baseVersion, STDFileList& list,
                  const PKCS7SignaturePolicy* policy, SignedContentVerifier* verifier) {
    STDFileList read(list.GetEntryFilter());
    read.SetBaseVersion(baseVersion);
    SignedContentVerifier ownVerifier;
    SignedContentVerifier& checker = verifier != nullptr ? *verifier : ownVerifier;
    {
        MultipartFileListMaker maker(read, checker);
        bool compressed = true;
        {
            FileReadingPath file(location);
            try {
                CompressedFileReader reader(file);
                SendCompressedPayloadToReceiver(reader, maker);
            } catch (const FileStartingBytesNotRecognized&) {
                compressed = false;
            }
        }
        // The file is read again from its start, after the first reader has been closed.
        if (!compressed) SendFileToReceiver(location, maker);
    }
    if (policy != nullptr) {
        checker.ApplyPolicy(*policy);
        checker.RequireAuthorizedSigner();
    }
    // Reached only when nothing threw, so a failed load leaves the caller's list untouched.
    list.Swap(read);
}

void ReadSignedFileList(const FileLocation& location, std::uint32_t baseVersion, STDFileList& list,
                        const FileListSignaturePolicy& policy) {
    LoadFileList(location, baseVersion, list, &policy);
}
