// Files of the tests: reading a whole file, and names and copies in the test's temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of the file at `path`; throws std::runtime_error naming the path when it cannot be read.
std::vector<std::uint8_t> read_file(const std::string& path);
// The file's bytes as text; empty when there is no such file (yet), as for a program's output.
std::string read_text_file(const std::string& path);

// A path in the test's temporary folder (testing::TempDir(), which follows TMPDIR) whose name carries
// this process's id and then `name`: the test executables of the four levels run side by side.
std::string temp_path(const std::string& name);

// A copy of the file at `path` in the temporary folder, named as temp_path() names it after the
// file's own name. The program locks every image it maps for itself alone, so each run needs its own
// files. Throws std::runtime_error naming the path when either file cannot be opened.
std::string private_copy(const std::string& path);
