// The descriptor owner closes exactly what it holds, once: on destruction,
// on Reset and on a move onto it, never after Release.

#include "Sharewell/Base/DescriptorHandle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace {

bool IsOpenDescriptor(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(DescriptorHandle, ClosesWhatItHoldsOnce) {
    int first = -1;
    {
        DescriptorHandle handle(OpenNull());
        first = handle.Get();
        ASSERT_TRUE(IsOpenDescriptor(first));
        EXPECT_TRUE(handle.IsOpen());
    }
    EXPECT_FALSE(IsOpenDescriptor(first));

    DescriptorHandle closing(OpenNull());
    const int held = closing.Get();
    EXPECT_EQ(closing.Close(), 0);
    EXPECT_FALSE(closing.IsOpen());
    EXPECT_FALSE(IsOpenDescriptor(held));
    EXPECT_EQ(closing.Close(), 0) << "nothing left to close";
}

TEST(DescriptorHandle, MovesResetsAndReleases) {
    DescriptorHandle source(OpenNull());
    const int moved = source.Get();
    DescriptorHandle target(OpenNull());
    const int replaced = target.Get();
    target = std::move(source);
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(target.Get(), moved);
    EXPECT_FALSE(IsOpenDescriptor(replaced));
    EXPECT_TRUE(IsOpenDescriptor(moved));

    const int next = OpenNull();
    target.Reset(next);
    EXPECT_FALSE(IsOpenDescriptor(moved));
    EXPECT_EQ(target.Get(), next);

    const int released = target.Release();
    EXPECT_FALSE(target.IsOpen());
    EXPECT_TRUE(IsOpenDescriptor(released));
    ::close(released);
}

}  // namespace
