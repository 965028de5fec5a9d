#include "Sharewell/Difference/ApplyDifferenceRecord.h"

#include <algorithm>
#include <array>

#include "Sharewell/Difference/DifferenceExpander.h"
#include "Sharewell/Difference/DifferenceMaker.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Pipeline/DataTee.h"

void ApplyDifferenceRecord(DataReceiver& output, DataReader& input, std::uint64_t size, FileReader& oldFile,
                           DataReceiver& digest) {
    // Begin and End of the decoder would reach the output and the digest,
    // which belong to the caller: only Receive is called.
    DataTee2 newFile(output, digest);
    DifferenceExpander expander(oldFile, newFile);
    DifferenceMaker decoder(expander, kLongestDifferenceOperation);
    std::array<char, DifferenceExpander::kCopyBufferSize> buffer;
    try {
        while (size > 0) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
            input.ReadExactly(MutableData(buffer.data(), piece));
            size -= piece;
            decoder.Receive(ConstData(buffer.data(), piece));
        }
    } catch (const IllFormedDifferenceData&) {
        // Inside a file set a malformed record leaves the stream at no known
        // record boundary: the reader's format error stops the whole pass.
        throw FormatError();
    }
    if (!decoder.IsBetweenOperations()) throw FormatError();
}
