#include "host/host_main.h"

#include <cstdio>

#include "host/identify.h"
#include "host/options.h"
#include "host/startup.h"

int host_main(int argc, char** argv) {
    // Line-buffered, so no message is lost when the process is ended from outside.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    if (!host_cart_database_well_formed(CartDetectDatabase)) {
        std::printf("Internal cart detection database is not well-formed.\n");
        return 1;
    }

    StartupOptions options;
    switch (host_parse_options(argc, argv, &options)) {
        case OptionScan::Usage: return 0;
        case OptionScan::Invalid: return 1;
        case OptionScan::Run: break;
    }
    return host_start_and_run(options);
}
