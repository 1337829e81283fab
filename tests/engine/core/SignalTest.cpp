/*
 * Covers what Signal does when connections, receivers or the signal itself change, including while
 * emit is still running its handlers. Handlers run in connection order, connect returns an id for
 * disconnect, and a receiver derived from Tracked loses its connection when it dies.
 */
#include "engine/core/Signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kel;

TEST(Signal, CallsHandlersInConnectionOrderWithArguments) {
    Signal<int, std::string> s;
    std::vector<std::string> got;
    s.connect([&](int n, std::string t) { got.push_back("a" + std::to_string(n) + t); });
    s.connect([&](int n, std::string t) { got.push_back("b" + std::to_string(n) + t); });
    s.emit(3, "x");
    EXPECT_EQ(got, (std::vector<std::string>{"a3x", "b3x"}));
}

TEST(Signal, HandlersMayDisconnectThemselvesOrOthersDuringEmit) {
    Signal<> s;
    std::vector<int> order;
    // Captured by reference and read at emit time, so the lambda sees the id assigned to second
    // after the lambda was connected.
    ConnectionId second = 0;
    ConnectionId first = 0;
    first = s.connect([&] {
        order.push_back(1);
        s.disconnect(first);   // itself
        s.disconnect(second);  // a later handler: must not run now
    });
    second = s.connect([&] { order.push_back(2); });
    s.connect([&] { order.push_back(3); });
    s.emit();
    s.emit();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 3}));
    EXPECT_EQ(s.connection_count(), 1);
}

TEST(Signal, HandlerConnectedDuringEmitRunsFromTheNextEmit) {
    Signal<> s;
    int late = 0;
    // Each emit connects one more handler: the first adds one that must wait, the second runs it
    // once and adds another, so late ends at 1.
    s.connect([&] { s.connect([&] { ++late; }); });
    s.emit();
    EXPECT_EQ(late, 0);
    s.emit();
    EXPECT_EQ(late, 1);
}

TEST(Signal, ReceiverDestroyedDuringEmitIsSkipped) {
    struct Receiver : Tracked { int hits = 0; void hit() { ++hits; } };
    Signal<> s;
    auto a = std::make_unique<Receiver>();
    auto b = std::make_unique<Receiver>();
    Receiver* b_raw = b.get();
    s.connect(a.get(), [&] { b.reset(); });  // frees the next receiver mid-emit
    s.connect(b_raw, &Receiver::hit);
    s.emit();  // b's handler must not run on the freed receiver (ASan build checks this)
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(s.connection_count(), 1);
    s.emit();
}

TEST(Signal, SignalDestroyedByItsOwnHandlerStopsCleanly) {
    struct Owner { Signal<> done; };
    auto owner = std::make_unique<Owner>();
    int after = 0;
    // Resetting owner destroys the signal while its emit is on the stack, so emit must not read
    // its members after this handler returns.
    owner->done.connect([&] { owner.reset(); });
    owner->done.connect([&] { ++after; });
    owner->done.emit();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(after, 0);
}
