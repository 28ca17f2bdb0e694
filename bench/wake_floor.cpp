// What the host charges for waking threads alone: one bare thread per
// periodic wait of an idle board with factory settings (the protocol timer
// tick and the address-table walk every 10 ms tick, link scan every 30 ms
// (25 ms in whole ticks), the RADIUS client every 50 ms, the receive thread
// every 100 ms, the reset button every 500 ms,
// the counter and port-protection threads every second), each sleeping on
// a condition variable until its next tick boundary, as the platform's
// timed waits end, and doing nothing else. Prints the
// CPU they used, in per cent of one core, beside which the idle board's own
// figure is read.
//   wake_floor [SECONDS]
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {
constexpr std::chrono::milliseconds kTick{10};
}

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const double secs = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int period_ticks[] = {1, 1, 3, 5, 10, 50, 100, 100};
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secs));
    std::vector<std::thread> threads;
    for (int ticks : period_ticks) {
        threads.emplace_back([ticks, start, end] {
            std::mutex mu;
            std::condition_variable cv;
            std::unique_lock<std::mutex> lk(mu);
            for (auto now = Clock::now(); now < end; now = Clock::now()) {
                const auto tick = (now - start) / kTick;
                cv.wait_until(lk, start + (tick + ticks) * kTick);
            }
        });
    }
    for (auto& t : threads) t.join();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double cpu_s = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    const double el = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("wake_floor: %.2f %% of a core over %.1f s\n", 100.0 * cpu_s / el, el);
    return 0;
}
