// The cost of one DOS key test (Machine::dos_key_waiting) with the terminal console attached, on
// an xterm-256color of 80x25 that writes into a pipe and reads from an empty one. A long scan
// tests for a key after every line: over 200 MB of 60-byte lines that is 3.5 million tests.
// Target: a test that is not due to ask the terminal costs under 50 ns.
#include "platform/pc/pc.h"
#include "platform/term/term.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Hands everything to the terminal console, counting the key tests that reached it and the
// time they took; `interval_ms` is the refresh interval it asks the machine for.
class CountingConsole final : public pc::Console {
public:
    CountingConsole(pc::Console& inner, int interval_ms)
        : inner_(inner), interval_ms_(interval_ms) {}
    void present(const pc::Machine& m) override {
        const auto start = Clock::now();
        inner_.present(m);
        console_seconds += seconds_since(start);
    }
    std::optional<pc::Key> read_key(int timeout_ms) override {
        const auto start = Clock::now();
        ++asks;
        std::optional<pc::Key> k = inner_.read_key(timeout_ms);
        console_seconds += seconds_since(start);
        return k;
    }
    void leave_screen() override { inner_.leave_screen(); }
    void enter_screen() override { inner_.enter_screen(); }
    bool stdin_is_console() const override { return inner_.stdin_is_console(); }
    bool stdout_is_console() const override { return inner_.stdout_is_console(); }
    int refresh_interval_ms() const override { return interval_ms_; }

    long asks = 0;               // key tests that asked the terminal
    double console_seconds = 0;  // time spent in the terminal console

private:
    pc::Console& inner_;
    int interval_ms_;
};

int reader = -1;  // the reading end of the output pipe, drained now and then

void drain() {
    char buf[65536];
    while (::read(reader, buf, sizeof buf) > 0) {
    }
}

}  // namespace

int main() {
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    int out_fds[2], in_fds[2];
    if (::pipe(out_fds) != 0 || ::pipe(in_fds) != 0) return 1;
    reader = out_fds[0];
    ::fcntl(reader, F_SETFL, O_NONBLOCK);
    FILE* out = fdopen(out_fds[1], "w");
    FILE* in = fdopen(in_fds[0], "r");
    std::unique_ptr<pc::Console> terminal;
    try {
        terminal = term::make_console({out, in, "xterm-256color", false});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "key_poll_bench: %s\n", e.what());
        return 1;
    }
    pc::Machine m(pc::Config{}, pc::make_real_clock());

    // Tests that ask the terminal every time: what every test would cost without the interval.
    CountingConsole every(*terminal, 0);
    m.attach(&every);
    constexpr long kAskingTests = 20'000;
    auto start = Clock::now();
    for (long i = 0; i < kAskingTests; ++i) {
        if (m.dos_key_waiting()) return 1;
        if (i % 1000 == 0) drain();
    }
    const double asking_ns = seconds_since(start) * 1e9 / kAskingTests;

    // Tests with the terminal's own interval: most are answered without asking it.
    CountingConsole counted(*terminal, terminal->refresh_interval_ms());
    m.attach(&counted);
    constexpr long kTests = 100'000'000;
    start = Clock::now();
    for (long i = 0; i < kTests; ++i) {
        if (m.dos_key_waiting()) return 1;
    }
    const double total = seconds_since(start);
    drain();
    const double not_due_ns =
        (total - counted.console_seconds) * 1e9 / static_cast<double>(kTests - counted.asks);
    const double scan_tests = 200e6 / 60;

    m.attach(nullptr);
    terminal.reset();
    std::printf("key_poll_bench (terminal console, xterm-256color 80x25, interval %d ms)\n",
                counted.refresh_interval_ms());
    std::printf("  a test that asks the terminal      %10.1f ns\n", asking_ns);
    std::printf("  a test that is not due             %10.1f ns   (target < 50)\n", not_due_ns);
    std::printf("  tests that asked the terminal      %10ld of %ld in %.2f s\n", counted.asks,
                kTests, total);
    std::printf("  polling a 200 MB scan of 60-byte lines: %.3f s (every test asking: %.1f s)\n",
                scan_tests * total / kTests, scan_tests * asking_ns * 1e-9);
    const bool ok = not_due_ns < 50;
    std::printf("%s\n", ok ? "target met" : "TARGET MISSED");
    return ok ? 0 : 1;
}
