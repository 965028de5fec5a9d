/*
 * Feeds a whole message, held in memory or in a file, through a LineMaker into a MessageMaker that
 * drives the caller's receiver. Compressed input goes through a CompressedFileReader first, and
 * both routes end in the same two makers.
 */
#include "Sharewell/MIME/ParseMIMEMessage.h"

#include <memory>

#include "Sharewell/Compressed/ByteRangeReader.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/MIME/MessageMaker.h"
#include "Sharewell/Pipeline/LineMaker.h"

void ParseMIMEMessageData(ConstData data, MessageReceiver& receiver) {
    MessageMaker maker(receiver);
    LineMaker lines(maker);
    if (CompressedFileFormat::RecognizeTag(data) == CompressedFileFormat::Kind::Unknown) {
        SendDataToReceiver(lines, data);
        return;
    }
    ByteRangeReader source(data);
    CompressedFileReader compressed(source);
    SendCompressedPayloadToReceiver(compressed, lines);
}

void ParseMIMEMessageFile(FileReadingPath& file, MessageReceiver& receiver) {
    MessageMaker maker(receiver);
    LineMaker lines(maker);
    // Constructed inside the try but used after it, so only unrecognized starting bytes select the
    // plain route; errors raised while the payload is sent still reach the caller.
    std::unique_ptr<CompressedFileReader> compressed;
    try {
        compressed = std::make_unique<CompressedFileReader>(file);
    } catch (const FileStartingBytesNotRecognized&) {
        // Not compressed: the reader left the file as it was.
    }
    if (compressed) {
        SendCompressedPayloadToReceiver(*compressed, lines);
    } else {
        FileContentMaker(file, 0).Send(lines);
    }
}

void ParseMIMEMessageFile(const FileLocation& location, MessageReceiver& receiver) {
    FileReadingPath file(location);
    ParseMIMEMessageFile(file, receiver);
}
