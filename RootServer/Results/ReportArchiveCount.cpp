/*
 * Measures what a report file's archives hold by reading them through and keeping none of their
 * content. CountReportArchives tests the first bytes; an archive goes to CountOneArchive, which
 * calls itself for a record that is an archive too. Each level reads through the one around it, so
 * inner bytes also pass the outer counters. All levels share one ReportArchiveCount, and
 * CountStopped unwinds them together once a bound is passed.
 */
#include "RootServer/Results/ReportArchiveCount.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "RootServer/Results/BufferFileNames.h"
#include "Sharewell/Compressed/CompressedFileFormat.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/PushBackDataReader.h"
#include "Sharewell/ReportSender/ReportInflation.h"

namespace {

constexpr std::size_t kCountBlockSize = 16384;

// The reading knows enough: the count says why.
struct CountStopped {
    ReportArchiveCount::End end;
};

// The payload of one archive as it is read, every byte counted with those of
// the archives around it and inside it.
class CountedArchivePayload : public DataReader {
public:
    CountedArchivePayload(CompressedFileReader& archive, ReportArchiveCount& count, std::uint64_t most)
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
        count_.bytes += bytes;
        // Tested after the read, so the total can end above the bound; a total equal to it reads
        // on.
        if (count_.bytes > most_) throw CountStopped{ReportArchiveCount::End::kPastBytes};
    }

    CompressedFileReader& archive_;
    ReportArchiveCount& count_;
    std::uint64_t most_;
};

// The body of one record, read from its archive's payload.
class CountedRecordBody : public DataReader {
public:
    CountedRecordBody(DataReader& payload, std::uint64_t length) : payload_(payload), left_(length) {}

    bool HasMore() override { return left_ > 0; }
    void ReadExactly(MutableData target) override {
        // Keeps a nested archive inside its record: reading on would take bytes of the next
        // record's head.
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
        // Each pass takes a full block or the rest: 40000 bytes left go as 16384, 16384 and 7232.
        // They are dropped, but still counted by the payload.
        std::array<char, kCountBlockSize> scratch{};
        while (left_ > 0) ReadSome(MutableData(scratch.data(), scratch.size()));
    }

private:
    DataReader& payload_;
    std::uint64_t left_;
};

// Whether the reader's next bytes are an archive's tag; they are pushed back.
bool NextIsReportArchive(PushBackDataReader& reader) {
    std::array<char, CompressedFileFormat::kTagSize> head{};
    std::size_t got = 0;
    // ReadSome may give less than asked, hence the loop; content shorter than a tag is no archive.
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

// Reads one archive through, at `depth` (its records one deeper), its
// records and the archives among them, every checksum checked.
void CountOneArchive(PushBackDataReader& source, std::uint32_t depth, const ReportArchiveBounds& bounds,
                     ReportArchiveCount& count) {
    CompressedFileReader archive(source);
    CountedArchivePayload payload(archive, count, bounds.bytes);
    while (payload.HasMore()) {
        std::array<char, kBundleRecordHeadSize> head{};
        payload.ReadExactly(MutableData(head.data(), head.size()));
        if (std::memcmp(head.data(), kBundleRecordTag.data(), kBundleRecordTag.size()) != 0) throw FormatError();
        const std::uint64_t length = ReadBigEndianLength(ConstData(head.data() + kBundleRecordTag.size(), 8));
        // The file's own archive is read at depth 0 and its records count as 1; an archive in one
        // of them is read at depth 1 and its records count as 2. With a bound of 1, that inner
        // archive's first record head stops the reading, with count.depth already 2.
        count.depth = std::max(count.depth, depth + 1);
        if (depth + 1 > bounds.depth) throw CountStopped{ReportArchiveCount::End::kPastDepth};
        CountedRecordBody body(payload, length);
        PushBackDataReader record(body);
        if (NextIsReportArchive(record))
            CountOneArchive(record, depth + 1, bounds, count);
        else if (bounds.longestReport != 0 && length > bounds.longestReport)
            throw CountStopped{ReportArchiveCount::End::kLongReport};
        // Leaves the payload at the next record's head. Bytes pushed back into the record reader
        // were already taken off the body's length, so they are not read again.
        body.Skip();
    }
    archive.VerifyEnd();
}

}  // namespace

std::uint64_t MostHonestInflationOf(std::uint64_t size) {
    constexpr std::uint64_t kMost = ~std::uint64_t{0};
    // The division tells beforehand whether the sum below would overflow. A size of 0 still gives
    // kMostHonestInflation - 1.
    return size > (kMost - (kMostHonestInflation - 1)) / kMostHonestInflation
               ? kMost
               : size * kMostHonestInflation + (kMostHonestInflation - 1);
}

ReportArchiveCount CountReportArchives(const FileLocation& file, const ReportArchiveBounds& bounds) {
    FileReader reader(file);
    PushBackDataReader content(reader);
    ReportArchiveCount count;
    // Outside the try: an error while opening the file or testing its tag goes to the caller as it
    // is.
    if (!NextIsReportArchive(content)) return count;
    try {
        // The count is filled by reference, so the bytes and depth reached survive an exception
        // that ends the reading.
        CountOneArchive(content, 0, bounds, count);
        count.end = ReportArchiveCount::End::kWhole;
    } catch (const CountStopped& stopped) {
        count.end = stopped.end;
    } catch (const FormatError&) {
        count.end = ReportArchiveCount::End::kDamaged;
    } catch (const EndOfFileError&) {
        count.end = ReportArchiveCount::End::kDamaged;  // the file ends inside its archive
    } catch (const FileIOError&) {
        throw;  // the file itself cannot be read
    } catch (...) {
        count.end = ReportArchiveCount::End::kDamaged;  // its deflated stream, its lengths
    }
    return count;
}
