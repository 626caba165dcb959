#include "platform/deadline_wait.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios_clock.h"

using platform::kSpinWindowNs;
using platform::MonotonicClock;
using platform::wait_until;

namespace {

// A clock the test drives: each reading comes from a script of steps (a step may jump, stall or
// even go back), and a sleep moves time by what the script says, early or late.
class ScriptedClock : public MonotonicClock {
  public:
    std::uint64_t now = 0;
    std::vector<std::int64_t> read_steps;  // added to `now` before each reading, in turn
    std::int64_t sleep_shortfall = 0;      // a sleep ends this much before its target
    std::vector<std::uint64_t> sleep_targets;
    std::vector<std::uint64_t> readings;
    std::size_t spins = 0;

    std::uint64_t now_ns() override {
        if (next_step < read_steps.size())
            now += read_steps[next_step++];
        else
            now += 10;  // the script ran out: time creeps on
        readings.push_back(now);
        return now;
    }
    void sleep_until_ns(std::uint64_t target) override {
        sleep_targets.push_back(target);
        const std::uint64_t end = target - static_cast<std::uint64_t>(sleep_shortfall);
        if (end > now) now = end;
    }
    void spin() override { ++spins; }

  private:
    std::size_t next_step = 0;
};

}  // namespace

TEST(DeadlineWait, NeverReturnsBeforeTheDeadlineWhateverTheClockDoes) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> steps;
        std::int64_t sleep_shortfall;
    };
    const Case cases[] = {
        {"steady", {}, 0},
        {"stalls", {0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"jumps to just before", {999'999, 0, 0}, 0},
        {"jumps past", {5'000'000}, 0},
        {"goes back", {900'000, -800'000, 0, 0}, 0},
        {"sleeps wake early", {}, 500'000},  // an interrupted sleep
        {"sleeps wake at once", {}, 10'000'000},
    };
    for (const Case& k : cases) {
        ScriptedClock clock;
        clock.now = 1'000'000;
        clock.read_steps = k.steps;
        clock.sleep_shortfall = k.sleep_shortfall;
        const std::uint64_t deadline = 2'000'000;
        const std::uint64_t returned = wait_until(clock, deadline);
        EXPECT_GE(returned, deadline) << k.name;
        EXPECT_EQ(returned, clock.readings.back()) << k.name;
        // Only the last reading reached the deadline: the wait looked before it returned.
        for (std::size_t i = 0; i + 1 < clock.readings.size(); ++i)
            EXPECT_LT(clock.readings[i], deadline) << k.name;
    }
}

TEST(DeadlineWait, SleepsThroughMostOfALongWaitAndSpinsTheRest) {
    ScriptedClock clock;
    wait_until(clock, 50'000'000);
    ASSERT_FALSE(clock.sleep_targets.empty());
    for (std::uint64_t target : clock.sleep_targets) EXPECT_EQ(target, 50'000'000 - kSpinWindowNs);
    EXPECT_GT(clock.spins, 0u);

    ScriptedClock short_wait;
    wait_until(short_wait, 100'000);
    EXPECT_TRUE(short_wait.sleep_targets.empty());
    EXPECT_GT(short_wait.spins, 0u);
}

// The real clock keeps the rule too; only the lower bound is checked, as a busy machine may make
// any wait late.
TEST(DeadlineWait, RealClockWaitsAreNeverShort) {
    platform::RealBiosClock clock;
    for (std::uint64_t length :
         {0ull, 1'000ull, 110'850ull, 549'250ull, 1'098'500ull, 5'000'000ull}) {
        const std::uint64_t before = clock.now_ns();
        clock.wait_ns(length);
        EXPECT_GE(clock.now_ns() - before, length) << length;
    }
}
