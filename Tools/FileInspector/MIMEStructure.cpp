/*
 * Prints the structure of a MIME message while its bytes stream through LineMaker and MessageMaker
 * into calls on an EntityPrinter. When a body starts, the printer picks who gets its lines: a
 * MultipartMaker that asks a PartPrinter for each part, another MessageMaker for an enclosed
 * message, or a receiver that drops them. Parts and enclosed messages get an EntityPrinter of
 * their own, one level deeper, so the same code handles any nesting. The printers share one output
 * stream, so the text appears in the order of the calls.
 */
#include "Tools/FileInspector/MIMEStructure.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/MIME/ContentTypeReceiver.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/MIME/MessageReceiver.h"
#include "Sharewell/MIME/MultipartMaker.h"
#include "Sharewell/Pipeline/DataTee.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Tools/FileInspector/FileCommands.h"

namespace {

constexpr std::size_t kReadChunkSize = 65536;

// Field values are shown as one line: control bytes become \xNN.
std::string Printable(const std::string& text) {
    std::string result;
    // The loop variable is unsigned so that bytes from 0x80 up, as in UTF-8 text, compare above
    // 0x20 and pass unchanged; as negative chars they would be escaped. A tab comes out as the
    // four characters \x09.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            result += escaped;
        } else {
            result += static_cast<char>(c);
        }
    }
    return result;
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

class EntityPrinter;

// The parts of one multipart body: each part is an entity of its own.
class PartPrinter : public MultipartReceiver {
public:
    PartPrinter(std::ostream& out, int depth) : out_(out), depth_(depth) {}

    LineReceiver& GetPartReceiver(std::uint64_t offset) override;
    int GetCount() const { return static_cast<int>(printers_.size()); }

private:
    std::ostream& out_;
    int depth_;
    // Declared before the makers that refer to them, so that destruction in reverse order drops
    // the makers first. The unique_ptrs keep the addresses fixed when the vectors grow, which the
    // references handed out rely on.
    std::vector<std::unique_ptr<EntityPrinter>> printers_;
    std::vector<std::unique_ptr<MessageMaker>> makers_;
};

// Prints one entity as the MessageMaker reports it.
class EntityPrinter : public MessageReceiver {
public:
    EntityPrinter(std::ostream& out, int depth, std::string title)
        : out_(out), depth_(depth), title_(std::move(title)), value_(valueText_) {}

    void BeginMessage(std::uint64_t offset) override {
        Line(0) << title_ << ", from byte " << offset << "\n";
        start_ = offset;
    }

    DataReceiver& GetFieldReceiver(std::uint64_t, ConstData name) override {
        name_ = name.ToString();
        if (name_ != "content-type") return value_;
        // The content type is needed twice, as text for EndOfField to print and parsed for
        // GetBodyReceiver to choose by, so the tee feeds both.
        contentTypeTee_.Attach(value_, contentType_);
        return contentTypeTee_;
    }

    void EndOfField(std::uint64_t) override { Line(1) << name_ << ": " << Printable(valueText_) << "\n"; }

    LineReceiver& GetBodyReceiver(std::uint64_t offset) override {
        bodyStart_ = offset;
        const ContentTypeCode code = contentType_.GetContentType();
        auto& line = Line(1) << "Content type: " << DescribeContentType(code) << " (" << Hex(code) << ")";
        if (!contentType_.HasContentType()) line << ", by default";
        const bool multipart = GetContentTopLevelType(code) == ContentTopLevelMultipart;
        if (multipart) line << ", boundary \"" << Printable(contentType_.GetBoundary().ToString()) << "\"";
        line << "\n";
        // Without a boundary a multipart body cannot be split, so it goes to the null receiver
        // below; EndMessage still gives its size, which comes from offsets alone.
        if (multipart && !contentType_.GetBoundary().empty()) {
            parts_ = std::make_unique<PartPrinter>(out_, depth_ + 1);
            multipart_ = std::make_unique<MultipartMaker>(contentType_.GetBoundary(), *parts_);
            return *multipart_;
        }
        if (code == ContentTypeMessageRFC822) {
            enclosed_ = std::make_unique<EntityPrinter>(out_, depth_ + 1, "Enclosed message");
            enclosedMaker_ = std::make_unique<MessageMaker>(*enclosed_);
            return *enclosedMaker_;
        }
        return GetNullLineReceiver();
    }

    void EndMessage(std::uint64_t offset) override {
        // Sizes are differences of offsets: an entity that starts at byte 100, has its body at 150
        // and ends at 180 shows a body of 30 bytes and a total of 80. The part count appears only
        // for a body that was split.
        auto& line = Line(1) << "Body: " << offset - bodyStart_ << " bytes, from byte " << bodyStart_;
        if (parts_) line << ", " << parts_->GetCount() << (parts_->GetCount() == 1 ? " part" : " parts");
        line << "\n";
        Line(0) << "End of " << Lowered(title_) << ": " << offset - start_ << " bytes\n";
    }

private:
    // Two spaces a level: a part at depth 1 has its title at 2 spaces, level with the fields of
    // the message around it, and its own fields at 4.
    std::ostream& Line(int indent) { return out_ << std::string(2 * (depth_ + indent), ' '); }
    static std::string Lowered(std::string text) {
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
        return text;
    }

    std::ostream& out_;
    int depth_;
    std::string title_;
    std::uint64_t start_ = 0;
    std::uint64_t bodyStart_ = 0;
    std::string name_;
    std::string valueText_;
    StringReceiver value_;
    ContentTypeReceiver contentType_;
    DataTee2 contentTypeTee_;
    std::unique_ptr<PartPrinter> parts_;
    std::unique_ptr<MultipartMaker> multipart_;
    std::unique_ptr<EntityPrinter> enclosed_;
    std::unique_ptr<MessageMaker> enclosedMaker_;
};

LineReceiver& PartPrinter::GetPartReceiver(std::uint64_t) {
    // The title is built before the push, while size() is still 0 for the first part, hence the +
    // 1.
    printers_.push_back(std::make_unique<EntityPrinter>(out_, depth_, "Part " + std::to_string(printers_.size() + 1)));
    makers_.push_back(std::make_unique<MessageMaker>(*printers_.back()));
    return *makers_.back();
}

}  // namespace

int ShowMIMEStructure(const std::string& path, std::ostream& out, std::ostream& err) {
    EntityPrinter printer(out, 0, "Message");
    MessageMaker maker(printer);
    LineMaker lines(maker);
    std::vector<char> buffer(kReadChunkSize);

    FileReadingPath file;
    std::unique_ptr<CompressedFileReader> reader;
    try {
        file.Open(FileLocation(path));
        // Unrecognized first bytes are no failure: reader stays null and the file is taken as
        // plain. Any other exception reaches the outer handler, which returns 1 before anything is
        // written to out.
        try {
            reader = std::make_unique<CompressedFileReader>(file);
        } catch (const FileStartingBytesNotRecognized&) {}
    } catch (...) {
        err << "vntfile: cannot read " << path << ": " << DescribeFailure() << "\n";
        return 1;
    }

    if (!reader) {
        out << "Plain file, " << file.GetSize() << " bytes\n";
        try {
            FileContentMaker(file).Send(lines);
        } catch (...) {
            err << "vntfile: cannot read " << path << ": " << DescribeFailure() << "\n";
            return 1;
        }
        return 0;
    }

    out << "Compressed file, " << CompressedFileFormat::NameOf(reader->GetKind())
        << "; the structure of its payload:\n";
    std::string failure;
    lines.Begin();
    try {
        while (reader->HasMore()) {
            const std::size_t count = reader->ReadSome(MutableData(buffer.data(), buffer.size()));
            lines.Receive(ConstData(buffer.data(), count));
        }
    } catch (const UnexpectedEndOfCompressedFile&) {
        failure = "the compressed data ends early (the file is cut short)";
    } catch (const FormatError&) {
        failure = "the compressed data is damaged or followed by extra bytes";
    } catch (...) {
        failure = DescribeFailure();
    }
    // What was read is shown in any case: the structure up to the damage
    // helps to find it.
    lines.End();
    // An earlier failure keeps its own message; the checksum is asked for only when the payload
    // was read to its end.
    if (failure.empty() && !reader->ChecksumMatches()) failure = "the payload does not match its checksum";
    if (!failure.empty()) {
        err << "vntfile: " << path << ": " << failure << " (after " << reader->GetBytesRead() << " payload bytes)\n";
        return 1;
    }
    return 0;
}
