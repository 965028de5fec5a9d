#include "WebReports/Base/Request/RequestBodyBuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace {

// A small body stays on the heap; a large one moves into a mapping of its
// own when its room is made, keeps what was read before, takes no more than
// its room and is empty once released.
TEST(RequestBodyBufferTest, LargeBodiesLieInAMappingOfTheirOwn) {
    RequestBodyBuffer small;
    small.Append("page=", 5);
    small.Reserve(2048);
    small.Append("Main", 4);
    EXPECT_FALSE(small.IsMapped());
    EXPECT_EQ(small.View(), "page=Main");

    const std::size_t size = RequestBodyBuffer::kMappedFrom + 3;
    RequestBodyBuffer large;
    large.Append("abc", 3);
    large.Reserve(size);
    ASSERT_TRUE(large.IsMapped());
    const std::string rest(size - 3, 'x');
    large.Append(rest.data(), rest.size());
    EXPECT_EQ(large.Size(), size);
    EXPECT_EQ(large.View().substr(0, 5), "abcxx");
    EXPECT_THROW(large.Append("y", 1), std::length_error);

    RequestBodyBuffer moved(std::move(large));
    EXPECT_TRUE(moved.IsMapped());
    EXPECT_EQ(moved.Size(), size);
    EXPECT_EQ(large.Size(), 0u);
    moved.Release();
    EXPECT_FALSE(moved.IsMapped());
    EXPECT_TRUE(moved.View().empty());

    EXPECT_EQ(RequestBodyBuffer(std::string("a=1")).View(), "a=1");
}

}  // namespace
