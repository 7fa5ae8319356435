#include "host/host_main.h"

// The platform entry. On this host there is no socket library to start before the program runs, so the
// entry has no failure of its own and returns `host_main`'s result.
int main(int argc, char** argv) { return host_main(argc, argv); }
