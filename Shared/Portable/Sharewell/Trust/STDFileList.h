#pragma once
// A site file list in memory, and reading one from a file with or without a
// signature check.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Trust/FileList.h"

class FileLocation;
class PKCS7SignaturePolicy;
class FileListSignaturePolicy;

// An index that is not below the entry count.
VNT_DECLARE_EXCEPTION(BadFileListIndex, DebuggableException);

// Which entries a list keeps: "FILE" entries only, or "NONCLIENTFILE"
// entries as well. Entries of other types are never kept.
enum class FileListEntries { ClientFilesOnly, AllFiles };

struct STDFileListEntry {
    std::string type;
    std::string name;
    std::uint32_t size = 0;
    HashValue sha1;  // empty when the list gives none
    std::string url;
    std::string localName;  // the alternative URL name (HAURLNAME)
    bool hasTime = false;
    Instant time;
    ManyVersion creationVersions;
    ManyVersion modificationVersions;

    bool IsClientFile() const { return type == "FILE"; }
};

class STDFileList : public FileListReceiver {
public:
    explicit STDFileList(FileListEntries entries = FileListEntries::ClientFilesOnly);

    // The version a diff is wanted from (0: none); set before reading.
    void SetBaseVersion(std::uint32_t version) { baseVersion_ = version; }
    std::uint32_t GetBaseVersion() const { return baseVersion_; }
    FileListEntries GetEntryFilter() const { return filter_; }

    void BeginFileList(const FileListHeader& header) override;
    void ReceiveEntry(const FileListEntry& entry) override;

    const FileListHeader& GetHeader() const { return header_; }
    std::uint32_t GetVersion() const { return header_.version; }
    const ManyVersion& GetManyVersion() const { return header_.sourceVersions; }
    const std::string& GetFullSiteURL() const { return header_.fullSiteURL; }
    std::uint32_t GetFullSiteURLSize() const { return header_.fullSiteURLSize; }
    std::uint32_t GetUniqueID() const { return header_.uniqueID; }
    bool HasListingTime() const { return header_.hasDate; }
    Instant GetListingTime() const { return header_.date; }
    // The URL of the diff bundle from the base version: the diff base URL
    // followed by the base version in decimal, when the diff list marks that
    // version with "1"; empty otherwise (and when the base version is 0).
    std::string GetDiffURL() const;

    std::size_t GetEntryCount() const { return entries_.size(); }
    // BadFileListIndex beyond the end.
    const STDFileListEntry& GetEntry(std::size_t index) const;
    const std::vector<STDFileListEntry>& GetEntries() const { return entries_; }
    // The first entry whose name is byte-equal to the name; null when none.
    const STDFileListEntry* FindEntry(ConstData name) const;

    void Clear();
    void Swap(STDFileList& other) noexcept;

private:
    FileListEntries filter_;
    std::uint32_t baseVersion_ = 0;
    FileListHeader header_;
    std::vector<STDFileListEntry> entries_;
};

// Reads a file list from a file that is a compressed file or plain (tried in
// that order) into the list, whose base version becomes the one given. With
// a policy, the list's signature must be authorized by it
// (NoVerifiedSignature, NoAuthorizedSignature); the verifier, when given,
// keeps the signatures and signers. The list is changed only when the whole
// reading succeeds. File errors and NotAFileList pass through.
void LoadFileList(const FileLocation& location, std::uint32_t baseVersion, STDFileList& list,
                  const PKCS7SignaturePolicy* policy = nullptr, SignedContentVerifier* verifier = nullptr);

// LoadFileList with the signature required under the policy.
void ReadSignedFileList(const FileLocation& location, std::uint32_t baseVersion, STDFileList& list,
                        const FileListSignaturePolicy& policy);

// LoadFileList without a signature check and without a base version.
inline void ReadSiteFileList(const FileLocation& location, STDFileList& list) { LoadFileList(location, 0, list); }
