// The k-way merge of ascending time lists that the views walk.
#include "kernel/recogDoc/TimeMergeCursor.h"

#include <gtest/gtest.h>

namespace {

// Checks that TimeMergeCursor presents several ascending lists as one ascending sequence in which
// equal values come once. A new cursor stands before all lists, on the lowest double, so walk
// calls next() before its first read and collects current() until isFinished().
std::vector<double> walk(TimeMergeCursor &c)
{
    std::vector<double> out;
    for (c.next(); !c.isFinished(); c.next())
        out.push_back(c.current());
    return out;
}

TEST(TimeMergeCursor, SharedValueComesOnce)
{
    const std::vector<double> a{0.5, 1.0};
    const std::vector<double> b{1.0, 2.0};
    TimeMergeCursor c({&a, &b});
    EXPECT_FALSE(c.isFinished());
    EXPECT_EQ(c.current(), std::numeric_limits<double>::lowest());
    EXPECT_EQ(walk(c), (std::vector<double>{0.5, 1.0, 2.0}));
    EXPECT_TRUE(c.isFinished());
    // Finished stays finished, on the last value.
    c.next();
    EXPECT_TRUE(c.isFinished());
    EXPECT_EQ(c.current(), 2.0);
}

TEST(TimeMergeCursor, NoSourcesOrOnlyEmptyOnesFinishAtOnce)
{
    TimeMergeCursor none({});
    none.next();
    EXPECT_TRUE(none.isFinished());
    const std::vector<double> empty;
    TimeMergeCursor empties({&empty, &empty});
    empties.next();
    EXPECT_TRUE(empties.isFinished());
}

TEST(TimeMergeCursor, InterleavesListsOfDifferentLengths)
{
    const std::vector<double> a{-1.0, 3.0, 4.0, 9.0};
    const std::vector<double> b{};
    const std::vector<double> c{0.0, 3.0};
    const std::vector<double> d{2.5};
    // 3.0 stands in a and c but comes out once. The empty b and the short d drop out without
    // ending the walk, which runs on to the 9.0 of a.
    TimeMergeCursor m({&a, &b, &c, &d});
    EXPECT_EQ(walk(m), (std::vector<double>{-1.0, 0.0, 2.5, 3.0, 4.0, 9.0}));
}

} // namespace
