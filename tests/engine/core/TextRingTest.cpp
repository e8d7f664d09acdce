#include "engine/core/TextRing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>

namespace {

// The ring against a plain queue of strings: texts of many sizes (empty ones too) pushed and
// popped through a small buffer that wraps and grows, every text and kind intact after each
// step, the oldest dropped once the ring is full.
TEST(TextRing, KeepsTheNewestTextsWholeThroughWrapsAndGrowth) {
    constexpr std::size_t kMax = 5;
    Engine::TextRing<int> ring(kMax, 16);
    std::deque<std::pair<std::string, int>> model;
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
        if (random() % 4 == 0 && !model.empty()) {
            ring.PopFront();
            model.pop_front();
        } else {
            const std::string head(random() % 9, static_cast<char>('a' + step % 26));
            const std::string tail(random() % (step < 1500 ? 12 : 40), '#');
            ring.Push({head, tail}, step);
            model.emplace_back(head + tail, step);
            if (model.size() > kMax) {
                model.pop_front();
            }
        }
        ASSERT_EQ(ring.Size(), model.size()) << step;
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(ring.Text(i), model[i].first) << step << " " << i;
            ASSERT_EQ(ring.MetaAt(i), model[i].second) << step << " " << i;
            bytes += model[i].first.size();
        }
        ASSERT_EQ(ring.Bytes(), bytes) << step;
    }
    ring.Clear();
    EXPECT_TRUE(ring.Empty());
    ring.Push({"again"}, 1);
    EXPECT_EQ(ring.Text(0), "again");
}

TEST(Ring, ReusesItsPlacesAndKeepsOrderWhenItGrowsWrapped) {
    Engine::Ring<int> ring(3);
    for (int i = 0; i < 10; ++i) {
        ring.PushBack(i);
        ring.PopFront();
    }
    EXPECT_EQ(ring.Capacity(), 3u);
    for (int i = 0; i < 4; ++i) {
        ring.PushBack(i);
    }
    ASSERT_EQ(ring.Size(), 4u);
    EXPECT_GT(ring.Capacity(), 3u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ring[static_cast<std::size_t>(i)], i);
    }
}

}  // namespace
