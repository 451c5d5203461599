// The machine's own limit for a paced loop: sleeps to a 60 Hz deadline
// schedule for 10 s, restarting it after a stall of more than one period, as
// the program's loop does, and reports how many periods it kept.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

int main() {
    using C = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(16'666'667);
    auto due = C::now();
    const auto t0 = due;
    int resets = 0, n = 0;
    std::vector<double> late;
    while (C::now() - t0 < std::chrono::seconds(10)) {
        const auto now = C::now();
        if (now > due && now - due > period) {
            ++resets;
            due = now;
        }
        due += period;
        std::this_thread::sleep_until(due);
        late.push_back(std::chrono::duration<double, std::milli>(C::now() - due).count());
        ++n;
    }
    std::sort(late.begin(), late.end());
    std::printf("periods_per_s=%.2f resets=%d wake_late_median_ms=%.3f wake_late_p99_ms=%.2f wake_late_max_ms=%.2f\n",
                n / 10.0, resets, late[late.size() / 2], late[late.size() * 99 / 100], late.back());
}
