/*
 * Starts a program with its output sent to files, then polls for its end. start spawns it, reap is
 * the one place that collects its exit status, and wait and kill both go through reap. A positive
 * pid_ means a run has not been collected yet, and it guards against a second start. run_until
 * combines these with wait_until to stop a program as soon as its output is good enough.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/files.h"

extern char** environ;

std::string orvex_program() {
    const char* level = std::getenv("ORVEX_LEVEL");
    return std::string(ORVEX_BINARY_DIR) + "/orvex-" + (level ? level : "sse2");
}

ChildProcess::~ChildProcess() {
    // The run ends first, so nothing is still writing when the files are removed.
    kill();
    if (!out_path_.empty()) std::remove(out_path_.c_str());
    if (!err_path_.empty()) std::remove(err_path_.c_str());
}

bool ChildProcess::start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         const std::string& folder) {
    if (arguments.empty() || pid_ > 0) return false;
    static int runs = 0;
    // The counter gives each run in this process its own pair of files.
    const std::string stem = temp_path("run-" + std::to_string(++runs));
    out_path_ = stem + ".out";
    err_path_ = stem + ".err";
    exit_code_ = -1;

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // Inherited entries named in a change are dropped here, so a set variable appears once and
        // a bare "NAME" disappears.
        for (const std::string& change : environment)
            if (change.substr(0, change.find('=')) == name) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    for (const std::string& change : environment)
        if (change.find('=') != std::string::npos) env.push_back(change);
    std::vector<char*> envp, argv;
    // These pointers lead into the strings of env, which must not change or grow until the spawn
    // is done.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    pid_ = pid;
    return true;
}

bool ChildProcess::reap(bool block) {
    if (pid_ <= 0) return true;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the program still runs, which counts as not ended.
    if (waitpid(pid_, &status, block ? 0 : WNOHANG) != pid_) return false;
    // Cleared because the system may give a collected pid to another process, which a later kill
    // would hit.
    pid_ = -1;
    // A program ended by SIGKILL (9), for example, gives 137.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool ChildProcess::wait(u32 timeout_ms) {
    return wait_until([&] { return reap(false); }, timeout_ms);
}

void ChildProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Blocks until the killed program is collected, so no zombie stays behind; the 137 it records
    // is then replaced by -1.
    reap(true);
    exit_code_ = -1;
}

std::string ChildProcess::output() const { return read_text_file(out_path_); }
std::string ChildProcess::errors() const { return read_text_file(err_path_); }

bool wait_until(const std::function<bool()>& done, u32 timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Tested before the clock, so a timeout of 0 still polls once.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string run_until(const std::vector<std::string>& arguments, int seconds, bool (*done)(const std::string&)) {
    ChildProcess run;
    if (!run.start(arguments)) return {};
    std::string output;
    wait_until(
        [&] {
            // The end is checked before the output is read: for an ended program, the text read
            // next is then complete.
            const bool ended = run.wait(0);
            output = run.output();
            return ended || done(output);
        },
        static_cast<u32>(seconds) * 1000);
    return output;
}
