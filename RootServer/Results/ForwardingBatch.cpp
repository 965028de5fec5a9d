#include "RootServer/Results/ForwardingBatch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "RootServer/Results/BufferFileNames.h"
#include "RootServer/Results/ResultsBuffer.h"
#include "Sharewell/Compressed/CompressedFileFormat.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/PushBackDataReader.h"

namespace {

constexpr std::size_t kBlockSize = 16384;

// The count passed its bound, or the file is one no bundle should hold.
struct PastTheBound {};

// The payload of one archive as it is read, every byte counted with those of
// the archives around it and inside it.
class CountedPayload : public DataReader {
public:
    CountedPayload(CompressedFileReader& archive, std::uint64_t& count, std::uint64_t most)
        : archive_(archive), count_(count), most_(most) {}

    bool HasMore() override { return archive_.HasMore(); }
    void ReadExactly(MutableData target) override {
        archive_.ReadExactly(target);
        Count(target.size());
    }
    std::size_t ReadSome(MutableData target) override {
        const std::size_t got = archive_.ReadSome(target);
        Count(got);
        return got;
    }

private:
    void Count(std::uint64_t bytes) {
        count_ += bytes;
        if (count_ > most_) throw PastTheBound();
    }

    CompressedFileReader& archive_;
    std::uint64_t& count_;
    std::uint64_t most_;
};

// The body of one record, read from its archive's payload.
class RecordBody : public DataReader {
public:
    RecordBody(DataReader& payload, std::uint64_t length) : payload_(payload), left_(length) {}

    bool HasMore() override { return left_ > 0; }
    void ReadExactly(MutableData target) override {
        if (target.size() > left_) throw FormatError();
        payload_.ReadExactly(target);
        left_ -= target.size();
    }
    std::size_t ReadSome(MutableData target) override {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(target.size(), left_));
        if (count == 0) return 0;
        payload_.ReadExactly(MutableData(target.begin, count));
        left_ -= count;
        return count;
    }
    // Reads what is left of the body.
    void Skip() {
        std::array<char, kBlockSize> scratch{};
        while (left_ > 0) ReadSome(MutableData(scratch.data(), scratch.size()));
    }

private:
    DataReader& payload_;
    std::uint64_t left_;
};

// Whether the reader's next bytes are an archive's tag; they are pushed back.
bool NextIsArchive(PushBackDataReader& reader) {
    std::array<char, CompressedFileFormat::kTagSize> head{};
    std::size_t got = 0;
    while (got < head.size() && reader.HasMore()) {
        const std::size_t more = reader.ReadSome(MutableData(head.data() + got, head.size() - got));
        if (more == 0) break;
        got += more;
    }
    reader.PushBack(ConstData(head.data(), got));
    return got == head.size() &&
           CompressedFileFormat::RecognizeTag(ConstData(head.data(), got)) != CompressedFileFormat::Kind::Unknown &&
           head.back() == '\0';
}

// Reads one archive through, its records and the archives among them, every
// checksum checked.
void CountArchive(PushBackDataReader& source, std::uint64_t& count, std::uint64_t most, int depth) {
    if (depth > ResultsBuffer::kMaxBundleDepth) throw PastTheBound();
    CompressedFileReader archive(source);
    CountedPayload payload(archive, count, most);
    while (payload.HasMore()) {
        std::array<char, kBundleRecordHeadSize> head{};
        payload.ReadExactly(MutableData(head.data(), head.size()));
        if (std::memcmp(head.data(), kBundleRecordTag.data(), kBundleRecordTag.size()) != 0) throw FormatError();
        RecordBody body(payload, ReadBigEndianLength(ConstData(head.data() + kBundleRecordTag.size(), 8)));
        PushBackDataReader record(body);
        if (NextIsArchive(record)) CountArchive(record, count, most, depth + 1);
        body.Skip();
    }
    archive.VerifyEnd();
}

// The decompressed bytes of the file's archives at every nesting level, as
// the parent counts them (0 for a plain report); more than `most` once they
// pass it, or when an archive in it is damaged or nested deeper than any
// bundle is. File errors when the file cannot be read.
std::uint64_t DecompressedArchiveBytes(const FileLocation& file, std::uint64_t most) {
    FileReader reader(file);
    PushBackDataReader content(reader);
    if (!NextIsArchive(content)) return 0;
    std::uint64_t count = 0;
    try {
        CountArchive(content, count, most, 0);
    } catch (const PastTheBound&) {
        return most + 1;
    } catch (const FormatError&) {
        return most + 1;  // damaged: it goes alone, and its parent sets it aside
    } catch (const FileIOError&) {
        throw;
    } catch (...) {
        return most + 1;  // damaged otherwise (its deflated stream)
    }
    return count;
}

}  // namespace

ForwardingBounds BoundsForParent(std::uint32_t files, std::uint64_t postLength, std::uint64_t compressedSize) {
    ForwardingBounds bounds;
    bounds.files = std::max<std::uint32_t>(files, 1);
    // Deflate adds a few bytes in a thousand to data it cannot shrink, and
    // the compressed file its header: a 256th and 4 KiB are room to spare.
    const std::uint64_t slack = postLength / 256 + 4096;
    bounds.recordBytes = postLength > slack ? postLength - slack : 0;
    bounds.decompressedBytes = compressedSize;
    return bounds;
}

ForwardingBatch ChooseForwardingBatch(const FileLocation& directory, const ForwardingBounds& bounds,
                                      const std::function<bool()>& stop) {
    std::vector<std::pair<std::string, FileLocation>> waiting;
    for (DirectoryIterator entry(directory, "*.*"); entry.IsValid(); entry.Next()) {
        const std::string name = entry->GetName();
        if (!entry->IsFile() || name.empty() || name[0] == kPendingFilePrefix) continue;
        waiting.emplace_back(name, entry->GetLocation());
    }
    // Only the first files by name can be sent now.
    const std::size_t considered = std::min<std::size_t>(waiting.size(), bounds.files);
    std::partial_sort(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(considered), waiting.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    ForwardingBatch batch;
    std::uint64_t records = 0;
    std::uint64_t decompressed = 0;
    for (std::size_t index = 0; index < considered; ++index) {
        if (stop()) return {};
        const FileLocation& location = waiting[index].second;
        std::uint64_t size = 0;
        std::uint64_t inside = 0;
        try {
            FileReadingPath file(location);
            size = file.GetSize();
            // Counted only as far as the room the batch has left: a file
            // that passes it does not fit, whatever more it holds.
            const std::uint64_t before = decompressed + kBundleRecordHeadSize + size;
            inside = DecompressedArchiveBytes(
                location, before < bounds.decompressedBytes ? bounds.decompressedBytes - before : 0);
        } catch (const FileNotFoundError&) {
            continue;  // taken away since the listing: nothing to send
        } catch (...) {
            throw UnreadableReportFile{location};
        }
        const std::uint64_t record = kBundleRecordHeadSize + size;
        const bool fits =
            records + record <= bounds.recordBytes && decompressed + record + inside <= bounds.decompressedBytes;
        if (!fits) {
            if (batch.files.empty()) {
                batch.files.push_back(location);
                batch.asItIs = true;
            }
            break;
        }
        records += record;
        decompressed += record + inside;
        batch.files.push_back(location);
    }
    return batch;
}

bool WriteForwardingBundle(const ForwardingBatch& batch, const FileLocation& bundle,
                           const std::function<bool()>& stop) {
    CompressedFileWriter writer(bundle);
    std::unique_ptr<char[]> block(new char[kBlockSize]);
    for (const FileLocation& location : batch.files) {
        FileReadingPath file;
        std::uint64_t size = 0;
        try {
            file.Open(location);
            size = file.GetSize();
        } catch (...) {
            throw UnreadableReportFile{location};
        }
        writer.Receive(ConstData(MakeBundleRecordHead(size)));
        for (std::uint64_t position = 0; position < size;) {
            if (stop()) return false;
            std::size_t count = 0;
            try {
                const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - position, kBlockSize));
                count = file.ReadAt(position, MutableData(block.get(), want));
            } catch (...) {
                throw UnreadableReportFile{location};
            }
            if (count == 0) throw UnreadableReportFile{location};  // shorter than its size said
            writer.Receive(ConstData(block.get(), count));
            position += count;
        }
    }
    writer.End();
    writer.Close();
    return true;
}
