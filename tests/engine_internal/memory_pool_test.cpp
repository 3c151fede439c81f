// The pool shared by parallel conversions: a request that fits is granted, one that
// does not waits for others to give back, one that can never be met is refused, and
// the bytes handed out never pass the pool's size.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "base/error.h"
#include "memory/memory_budget.h"

namespace pixmorph {
namespace {

TEST(MemoryPool, RefusesWhatCanNeverFit)
{
    MemoryPool pool(100);
    EXPECT_FALSE(pool.acquire(101, false));
    EXPECT_TRUE(pool.acquire(60, false));
    // The only holder asks for more than is left: nobody else can give it back.
    EXPECT_FALSE(pool.acquire(50, true));
    EXPECT_EQ(pool.inUse(), 60u);
    pool.release(60, false);
    EXPECT_EQ(pool.inUse(), 0u);
}

TEST(MemoryPool, ARequestWaitsUntilAnotherGivesBack)
{
    MemoryPool pool(100);
    ASSERT_TRUE(pool.acquire(70, false));
    std::atomic<bool> granted {false};
    std::thread waiter([&] {
        granted = pool.acquire(50, false);
        pool.release(50, false);
    });
    // The waiter cannot have its 50 while 70 are held.
    for (int i = 0; i < 1000 && !granted; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(granted);
    pool.release(70, false);
    waiter.join();
    EXPECT_TRUE(granted);
    EXPECT_EQ(pool.inUse(), 0u);
}

// Two holders each wanting more than the other leaves: one of them is refused (and
// gives back what it held, as a refused conversion does) instead of both waiting for
// ever, and the other then gets what it asked for.
TEST(MemoryPool, TwoHoldersWaitingForEachOtherDoNotDeadlock)
{
    MemoryPool pool(100);
    ASSERT_TRUE(pool.acquire(40, false));
    ASSERT_TRUE(pool.acquire(40, false));
    std::atomic<int> granted {0}, refused {0};
    auto conversion = [&] {
        if (pool.acquire(50, true)) {
            ++granted;
            pool.release(90, false);
        } else {
            ++refused;
            pool.release(40, false);
        }
    };
    std::thread first(conversion), second(conversion);
    first.join();
    second.join();
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(pool.inUse(), 0u);
}

TEST(MemoryPool, BytesHandedOutNeverPassItsSize)
{
    MemoryPool pool(1000);
    std::atomic<uint64_t> peak {0};
    std::atomic<bool> overdrawn {false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int round = 0; round < 2000; ++round) {
                MemoryBudget budget(600, pool);
                try {
                    for (int k = 0; k < 3; ++k) {
                        budget.take(1 + random() % 200);
                        const uint64_t used = pool.inUse();
                        if (used > pool.capacity())
                            overdrawn = true;
                        uint64_t seen = peak;
                        while (used > seen && !peak.compare_exchange_weak(seen, used)) { }
                    }
                } catch (const ConvertError&) {
                    // refused: what it held goes back with the budget
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(overdrawn);
    EXPECT_LE(peak.load(), 1000u);
    EXPECT_EQ(pool.inUse(), 0u);
}

TEST(MemoryBudget, RefusesPastItsCapWithImageTooLarge)
{
    MemoryPool pool(1000);
    MemoryBudget budget(100, pool);
    budget.take(60);
    EXPECT_FALSE(budget.tryTake(50));
    try {
        budget.take(50);
        FAIL() << "took more than its cap";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), "Image too large");
        EXPECT_EQ(e.side(), Side::Read);
    }
    budget.giveBack(60);
    EXPECT_TRUE(budget.tryTake(100));
    EXPECT_EQ(pool.inUse(), 100u);
}

} // namespace
} // namespace pixmorph
