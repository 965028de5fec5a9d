#include "Platform/Crash/ThrowStack.h"

#include "Platform/Crash/ThrowStackInternal.h"
#include "Sharewell/Base/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

// Exported, never inlined: their names must show in the recorded stacks.
[[gnu::noinline]] void CrashTestThrowNumeral() { throw NumeralTooLarge(); }
[[gnu::noinline]] void CrashTestThrowDataOverflow() { throw DataOverflow(); }
[[gnu::noinline]] void CrashTestThrowMessage(const char* text) { throw ExceptionPL(text); }

namespace {

VNT_DECLARE_EXCEPTION(OnlyThrownOnAnotherThread, DebuggableException);

bool StackMentions(const ThrowStack& stack, const std::string& name) {
    for (const std::string& line : DescribeStackFrames(stack))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

class CrashThrowStack : public ::testing::Test {
protected:
    void SetUp() override { EnableThrowStackRecording(true); }
    void TearDown() override { EnableThrowStackRecording(false); }
};

// Throws and catches other exceptions while it is destroyed during unwinding.
struct NoisyDestructor {
    ~NoisyDestructor() {
        for (int i = 0; i < 3; ++i) {
            try {
                CrashTestThrowDataOverflow();
            } catch (const DataOverflow&) {}
        }
    }
};

}  // namespace

TEST_F(CrashThrowStack, TheThrowingFunctionIsRecorded) {
    try {
        CrashTestThrowNumeral();
    } catch (const NumeralTooLarge&) {
        ThrowStack stack;
        ASSERT_TRUE(FindThrowStackOfCurrentException(stack));
        EXPECT_EQ(*stack.type, typeid(NumeralTooLarge));
        ASSERT_GT(stack.frameCount, 1u);
        std::vector<std::string> lines = DescribeStackFrames(stack);
        ASSERT_EQ(lines.size(), stack.frameCount);
        EXPECT_EQ(lines[0].rfind("#0 CrashTestThrowNumeral() +0x", 0), 0u) << lines[0];
        EXPECT_TRUE(StackMentions(stack, "CrashThrowStack_TheThrowingFunctionIsRecorded_Test::TestBody()"));
    }
}

TEST_F(CrashThrowStack, ThrowsInsideTheRuntimeLibraryAreRecorded) {
    std::vector<int> empty;
    try {
        (void)empty.at(3);
    } catch (const std::out_of_range&) {
        ThrowStack stack;
        ASSERT_TRUE(FindThrowStackOfCurrentException(stack));
        EXPECT_GT(stack.frameCount, 0u);
        EXPECT_TRUE(StackMentions(stack, "ThrowsInsideTheRuntimeLibraryAreRecorded"));
    }
}

TEST_F(CrashThrowStack, ExceptionsCaughtDuringUnwindingDoNotHideTheFirst) {
    try {
        NoisyDestructor noisy;
        CrashTestThrowNumeral();
    } catch (const NumeralTooLarge&) {
        ThrowStack stack;
        ASSERT_TRUE(FindThrowStackOfCurrentException(stack));
        EXPECT_TRUE(StackMentions(stack, "CrashTestThrowNumeral"));
        EXPECT_FALSE(StackMentions(stack, "CrashTestThrowDataOverflow"));
    }
}

TEST_F(CrashThrowStack, RethrowKeepsTheOriginalStack) {
    try {
        try {
            CrashTestThrowMessage("first");
        } catch (const ExceptionPL&) {
            throw;
        }
    } catch (const ExceptionPL&) {
        ThrowStack stack;
        ASSERT_TRUE(FindThrowStackOfCurrentException(stack));
        EXPECT_TRUE(StackMentions(stack, "CrashTestThrowMessage"));
    }
}

TEST_F(CrashThrowStack, RecordsBelongToTheThrowingThread) {
    bool recordedThere = false;
    std::thread other([&recordedThere] {
        try {
            throw OnlyThrownOnAnotherThread();
        } catch (const OnlyThrownOnAnotherThread&) {
            ThrowStack stack;
            recordedThere = FindThrowStackOfCurrentException(stack) && stack.frameCount > 0;
        }
    });
    other.join();
    EXPECT_TRUE(recordedThere);
    ThrowStack stack;
    EXPECT_FALSE(FindThrowStack(typeid(OnlyThrownOnAnotherThread), stack));
}

TEST_F(CrashThrowStack, AThrowWhileRecordingIsOffHoldsNoFramesEvenAfterARecordedOne) {
    try {
        CrashTestThrowNumeral();
    } catch (const NumeralTooLarge&) {}
    EnableThrowStackRecording(false);
    try {
        CrashTestThrowNumeral();
    } catch (const NumeralTooLarge&) {
        ThrowStack stack;
        ASSERT_TRUE(FindThrowStackOfCurrentException(stack));
        EXPECT_EQ(stack.frameCount, 0u);
        EXPECT_TRUE(DescribeStackFrames(stack).empty());
    }
}

TEST_F(CrashThrowStack, NothingOutsideAHandler) {
    ThrowStack stack;
    EXPECT_FALSE(FindThrowStackOfCurrentException(stack));
}
