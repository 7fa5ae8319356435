// Runs the program itself, as a person would from the shell, and reads what it prints.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

// The program of the level under test.
inline std::string orvex_program() {
    const char* level = std::getenv("ORVEX_LEVEL");
    return std::string(ORVEX_BINARY_DIR) + "/orvex-" + (level ? level : "sse2");
}

// A copy of `path` in the temporary folder, named for this process. The program locks every image it
// maps for itself alone, and the suites of the four levels run at once: each run needs its own files.
inline std::string private_copy(const std::string& path) {
    const std::string copy = testing::TempDir() + std::to_string(getpid()) + "-" + path.substr(path.rfind('/') + 1);
    std::ifstream in(path, std::ios::binary);
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return copy;
}

// Runs `argv` with its standard output in a pipe and collects what it prints until `done` accepts the
// output or `seconds` pass; then the program is ended.
inline std::string run_until(std::vector<std::string> args, int seconds, bool (*done)(const std::string&)) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string output;
    if (spawned != 0) {
        close(out[0]);
        return output;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done(output)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(out[0]);
    return output;
}

inline std::vector<std::string> lines_of(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

inline bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// "Using NTSC-U PIFROM" and its two siblings, or "Unknown or corrupted PIFROM: <path>."
inline bool is_pif_line(const std::string& line) {
    for (const char* known : {"Using NTSC-U PIFROM", "Using NTSC-J PIFROM", "Using PAL PIFROM"})
        if (line == known) return true;
    const std::string unknown = "Unknown or corrupted PIFROM: ";
    return starts_with(line, unknown) && line.size() > unknown.size() + 1 && line.back() == '.';
}

// ^VI/s: [0-9]+\.[0-9]{2}$
inline bool is_rate_line(const std::string& line) {
    const std::string prefix = "VI/s: ";
    if (!starts_with(line, prefix)) return false;
    const std::string number = line.substr(prefix.size());
    const std::size_t dot = number.find('.');
    if (dot == std::string::npos || dot == 0 || number.size() != dot + 3) return false;
    for (std::size_t k = 0; k < number.size(); ++k)
        if (k != dot && !std::isdigit(static_cast<unsigned char>(number[k]))) return false;
    return true;
}

inline bool has_line(const std::string& output, bool (*matches)(const std::string&)) {
    for (const std::string& line : lines_of(output))
        if (matches(line)) return true;
    return false;
}

inline bool has_both_lines(const std::string& output) {
    return has_line(output, is_pif_line) && has_line(output, is_rate_line);
}
