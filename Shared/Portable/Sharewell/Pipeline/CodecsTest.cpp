#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Pipeline/Base64Decoder.h"
#include "Sharewell/Pipeline/HexCodec.h"
#include "Sharewell/Pipeline/PipelineTestSupport.h"
#include "Sharewell/Pipeline/URLCodec.h"

namespace {

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// Runs a filter over the input cut into pieces of pieceSize, with an output
// of outputSize bytes at a time, then finishes it.
std::string FilterInPieces(DataFilter& filter, const std::string& input, std::size_t pieceSize,
                           std::size_t outputSize) {
    std::string result;
    std::vector<char> buffer(outputSize);
    const auto drain = [&](MutableData& output) {
        result.append(buffer.data(), static_cast<std::size_t>(output.begin - buffer.data()));
        output = MutableData(buffer.data(), buffer.size());
    };
    MutableData output(buffer.data(), buffer.size());
    for (std::size_t at = 0; at < input.size(); at += pieceSize) {
        ConstData piece(input.data() + at, std::min(pieceSize, input.size() - at));
        while (!piece.empty()) {
            filter.Filter(piece, output);
            drain(output);
        }
    }
    while (!filter.Finish(output)) drain(output);
    drain(output);
    return result;
}

// ---- Hexadecimal ----

TEST(PipelineHexCodec, EncodesLowerCaseAndDecodesBack) {
    EXPECT_EQ(HexEncodeToString(""), "");
    EXPECT_EQ(HexEncodeToString(std::string("\x00\x01\xab\xff", 4)), "0001abff");
    const std::string all = AllBytes();
    const std::string hex = HexEncodeToString(all);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    HexDecoder decoder;
    EXPECT_EQ(FilterToString(decoder, hex), all);
}

struct DecodeCase {
    const char* input;
    std::string expected;
};

class PipelineHexDecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PipelineHexDecoderTest, SkipsNonDigitsInAnyChunking) {
    const DecodeCase& c = GetParam();
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
        HexDecoder decoder;
        EXPECT_EQ(FilterInPieces(decoder, c.input, piece, 1), c.expected) << c.input << " in pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PipelineHexDecoderTest,
                         ::testing::Values(DecodeCase{"", ""}, DecodeCase{"41", "A"}, DecodeCase{"4a4A", "JJ"},
                                           DecodeCase{"4 1\r\n-4:2", "AB"},
                                           DecodeCase{"414", "A"},  // a digit left over gives nothing
                                           DecodeCase{"xyz", ""}, DecodeCase{"g0h0", std::string(1, '\0')},
                                           DecodeCase{"ff00", std::string("\xff\x00", 2)}));

TEST(PipelineHexDecoder, StopsSilentlyWhenTheOutputIsFull) {
    char out[3] = {'?', '?', '?'};
    EXPECT_EQ(DecodeHexInto("41 42 43 44 45", MutableData(out, 2)), 2u);
    EXPECT_EQ(std::string(out, 3), "AB?");

    // As a filter, the unread input stays for a later call with more room.
    HexDecoder decoder;
    ConstData input("414243");
    MutableData small(out, 1);
    decoder.Filter(input, small);
    EXPECT_EQ(input.view(), "243");
    MutableData more(out, 3);
    decoder.Filter(input, more);
    EXPECT_EQ(std::string(out, 2), "BC");
}

// ---- Base64 ----

class PipelineBase64DecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PipelineBase64DecoderTest, DecodesInAnyChunking) {
    const DecodeCase& c = GetParam();
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        for (std::size_t room : {std::size_t{1}, std::size_t{64}}) {
            Base64Decoder decoder;
            EXPECT_EQ(FilterInPieces(decoder, c.input, piece, room), c.expected)
                << c.input << " in pieces of " << piece << " into " << room;
        }
    }
    EXPECT_EQ(Base64DecodeToString(c.input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PipelineBase64DecoderTest,
                         ::testing::Values(DecodeCase{"", ""}, DecodeCase{"TWFu", "Man"}, DecodeCase{"TWE=", "Ma"},
                                           DecodeCase{"TWE", "Ma"},  // unpadded, as the base64 line writers write it
                                           DecodeCase{"TQ==", "M"}, DecodeCase{"TQ", "M"},
                                           DecodeCase{"T", ""},  // six bits make no byte
                                           DecodeCase{"TW\r\nFu\nTW Fu", "ManMan"},
                                           DecodeCase{"TQ==TWE=", "MMa"},  // padded texts one after another
                                           DecodeCase{"T*W#F%u", "Man"},   // bytes outside the alphabet are skipped
                                           DecodeCase{"+/+/", "\xfb\xff\xbf"},
                                           DecodeCase{"AAECAwQFBgcICQoLDA0ODw",
                                                      std::string("\0\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17", 16)}));

TEST(PipelineBase64DecodingDataMaker, DecodesForADownstreamReceiverAndRestartsAtBegin) {
    DataTranscript out;
    Base64DecodingDataMaker maker(out);
    SendInPieces(maker, "\naGVsbG8g\nd29ybGQ\n\n", 1);
    EXPECT_EQ(out.bytes, "hello world");
    EXPECT_EQ(out.begins, 1);
    EXPECT_EQ(out.ends, 1);

    // A group cut off by End does not leak into the next run.
    out.bytes.clear();
    SendDataToReceiver(maker, "aGV");
    SendDataToReceiver(maker, "TWFu");
    EXPECT_EQ(out.bytes, "heMan");
}

// ---- URL ----

TEST(PipelineURLEncoder, KeepsTheSetAndEscapesTheRestInLowerCase) {
    URLEncoder encoder(GetURLUnreservedCharacters());
    EXPECT_EQ(FilterToString(encoder, "a b+c/\xff~*'()!-_.Z9"), "a%20b%2bc%2f%ff~*'()!-_.Z9");

    CharacterSet nothing;
    URLEncoder escapeAll(nothing);
    const std::string all = AllBytes();
    const std::string encoded = FilterInPieces(escapeAll, all, 7, 3);
    ASSERT_EQ(encoded.size(), 3u * 256);
    EXPECT_EQ(encoded.substr(0, 9), "%00%01%02");
    EXPECT_EQ(encoded.substr(encoded.size() - 6), "%fe%ff");
    EXPECT_EQ(encoded, URLEncodeToString(all, nothing));
}

TEST(PipelineURLCodec, EveryByteRoundTrips) {
    const std::string all = AllBytes();
    URLEncoder encoder(GetURLUnreservedCharacters());
    const std::string encoded = FilterToString(encoder, all);
    URLDecoder decoder;
    EXPECT_EQ(FilterInPieces(decoder, encoded, 1, 1), all);
}

TEST(PipelineURLCodec, UnreservedSetHoldsExactlyTheURLUnreservedCharacters) {
    std::string members;
    for (int i = 0; i < 256; ++i) {
        if (GetURLUnreservedCharacters().Contains(static_cast<unsigned char>(i))) members += static_cast<char>(i);
    }
    EXPECT_EQ(members, "!'()*-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~");
}

class PipelineURLDecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PipelineURLDecoderTest, DecodesEscapesAndCopiesEverythingElse) {
    const DecodeCase& c = GetParam();
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
        for (std::size_t room : {std::size_t{1}, std::size_t{2}, std::size_t{64}}) {
            URLDecoder decoder;
            EXPECT_EQ(FilterInPieces(decoder, c.input, piece, room), c.expected)
                << c.input << " in pieces of " << piece << " into " << room;
        }
    }
    // The whole-text form in the base library agrees with the filter.
    EXPECT_EQ(URLDecodeToString(c.input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PipelineURLDecoderTest,
                         ::testing::Values(DecodeCase{"%", "%"}, DecodeCase{"%4", "%4"}, DecodeCase{"+", "+"},
                                           DecodeCase{"a=b=c&;", "a=b=c&;"}, DecodeCase{"%41", "A"},
                                           DecodeCase{"%4a%4A", "JJ"}, DecodeCase{"%4g", "%4g"},
                                           DecodeCase{"%g1", "%g1"}, DecodeCase{"%%41", "%A"},
                                           DecodeCase{"%4%41", "%4A"}, DecodeCase{"a%20b+c", "a b+c"},
                                           DecodeCase{"%00", std::string(1, '\0')}, DecodeCase{"100%", "100%"}));

TEST(PipelineURLDecoder, FinishWritesAHeldIncompleteEscapeAsItRoomAllows) {
    URLDecoder decoder;
    ConstData input("x%4");
    char out[4] = {};
    MutableData output(out, sizeof out);
    decoder.Filter(input, output);
    EXPECT_TRUE(input.empty());
    EXPECT_EQ(output.begin - out, 1);
    MutableData tight(out + 1, 1);
    EXPECT_FALSE(decoder.Finish(tight));
    MutableData room(out + 2, 2);
    EXPECT_TRUE(decoder.Finish(room));
    EXPECT_EQ(room.begin - out, 3);
    EXPECT_EQ(std::string(out, 3), "x%4");
}

}  // namespace
