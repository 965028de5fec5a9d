/*
 * Writes a multipart body: part lines pass through partLines_, which looks for lines equal to a
 * delimiter, then through validator_ and boundaryWriter_ to the target. partLines_ is the same
 * MultipartBoundaryMaker that reading uses, so a part line is refused when a reader would take it
 * for a boundary. Calls run BeginMultipart, then GetPartReceiver and EndPart for each part, then
 * EndMultipart. The parts share one receiver, so each must be finished before the next is
 * requested.
 */
#include "Sharewell/MIME/MultipartWriter.h"

#include <cstring>
#include <random>

#include "Sharewell/MIME/MIMEErrors.h"
#include "Sharewell/MIME/MultipartWriterInternal.h"
#include "Sharewell/Pipeline/NullReceivers.h"

namespace {

bool IsBoundaryCharacter(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // strchr also finds the string's terminating zero, so '\0' has to be ruled out first.
    return c != '\0' && std::strchr(" '()+_,-./:=?", c) != nullptr;
}

char RandomBoundaryCharacter() {
    thread_local std::mt19937 generator{std::random_device{}()};
    constexpr std::size_t count = sizeof kMultipartBoundaryRandomCharacters - 1;
    // Both bounds of the distribution are inclusive, hence count - 1. The generator is per thread,
    // so concurrent callers need no lock.
    std::uniform_int_distribution<std::size_t> pick(0, count - 1);
    return kMultipartBoundaryRandomCharacters[pick(generator)];
}

}  // namespace

std::string MakeMultipartBoundary(ConstData prefix, bool addRandom) {
    std::string boundary(prefix.begin, prefix.size());
    if (addRandom) {
        if (!boundary.empty()) boundary += ' ';
        for (std::size_t i = 0; i < kMultipartBoundaryRandomLength; ++i) boundary += RandomBoundaryCharacter();
    }
    // The check covers the prefix too: a character that is not allowed in it, or a prefix that
    // makes the total too long, throws BadMultipartBoundary.
    CheckMultipartBoundary(boundary);
    return boundary;
}

void CheckMultipartBoundary(ConstData boundary) {
    // The empty test must come first, because end[-1] needs at least one byte. Spaces are allowed
    // inside a boundary but not as its last character.
    if (boundary.empty() || boundary.size() > kMaximumMultipartBoundaryLength || boundary.end[-1] == ' ') {
        throw BadMultipartBoundary();
    }
    for (const char c : boundary.view()) {
        if (!IsBoundaryCharacter(c)) throw BadMultipartBoundary();
    }
}

void MultipartBoundaryWriter::Attach(LineReceiver& target, ConstData boundary) {
    target_ = &target;
    delimiter_ = "--";
    delimiter_.append(boundary.begin, boundary.size());
}

void MultipartBoundaryWriter::Begin(std::uint64_t offset) { target_->Begin(offset); }

void MultipartBoundaryWriter::ReceiveText(ConstData text) { target_->ReceiveText(text); }

void MultipartBoundaryWriter::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    target_->EndOfLine(startOffset, endOffset);
}

void MultipartBoundaryWriter::WriteDelimiterLine(std::uint64_t startOffset, std::uint64_t endOffset, bool final) {
    // This line end belongs to the delimiter, so a part ending in "x" gives "x", a line end, then
    // "--b". Before the first part it leaves an empty line, which readers drop as preamble.
    target_->EndOfLine(startOffset, startOffset);
    target_->ReceiveText(ConstData(delimiter_));
    if (final) target_->ReceiveText(ConstData("--", 2));
    target_->EndOfLine(endOffset, endOffset);
}

void MultipartBoundaryWriter::Boundary(std::uint64_t startOffset, std::uint64_t endOffset) {
    WriteDelimiterLine(startOffset, endOffset, false);
}

void MultipartBoundaryWriter::FinalBoundary(std::uint64_t startOffset, std::uint64_t endOffset) {
    WriteDelimiterLine(startOffset, endOffset, true);
}

void MultipartBoundaryWriter::End(std::uint64_t offset) { target_->End(offset); }

void MultipartPartValidator::Attach(MultipartBoundaryReceiver& output, std::string* boundary, ConstData prefix) {
    output_ = &output;
    boundary_ = boundary;
    prefix_.assign(prefix.begin, prefix.size());
}

void MultipartPartValidator::ReceiveText(ConstData text) {
    for (const char c : text.view()) {
        // Boundaries are looked for only at the start of a line, so a line break inside the text
        // could hide one from the check.
        if (c == '\r' || c == '\n') throw LineContainsLineBreak();
    }
    output_->ReceiveText(text);
}

void MultipartPartValidator::EndOfLine(std::uint64_t startOffset, std::uint64_t endOffset) {
    output_->EndOfLine(startOffset, endOffset);
}

void MultipartPartValidator::RefuseBoundary() {
    if (boundary_ != nullptr) {
        std::string fresh;
        // Draws again in the unlikely case that the new boundary equals the refused one. The
        // exception is thrown whether or not there is a boundary to replace.
        do {
            fresh = MakeMultipartBoundary(ConstData(prefix_), true);
        } while (fresh == *boundary_);
        *boundary_ = fresh;
    }
    throw PartContainsPartBoundary();
}

void MultipartPartValidator::Boundary(std::uint64_t, std::uint64_t) { RefuseBoundary(); }

void MultipartPartValidator::FinalBoundary(std::uint64_t, std::uint64_t) { RefuseBoundary(); }

MultipartWriter::MultipartWriter(ConstData prefix)
    : prefix_(prefix.begin, prefix.size()), boundary_(MakeMultipartBoundary(prefix, true)) {
    Attach(GetNullLineReceiver());
}

void MultipartWriter::SetBoundary(ConstData boundary) {
    // The check comes before the assignment, so a refused boundary leaves the current one in
    // place.
    CheckMultipartBoundary(boundary);
    boundary_.assign(boundary.begin, boundary.size());
}

void MultipartWriter::Attach(LineReceiver& target) {
    // boundaryWriter_ and partLines_ copy the boundary, so a later SetBoundary shows in the output
    // only after another Attach. The validator gets the address of boundary_, which lets
    // RefuseBoundary replace it.
    boundaryWriter_.Attach(target, ConstData(boundary_));
    validator_.Attach(boundaryWriter_, &boundary_, ConstData(prefix_));
    partLines_.Attach(ConstData(boundary_), validator_);
}

void MultipartWriter::BeginMultipart(std::uint64_t offset) { boundaryWriter_.Begin(offset); }

LineReceiver& MultipartWriter::GetPartReceiver(std::uint64_t offset) {
    // What the previous part held back belongs to it, before the delimiter.
    partLines_.Flush();
    boundaryWriter_.Boundary(offset, offset);
    partLines_.Reset(offset);
    return partLines_;
}

// A last line without a line end that equals a delimiter is recognised here, so this call can
// throw PartContainsPartBoundary.
void MultipartWriter::EndPart(std::uint64_t) { partLines_.Flush(); }

void MultipartWriter::EndMultipart(std::uint64_t offset) {
    partLines_.Flush();
    partLines_.Reset(offset);
    // With no parts written, the closing delimiter is the only one in the body.
    boundaryWriter_.FinalBoundary(offset, offset);
    boundaryWriter_.End(offset);
}
