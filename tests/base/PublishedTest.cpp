/*
 * Tests the observable value and the operators built on its sources. A Published holds a value.
 * observe delivers the current value at once and then every assignment, while observeChanges
 * delivers only later assignments. Each returns a Subscription whose cancel stops delivery. A
 * source() feeds operators such as removeDuplicates, dropFirst, debounce, throttle and merge. The
 * timed operators run on a ManualLoop, so time moves only when the test calls advance. A Subject
 * sends values without holding one.
 */
#include "base/ManualLoop.h"
#include "base/Published.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tavilo;
using namespace std::chrono_literals;

TEST(Published, ObserverGetsCurrentValueThenEveryAssignmentEvenEqual)
{
    Published<int> value(1);
    std::vector<int> seen;
    auto sub = value.observe([&](int v) { seen.push_back(v); });
    // Assigning an equal value still notifies, so seen gets the initial 1, this 1, then 2.
    value = 1;
    value = 2;
    EXPECT_EQ(seen, (std::vector<int> { 1, 1, 2 }));
    // After cancel the observer is never called again, so 3 is not recorded.
    sub.cancel();
    value = 3;
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Published, ObserverMayCancelItselfOrAssignWhileNotified)
{
    Published<int> value(0);
    std::vector<int> seen;
    Subscription self;
    // self is declared before the lambda captures it by reference, so the observer can cancel its
    // own subscription during its first call; observeChanges skips the current 0.
    self = value.observeChanges([&](int v) {
        seen.push_back(v);
        self.cancel();
    });
    // This observer assigns to the Published it observes, so 50 becomes 10 through a nested
    // assignment inside the outer notification.
    auto clamp = value.observeChanges([&](int v) {
        if (v > 10)
            value = 10;
    });
    value = 5;
    value = 50;
    // The first observer cancelled itself on 5, so neither 50 nor the clamped 10 reach it.
    EXPECT_EQ(seen, (std::vector<int> { 5 }));
    EXPECT_EQ(value(), 10);
}

TEST(Published, SubscriptionOrSourceOutlivingThePublishedIsHarmless)
{
    Subscription sub;
    Source<int> source;
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = token;
    int calls = 0;
    {
        Published<int> value(0);
        source = value.source();
        // The closure owns token by move, so watched expiring shows exactly when the closure is
        // destroyed.
        sub = value.observe([&calls, held = std::move(token)](int) { ++calls; });
        value = 1;
    }
    // Two calls: the current 0 on observe, then the assignment of 1.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(watched.expired()) << "the observer goes with the Published, not with its subscription";
    // Cancelling after the Published is gone must do nothing.
    sub.cancel();
    // Subscribing to the source of a Published that is gone delivers nothing.
    Subscription late = source.subscribe([&](int) { ++calls; });
    late.cancel();
    EXPECT_EQ(calls, 2);
}

TEST(Operators, RemoveDuplicatesAndDropFirst)
{
    Published<int> value(1);
    std::vector<int> seen;
    // removeDuplicates turns 1, 1, 2, 2, 1 (the first being the current value) into 1, 2, 1, and
    // dropFirst then drops that initial 1.
    auto sub = dropFirst(removeDuplicates(value.source())).subscribe([&](int v) { seen.push_back(v); });
    value = 1;
    value = 2;
    value = 2;
    value = 1;
    EXPECT_EQ(seen, (std::vector<int> { 2, 1 }));
}

TEST(Operators, DebounceDeliversLatestOnceAfterTheBurst)
{
    ManualLoop loop;
    Published<int> value(0);
    std::vector<std::pair<int, double>> seen;
    const auto start = loop.now();
    auto sub = debounce(value.source(), loop, 250ms).subscribe([&](int v) {
        seen.push_back({ v, toSeconds(loop.now() - start) });
    });
    // Assignments land at 100, 200, 300, 400 and 500 ms, each within 250 ms of the one before, so
    // only the last fires, at 500 + 250 = 750 ms.
    for (int i = 1; i <= 5; ++i) {
        loop.advance(100ms);
        value = i;
    }
    loop.advance(1s);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 5);
    EXPECT_DOUBLE_EQ(seen[0].second, 0.75);
}

TEST(Operators, CancelledDebounceNeverDelivers)
{
    ManualLoop loop;
    Published<int> value(0);
    int deliveries = 0;
    auto sub = debounce(value.source(), loop, 250ms).subscribe([&](int) { ++deliveries; });
    // The current value is pending when the subscription is cancelled, and its timer must not
    // deliver.
    sub.cancel();
    loop.advance(1s);
    EXPECT_EQ(deliveries, 0);
}

TEST(Operators, ThrottleDeliversFirstAtOnceThenLatestPerInterval)
{
    ManualLoop loop;
    Subject<int> subject;
    std::vector<int> seen;
    // With latest, 1 goes out at once; 2 and 3 arrive at 5 ms inside the 16 ms interval, and 3,
    // the newest, goes out at 16 ms.
    auto sub = throttle(subject.source(), loop, 16ms, ThrottleKeeps::latest).subscribe([&](int v) { seen.push_back(v); });
    subject.send(1); // at once
    loop.advance(5ms);
    subject.send(2);
    subject.send(3);
    loop.advance(11ms); // end of the first interval: latest
    EXPECT_EQ(seen, (std::vector<int> { 1, 3 }));
    // Nothing was pending over the quiet interval, so 4 goes out at once like a first value.
    loop.advance(40ms); // quiet interval
    subject.send(4);
    EXPECT_EQ(seen, (std::vector<int> { 1, 3, 4 }));
}

TEST(Operators, ThrottleWithFirstKeepsTheFirstOfTheInterval)
{
    ManualLoop loop;
    Subject<int> subject;
    std::vector<int> seen;
    // With first, 1 goes out at once, 2 is held as the first of the interval, 3 is dropped, and 2
    // goes out at 16 ms.
    auto sub = throttle(subject.source(), loop, 16ms, ThrottleKeeps::first).subscribe([&](int v) { seen.push_back(v); });
    subject.send(1);
    subject.send(2);
    subject.send(3);
    loop.advance(16ms);
    EXPECT_EQ(seen, (std::vector<int> { 1, 2 }));
}

TEST(Operators, MergeOfSignalsFromDifferentTypes)
{
    Published<int> a(0);
    Published<std::string> b("x");
    int count = 0;
    // asSignal turns sources of different value types into Unit sources so merge can combine them;
    // each delivers its current value on subscription.
    auto sub = merge<Unit>({ asSignal(a.source()), asSignal(b.source()) }).subscribe([&](Unit) { ++count; });
    EXPECT_EQ(count, 2); // each source's current value
    a = 1;
    b = "y";
    EXPECT_EQ(count, 4);
}
