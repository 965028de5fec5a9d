/*
 * Checks that a stream for a log without a taker formats nothing, and that an enabled one delivers
 * exactly one line when it is destroyed. A capturing writer receives the lines, and the end of its
 * registration hands over queued ones before the assertions read them.
 */
#include "Sharewell/Log/LogStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

namespace {

// A value whose text is expensive: each formatting is counted.
struct CountedValue {
    int* formatted;
};

// LogStream's template operator reaches this overload through argument-dependent lookup, and calls
// it only when the stream holds a buffer.
std::ostream& operator<<(std::ostream& stream, const CountedValue& value) {
    ++*value.formatted;
    return stream << "counted";
}

}  // namespace

TEST(LogStream, ADisabledLogNeverFormatsWhatIsAppended) {
    int formatted = 0;
    {
        LogStream line("stream_unregistered_log");
        EXPECT_TRUE(line.IsDisabled());
        line << CountedValue{&formatted} << 42;
        EXPECT_EQ(line.GetText(), "");
    }
    EXPECT_EQ(formatted, 0);

    CapturedLines record;
    {
        LogWriterRegistration registration(
            std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"stream_log"}));
        // Declared after the registration and so destroyed first: the line is queued while its
        // writer is still registered.
        LogStream line("stream_log");
        EXPECT_FALSE(line.IsDisabled());
        line << CountedValue{&formatted};
    }
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(record.Lines(), std::vector<std::string>{"counted"});
}

TEST(LogStream, TextsAndDecimalIntegersMakeOneLinePerStream) {
    CapturedLines record;
    {
        LogWriterRegistration registration(
            std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"stream_log"}));
        LogStream("stream_log") << "text " << std::string("string ") << StringPL("stringpl ") << -5 << ' '
                                << std::numeric_limits<std::uint64_t>::max() << ' ' << 1234567u;
        LogStream("stream_log") << "second";
        // Nothing is appended, yet destroying an enabled stream still logs a line, the empty one
        // expected last.
        LogStream("stream_log");
    }
    EXPECT_EQ(record.Lines(),
              (std::vector<std::string>{"text string stringpl -5 18446744073709551615 1234567", "second", ""}));
}
