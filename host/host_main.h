// The program's entry: options, files, identification, construction, the emulation thread and the
// window's message loop.
#pragma once

// host/host_main.cpp
int host_main(int argc, char** argv);
