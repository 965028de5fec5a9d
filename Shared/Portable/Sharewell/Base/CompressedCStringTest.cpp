/*
 * Checks that texts survive compression, that holders share one record across copies and threads,
 * and that damaged bytes are reported on reading. Compressed bytes taken from one holder are fed
 * to another through FromCompressedData, either intact or altered first.
 */
#include "Sharewell/Base/CompressedCString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/CodePage/CodePage.h"

namespace {

// Long enough to need several inflate passes and repetitive enough to shrink.
std::string LongText() {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "relevance line " + std::to_string(i) + "\n";
    return text;
}

TEST(CompressedCString, StoresAndInflatesText) {
    const std::string text = LongText();
    CompressedCString holder = CompressedCString::CompressedCStringFromText(text);
    EXPECT_FALSE(holder.IsEmpty());
    EXPECT_EQ(holder.GetRawText(), text);
    EXPECT_EQ(holder.GetText(), text);
    EXPECT_GT(holder.GetStoredSize(), 0u);
    EXPECT_LT(holder.GetStoredSize(), text.size());
}

TEST(CompressedCString, EmptyHolders) {
    // Three ways to an empty holder, which must not differ from each other.
    for (const CompressedCString& holder : {CompressedCString(), CompressedCString::CompressedCStringFromText(""),
                                            CompressedCString::FromCompressedData(ConstData())}) {
        EXPECT_TRUE(holder.IsEmpty());
        EXPECT_EQ(holder.GetText(), "");
        EXPECT_EQ(holder.GetRawText(), "");
        EXPECT_EQ(holder.GetStoredSize(), 0u);
    }
}

TEST(CompressedCString, GetTextConvertsUTF8ToTheAnsiPage) {
    // "café €5 中": é and € exist in Windows-1252, the CJK character does not.
    CompressedCString holder = CompressedCString::CompressedCStringFromText(
        "caf\xC3\xA9 \xE2\x82\xAC"
        "5 \xE4\xB8\xAD");
    // Bytes C3 A9 become E9, E2 82 AC become 80, and the character without a counterpart becomes
    // "?". The literals are split before the 5 because a hex escape would take that digit in as
    // well.
    EXPECT_EQ(holder.GetText(),
              "caf\xE9 \x80"
              "5 ?");
    EXPECT_EQ(holder.GetRawText(),
              "caf\xC3\xA9 \xE2\x82\xAC"
              "5 \xE4\xB8\xAD");
}

TEST(CompressedCString, GetTextEndsAtTheFirstNul) {
    // The length is given because a plain literal would end at the NUL: 6 + 1 + 5 = 12 bytes.
    const std::string stored("before\0after", 12);
    CompressedCString holder = CompressedCString::CompressedCStringFromText(stored);
    EXPECT_EQ(holder.GetText(), "before");
    EXPECT_EQ(holder.GetRawText(), stored);
}

TEST(CompressedCString, CopiesShareTheRecord) {
    CompressedCString original = CompressedCString::CompressedCStringFromText(LongText());
    CompressedCString copy = original;
    CompressedCString assigned;
    assigned = copy;
    // Equal addresses prove sharing; equal contents would also fit a deep copy.
    EXPECT_EQ(copy.GetCompressedData().begin, original.GetCompressedData().begin);
    EXPECT_EQ(assigned.GetCompressedData().begin, original.GetCompressedData().begin);
    // Drops only this holder's reference; the record lives on through the others.
    original = CompressedCString();
    EXPECT_TRUE(original.IsEmpty());
    EXPECT_EQ(assigned.GetRawText(), LongText());
}

TEST(CompressedCString, SharedRecordReadOnManyThreads) {
    const std::string text = LongText();
    CompressedCString shared = CompressedCString::CompressedCStringFromText(text);
    std::vector<std::thread> readers;
    // Elements of type int are separate objects that threads may write at once, whereas
    // vector<bool> packs its elements into shared bits.
    std::vector<int> matches(8, 0);
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([copy = shared, &matches, &text, i] { matches[i] = copy.GetRawText() == text; });
    }
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(matches, std::vector<int>(8, 1));
}

TEST(CompressedCString, CompressedBytesRoundTrip) {
    CompressedCString original = CompressedCString::CompressedCStringFromText("round trip");
    CompressedCString adopted = CompressedCString::FromCompressedData(original.GetCompressedData());
    EXPECT_EQ(adopted.GetText(), "round trip");
}

TEST(CompressedCString, DamagedStoresRaise) {
    // ToString copies the bytes while the temporary holder still owns the record the range points
    // into.
    const std::string good = CompressedCString::CompressedCStringFromText(LongText()).GetCompressedData().ToString();
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x55;
    std::string badChecksum = good;
    // A zlib stream ends with its Adler-32 checksum, so this leaves the compressed data itself
    // intact.
    badChecksum.back() ^= 0x01;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The short one runs out of input before the stream ends; the one with extra bytes inflates
    // fully and is refused for the input left over.
    const Case cases[] = {
        {"not zlib at all", "plain text, not compressed"},
        {"a byte flipped", flipped},
        {"checksum damaged", badChecksum},
        {"cut short", good.substr(0, good.size() / 2)},
        {"trailing bytes", good + "xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompressedCString damaged = CompressedCString::FromCompressedData(c.bytes);
        // Adopting does not inspect the bytes, so damage shows only on reading.
        EXPECT_FALSE(damaged.IsEmpty());
        EXPECT_THROW(damaged.GetRawText(), CompressedCStringDecompressionFailure);
        EXPECT_THROW(damaged.GetText(), CompressedCStringDecompressionFailure);
    }
}

}  // namespace
