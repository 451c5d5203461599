#pragma once
// Stamps of the start-up's phases for the benchmark (bench/run startup): with
// SHORTSTROKE_TRACE_STARTUP=1 in the environment each phase prints one line
// "shortstroke-startup PHASE SECONDS" on stderr, SECONDS read from the steady
// clock (CLOCK_MONOTONIC on Linux, which the benchmark's probe reads too).
// Without it a mark is one test of a flag.

namespace app {

void mark_startup(const char* phase);

}  // namespace app
