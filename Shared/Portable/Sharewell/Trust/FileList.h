#pragma once
// Site file lists: a MIME document of type multipart/x-directory2 whose
// header describes the site version and whose parts describe one file each,
// usually signed (S/MIME) and sometimes stored as a compressed file.
//
//   MIME-Version: 1.0
//   Content-Type: multipart/x-directory2; boundary = "..."
//   Date: ...                      Version: 5
//   Source-versions: 5,2           ActionSiteEpoch: ...
//   Unique-ID: 17                  FullSiteURL: ... / FullSiteURLSize: ...
//   SiteDiffBaseURL: ...           SiteDiffList: 101
//
// Each part holds an empty header and, as its body, a message whose header
// fields are the entry: Name (percent-encoded), Type ("FILE" or
// "NONCLIENTFILE"), Size, SHA1 (hexadecimal), URL, HAURLNAME, Modified,
// Creation-versions and Modification-versions. Field names are compared
// without regard to case.

#include <cstdint>
#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/OpenSSL/SignedMessageMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Trust/ManyVersion.h"

// The document is not a multipart/x-directory2 file list.
VNT_DECLARE_EXCEPTION(NotAFileList, DebuggableException);

struct FileListHeader {
    std::uint32_t version = 0;
    ManyVersion sourceVersions;
    bool hasActionSiteEpoch = false;
    std::string actionSiteEpoch;
    std::uint32_t uniqueID = 0;
    std::string fullSiteURL;
    std::uint32_t fullSiteURLSize = 0;
    std::string siteDiffBaseURL;
    // One character per version from the list's version less one downwards:
    // "1" when a diff from that version exists.
    std::string siteDiffList;
    bool hasDate = false;
    Instant date;
};

struct FileListEntry {
    std::string name;
    std::string type;
    std::uint32_t size = 0;
    HashValue sha1;  // empty when the entry has none
    std::string url;
    std::string alternativeURLName;
    bool hasModified = false;
    Instant modified;
    ManyVersion creationVersions;
    ManyVersion modificationVersions;
};

// Receives one entry at a time.
class FileListEntryReceiver {
public:
    virtual ~FileListEntryReceiver();
    virtual void ReceiveEntry(const FileListEntry& entry) = 0;
};

// Receives a whole list: the header, each entry, the end.
class FileListReceiver : public FileListEntryReceiver {
public:
    virtual void BeginFileList(const FileListHeader& header);
    virtual void EndFileList();
};

// A MessageReceiver that reads a file-list document (as a MessageMaker
// delivers it) into a FileListReceiver. A document whose type is not
// multipart/x-directory2 raises NotAFileList when its header ends.
class FileListMaker : public MessageReceiver {
public:
    explicit FileListMaker(FileListReceiver& receiver);
    FileListMaker(const FileListMaker&) = delete;
    FileListMaker& operator=(const FileListMaker&) = delete;

    void BeginMessage(std::uint64_t offset) override;
    DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override;
    LineReceiver& GetBodyReceiver(std::uint64_t offset) override;
    void EndMessage(std::uint64_t offset) override;

    // True once a document's header was read.
    bool SawHeader() const { return sawHeader_; }

private:
    struct EntryTexts {
        std::string name, type, size, sha1, url, alternative, modified, creation, modification;
    };

    // The fields of one entry, whether in the part's header or in the
    // message that is its body.
    class EntryFields : public MessageReceiver {
    public:
        explicit EntryFields(FileListMaker& owner) : owner_(owner) {}
        DataReceiver& GetFieldReceiver(std::uint64_t offset, ConstData name) override;

    protected:
        FileListMaker& owner_;
    };

    // One part: its own header fields and its body message.
    class Part : public EntryFields {
    public:
        explicit Part(FileListMaker& owner) : EntryFields(owner) {}
        void BeginMessage(std::uint64_t offset) override;
        LineReceiver& GetBodyReceiver(std::uint64_t offset) override;
        void EndMessage(std::uint64_t offset) override;
    };

    DataReceiver& Collect(std::string& target);
    FileListEntry MakeEntry() const;

    FileListReceiver& receiver_;
    StringReceiver collector_;
    ContentTypeReceiver contentType_;
    struct HeaderTexts {
        std::string version, sourceVersions, epoch, uniqueID, fullSiteURL, fullSiteURLSize, diffBaseURL, diffList, date;
        bool hasEpoch = false;
    } header_;
    EntryTexts entry_;
    EntryFields entryFields_;
    Part part_;
    MessageMaker entryMaker_;
    MessageMaker partMaker_;
    MultipartSplitter splitter_;
    bool sawHeader_ = false;
    bool begun_ = false;
};

// A DataReceiver for the bytes of a file list, signed or not: the signed
// content (or the whole unsigned document) is read by a FileListMaker, and
// the signatures go to the verifier, whose result the caller checks.
class MultipartFileListMaker : public DataReceiver {
public:
    MultipartFileListMaker(FileListReceiver& receiver, SignedContentVerifier& verifier);
    MultipartFileListMaker(const MultipartFileListMaker&) = delete;
    MultipartFileListMaker& operator=(const MultipartFileListMaker&) = delete;

    void Begin() override { signedMaker_.Begin(); }
    void Receive(ConstData data) override { signedMaker_.Receive(data); }
    void End() override;

    bool IsSigned() const { return signedMaker_.IsSigned(); }

private:
    FileListMaker fileList_;
    MessageMaker content_;
    SignedMessageMaker signedMaker_;
};
