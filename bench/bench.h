// A tiny registry for benchmark cases: each prints its own figures.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct BenchCase {
    const char* name;
    std::function<void()> run;
};

std::vector<BenchCase>& bench_cases();

struct BenchRegistration {
    BenchRegistration(const char* name, std::function<void()> run) { bench_cases().push_back({name, std::move(run)}); }
};

#define ORVEX_BENCH(name)                                                    \
    static void bench_##name();                                              \
    static BenchRegistration bench_registration_##name(#name, bench_##name); \
    static void bench_##name()

inline double bench_seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of this thread: on a shared machine the wall clock also counts the time other processes hold
// the core, so both figures are printed.
inline double bench_thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Prints one figure line: "<case>: <value> <unit>".
inline void bench_report(const char* name, double value, const char* unit) {
    std::printf("%-40s %14.2f %s\n", name, value, unit);
}
