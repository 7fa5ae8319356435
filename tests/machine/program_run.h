// What the program prints when run from the shell: its lines and the ones the tests look for.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

// Splits the program's captured output into lines and judges each whole line by a predicate, so a
// test can ask whether a wanted line has come. Text after the last newline is left out, so a line
// still being printed is not judged half-finished.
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
    // At least one character must stand between the prefix and the final dot, so an empty path
    // does not match.
    return starts_with(line, unknown) && line.size() > unknown.size() + 1 && line.back() == '.';
}

// ^VI/s: [0-9]+\.[0-9]{2}$
inline bool is_rate_line(const std::string& line) {
    const std::string prefix = "VI/s: ";
    if (!starts_with(line, prefix)) return false;
    const std::string number = line.substr(prefix.size());
    const std::size_t dot = number.find('.');
    // With "60.00" the dot is at 2 and the size is 5, which is dot + 3: exactly two decimals. The
    // digit loop below rejects a second dot.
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
