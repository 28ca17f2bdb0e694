// What the host charges for waking threads alone: one bare thread per
// periodic wait of an idle board (the address-table walk every 10 ms, link
// scan every 30 ms (25 ms in whole ticks), the thread monitor every 50 ms,
// the reset button every 500 ms, the counter and port-protection threads
// every second), each sleeping on a condition variable with a time-out as
// the platform's waits do, and doing nothing else. Prints the CPU they used,
// in per cent of one core, beside which the idle board's own figure is read.
//   wake_floor [SECONDS]
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const double secs = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int periods_ms[] = {10, 30, 50, 500, 1000, 1000};
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(secs);
    std::vector<std::thread> threads;
    for (int ms : periods_ms) {
        threads.emplace_back([ms, end] {
            std::mutex mu;
            std::condition_variable cv;
            std::unique_lock<std::mutex> lk(mu);
            while (Clock::now() < end) cv.wait_for(lk, std::chrono::milliseconds(ms));
        });
    }
    for (auto& t : threads) t.join();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    const double el = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("wake_floor: %.2f %% of a core over %.1f s\n", 100.0 * cpu / el, el);
    return 0;
}
