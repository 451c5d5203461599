/*
 * Stamps each start-up phase on stderr, but only when the variable is exactly "1"; the environment
 * is read once, at the first mark, and later marks test the saved flag.
 */
#include "app/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {

void mark_startup(const char* phase) {
    static const bool on = [] {
        const char* v = std::getenv("SHORTSTROKE_TRACE_STARTUP");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    if (!on) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Nanoseconds split into whole seconds and a nine-digit fraction: 1234567890123 ns prints as
    // 1234.567890123.
    std::fprintf(stderr, "shortstroke-startup %s %lld.%09lld\n", phase, static_cast<long long>(ns / 1000000000),
                 static_cast<long long>(ns % 1000000000));
}

}  // namespace app
