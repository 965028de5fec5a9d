/*
 * Runs one loop over two windows: make room, refill, let the matcher scan, then turn a confirmed
 * candidate into Insert, Skip and Copy. The matcher only proposes a pair of positions; the bytes
 * are compared here before anything is copied. Each window's resolved start marks how far the
 * operations have got, and the matcher's counts must stay in step with the windows' scans.
 */
#include "Sharewell/Difference/MakeDifference.h"

#include <algorithm>

#include "Sharewell/Difference/DifferenceMatcher.h"
#include "Sharewell/Difference/DifferenceWindow.h"
#include "Sharewell/Files/FileReader.h"

namespace {

void EmitInsert(DifferenceReceiver& receiver, DifferenceWindow& newWindow, std::size_t count) {
    if (count == 0) return;
    // The pointer is taken before Resolve, which moves the start it is based on.
    const auto* first = reinterpret_cast<const char*>(newWindow.Data() + newWindow.Resolved());
    receiver.Insert(ConstData(first, count));
    newWindow.Resolve(count);
}

void EmitSkip(DifferenceReceiver& receiver, DifferenceWindow& oldWindow, std::size_t count) {
    if (count == 0) return;
    // The count never exceeds the 71,680 bytes of the window, so it fits 32 bits.
    receiver.Skip(static_cast<std::uint32_t>(count));
    oldWindow.Resolve(count);
}

void EmitCopy(DifferenceReceiver& receiver, std::size_t count, DifferenceWindow& newWindow,
              DifferenceWindow& oldWindow) {
    if (count == 0) return;
    receiver.Copy(static_cast<std::uint32_t>(count));
    newWindow.Resolve(count);
    oldWindow.Resolve(count);
}

// A block of equal bytes: its start in each buffer and its length.
struct Block {
    std::size_t newStart = 0;
    std::size_t oldStart = 0;
    std::size_t length = 0;
};

// Grows the candidate backwards (never before either resolved start) and
// forwards (never past either buffered end) while the bytes agree.
Block ExtendCandidate(const DifferenceWindow& newWindow, std::size_t newAt, const DifferenceWindow& oldWindow,
                      std::size_t oldAt) {
    const unsigned char* newData = newWindow.Data();
    const unsigned char* oldData = oldWindow.Data();
    // Locate returns only offsets from the resolved start up to the scan, so neither subtraction
    // can wrap, here or in the forward limit.
    const std::size_t backLimit = std::min(newAt - newWindow.Resolved(), oldAt - oldWindow.Resolved());
    std::size_t back = 0;
    while (back < backLimit && newData[newAt - back - 1] == oldData[oldAt - back - 1]) ++back;
    const std::size_t forwardLimit = std::min(newWindow.End() - newAt, oldWindow.End() - oldAt);
    const auto mismatch = std::mismatch(newData + newAt, newData + newAt + forwardLimit, oldData + oldAt);
    const auto forward = static_cast<std::size_t>(mismatch.first - (newData + newAt));
    // With newAt 40, oldAt 60, 10 equal bytes before and 25 from there on, the block is {30, 50,
    // 35}.
    return Block{newAt - back, oldAt - back, back + forward};
}

}  // namespace

void MakeDifference(FileReader& newFile, FileReader& oldFile, DifferenceReceiver& receiver) {
    receiver.Begin();
    DifferenceWindow newWindow(newFile);
    DifferenceWindow oldWindow(oldFile);
    DifferenceMatcher matcher;
    for (;;) {
        // Giving up comes before Refill, which does nothing while more than 8,192 bytes are
        // unresolved. A full window with nothing resolved gives up 63,488 bytes and keeps 8,192.
        if (newWindow.MustGiveUp()) EmitInsert(receiver, newWindow, newWindow.GiveUpCount());
        if (oldWindow.MustGiveUp()) EmitSkip(receiver, oldWindow, oldWindow.GiveUpCount());
        newWindow.Refill();
        oldWindow.Refill();
        if (newWindow.ScannedAll() && oldWindow.ScannedAll()) break;

        DifferenceMatcher::Range newRange{newWindow.Data() + newWindow.Scan(), newWindow.Data() + newWindow.End()};
        DifferenceMatcher::Range oldRange{oldWindow.Data() + oldWindow.Scan(), oldWindow.Data() + oldWindow.End()};
        const DifferenceMatcher::Candidate candidate = matcher.FindCandidate(newRange, oldRange);
        // FindCandidate moves each range's begin past what it consumed; the scans take that over.
        newWindow.SetScan(static_cast<std::size_t>(newRange.begin - newWindow.Data()));
        oldWindow.SetScan(static_cast<std::size_t>(oldRange.begin - oldWindow.Data()));

        std::size_t newAt = 0;
        std::size_t oldAt = 0;
        if (!newWindow.Locate(candidate.newPosition, newAt) || !oldWindow.Locate(candidate.oldPosition, oldAt)) {
            continue;
        }
        const Block block = ExtendCandidate(newWindow, newAt, oldWindow, oldAt);
        // Nothing is resolved here, so these bytes can still be part of a later block.
        if (block.length < kShortestCopiedBlock) continue;

        // Insert and Skip bring both resolved starts to the block first, because a Copy has no
        // position of its own and takes the next old bytes.
        EmitInsert(receiver, newWindow, block.newStart - newWindow.Resolved());
        EmitSkip(receiver, oldWindow, block.oldStart - oldWindow.Resolved());
        EmitCopy(receiver, block.length, newWindow, oldWindow);
        // A block that grew forwards past a scan has moved that scan on. The matcher must follow,
        // or its later positions would point at the wrong bytes.
        matcher.SetResolved(static_cast<std::uint32_t>(newWindow.ResolvedPosition()),
                            static_cast<std::uint32_t>(oldWindow.ResolvedPosition()));
    }
    // New bytes that matched nothing become literals; the rest of the old file needs no Skip.
    EmitInsert(receiver, newWindow, newWindow.End() - newWindow.Resolved());
    receiver.End();
}
