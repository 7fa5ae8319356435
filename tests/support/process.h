// Runs the program (or any other) as a person would from the shell, and collects what it prints.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/types.h"

// The program of the level under test: the build's orvex-<level>, the level named by ORVEX_LEVEL
// (orvex-sse2 when it is unset).
std::string orvex_program();

// One run of a program started by the test, with its standard output and error in files of its own
// in the temporary folder.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();  // a run still going is killed; the output files are removed
    // Starts `arguments` (the first is the program's path) in `folder` (empty: the test's own).
    // `environment` changes the test's own environment: "NAME=value" sets, "NAME" alone removes.
    bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
               const std::string& folder = "");
    // True once the program has ended within `timeout_ms`.
    bool wait(u32 timeout_ms);
    // Ends a run still going.
    void kill();
    int pid() const { return pid_; }  // -1 when no run is going
    // The code the program exited with, 128 + the signal's number when a signal ended it, -1 while it
    // has not ended (or was killed by kill()).
    int exit_code() const { return exit_code_; }
    std::string output() const;  // standard output so far
    std::string errors() const;  // standard error so far

private:
    bool reap(bool block);
    int pid_ = -1;
    int exit_code_ = -1;
    std::string out_path_, err_path_;
};

// Polls `done` every few milliseconds until it holds or `timeout_ms` have passed.
bool wait_until(const std::function<bool()>& done, u32 timeout_ms);

// Runs `arguments` and collects its standard output until `done` accepts the output, the program
// ends or `seconds` pass; then the program is ended.
std::string run_until(const std::vector<std::string>& arguments, int seconds, bool (*done)(const std::string&));
