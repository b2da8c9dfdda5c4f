// The interval maps of the tone table, for frame (int) and rhythm-time (double)
// keys: the key and list layout, the range and point queries, and the queries
// against a direct scan of many seeded random ranges.
#include "kernel/recogDoc/IntervalMap.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Lists = std::vector<std::vector<int>>;

template <typename K> class IntervalMapTest : public ::testing::Test
{
protected:
    // (0, 10, #0) then (5, 15, #1).
    void SetUp() override
    {
        map.addRange(K(0), K(10), 0);
        map.addRange(K(5), K(15), 1);
    }

    std::vector<K> keys(std::initializer_list<int> ks) const
    {
        std::vector<K> out;
        for (int k : ks)
            out.push_back(K(k));
        return out;
    }

    IntervalMap<K> map;
};

using KeyTypes = ::testing::Types<int, double>;
TYPED_TEST_SUITE(IntervalMapTest, KeyTypes);

TYPED_TEST(IntervalMapTest, TwoOverlappingRangesGiveFourSegments)
{
    EXPECT_EQ(this->map.keys(), this->keys({0, 5, 10, 15}));
    EXPECT_EQ(this->map.lists(), (Lists{{0}, {0, 1}, {1}, {}}));
}

TYPED_TEST(IntervalMapTest, EmptyRangeLeavesOnlyItsKey)
{
    this->map.addRange(TypeParam(7), TypeParam(7), 3);
    EXPECT_EQ(this->map.keys(), this->keys({0, 5, 7, 10, 15}));
    EXPECT_EQ(this->map.lists(), (Lists{{0}, {0, 1}, {0, 1}, {1}, {}}));
    // A reversed range leaves its keys too, and adds nothing either.
    this->map.addRange(TypeParam(12), TypeParam(3), 4);
    EXPECT_EQ(this->map.keys(), this->keys({0, 3, 5, 7, 10, 12, 15}));
    EXPECT_EQ(this->map.query(TypeParam(-100), TypeParam(100)), (std::vector<int>{0, 1}));
}

TYPED_TEST(IntervalMapTest, RangeQueries)
{
    using K = TypeParam;
    struct Case
    {
        int from, to;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {12, 3, {}},       // reversed
        {-100, -50, {}},   // before the first key
        {-100, 6, {0, 1}}, // into the shared segment
        {-100, 0, {0}},
        {10, 20, {1}},
        {15, 100, {}},     // the open last segment is empty
        {14, 15, {1}},
        {0, 15, {0, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(this->map.query(K(c.from), K(c.to)), c.expected) << c.from << ".." << c.to;
}

TYPED_TEST(IntervalMapTest, PointQueryGivesTheRangesHoldingThePoint)
{
    using K = TypeParam;
    const std::pair<int, std::vector<int>> cases[] = {{-1, {}},    {0, {0}}, {4, {0}},   {5, {0, 1}},
                                                      {9, {0, 1}}, {10, {1}}, {14, {1}}, {15, {}}};
    for (const auto &c : cases) {
        EXPECT_EQ(this->map.query(K(c.first), K(c.first)), c.second) << c.first;
        EXPECT_EQ(this->map.listAt(K(c.first)), c.second) << c.first;
    }
}

TYPED_TEST(IntervalMapTest, ListsKeepTheOrderOfAdding)
{
    using K = TypeParam;
    this->map.clear();
    EXPECT_TRUE(this->map.keys().empty());
    this->map.addRange(K(5), K(15), 1);
    this->map.addRange(K(0), K(10), 0);
    // Playback takes a segment's list as it stands; the range query sorts.
    EXPECT_EQ(this->map.listAt(K(6)), (std::vector<int>{1, 0}));
    EXPECT_EQ(this->map.query(K(6), K(6)), (std::vector<int>{0, 1}));
}

TYPED_TEST(IntervalMapTest, QueriesMatchADirectScanOfRandomRanges)
{
    using K = TypeParam;
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> pos(0, 400);
    std::uniform_int_distribution<int> len(-5, 40); // some empty and reversed ranges
    struct Range
    {
        K from, to;
    };
    std::vector<Range> ranges;
    IntervalMap<K> map;
    for (int t = 0; t < 300; ++t) {
        // Quarter steps for double keys, so the double map meets fractional keys.
        const double scale = std::is_same<K, double>::value ? 0.25 : 1.0;
        const int a = pos(rng);
        const Range r{K(a * scale), K((a + len(rng)) * scale)};
        ranges.push_back(r);
        map.addRange(r.from, r.to, t);
    }
    for (int q = 0; q < 500; ++q) {
        K from = K(pos(rng) - 20);
        K to = K(from + len(rng));
        if (std::is_same<K, double>::value) {
            from = K(from * 0.25);
            to = K(to * 0.25);
        }
        std::vector<int> expected;
        std::vector<int> expectedAt;
        for (int t = 0; t < int(ranges.size()); ++t) {
            const Range &r = ranges[size_t(t)];
            if (!(from > to) && r.from < r.to && r.from <= to && r.to > from)
                expected.push_back(t);
            if (r.from <= from && from < r.to)
                expectedAt.push_back(t);
        }
        ASSERT_EQ(map.query(from, to), expected) << from << ".." << to;
        ASSERT_EQ(map.query(from, from), expectedAt) << from;
    }
}

TYPED_TEST(IntervalMapTest, RebuildInOneGoEqualsAddingRangeByRange)
{
    using K = TypeParam;
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> gap(0, 6); // equal starts too
    std::uniform_int_distribution<int> len(-3, 30);
    const double scale = std::is_same<K, double>::value ? 0.125 : 1.0;
    std::vector<K> from, to;
    std::vector<int> index;
    int at = -50;
    for (int t = 0; t < 400; ++t) {
        at += gap(rng);
        from.push_back(K(at * scale));
        to.push_back(K((at + len(rng)) * scale));
        index.push_back((t * 7) % 400); // any indices, in any order
    }
    IntervalMap<K> byRange;
    for (size_t i = 0; i < index.size(); ++i)
        byRange.addRange(from[i], to[i], index[i]);
    // Built twice: the second build reuses the first one's lists.
    IntervalMap<K> inOneGo = this->map;
    inOneGo.rebuildSorted(from, to, index);
    inOneGo.rebuildSorted(from, to, index);
    EXPECT_EQ(inOneGo.keys(), byRange.keys());
    EXPECT_EQ(inOneGo.lists(), byRange.lists());

    inOneGo.rebuildSorted({}, {}, {});
    EXPECT_TRUE(inOneGo.keys().empty());
    EXPECT_TRUE(inOneGo.lists().empty());
    EXPECT_TRUE(inOneGo.query(K(0), K(10)).empty());
}

} // namespace
