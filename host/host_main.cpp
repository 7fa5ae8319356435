#include "host/host_main.h"

#include <cstdio>

int host_main(int argc, char** argv) {
    // Line-buffered, so no message is lost when the process is ended from outside.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("%s [Options] <PIF IPL ROM Path> [Cart ROM Path]\n", argc > 0 ? argv[0] : "orvex");
    return 0;
}
