// orvex-bench [case ...]: runs every benchmark case (or the named ones) and prints its figures.
#include <cstdio>
#include <cstring>

#include "bench.h"

std::vector<BenchCase>& bench_cases() {
    static std::vector<BenchCase> cases;
    return cases;
}

int main(int argc, char** argv) {
    std::printf("ORVEX benchmarks [%s]\n", ORVEX_BUILD_DESCRIPTION);
    for (const BenchCase& c : bench_cases()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], c.name) == 0;
        if (wanted) c.run();
    }
    return 0;
}
