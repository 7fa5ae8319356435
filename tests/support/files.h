// Files of the tests: reading a whole file, scratch folders, and names and copies in the process's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of the file at `path`; throws std::runtime_error naming the path when it cannot be read.
std::vector<std::uint8_t> read_file(const std::string& path);
// The file's bytes as text; empty when there is no such file (yet), as for a program's output.
std::string read_text_file(const std::string& path);

// A folder of its own under the system's temporary folder (TMPDIR), removed with everything in it when
// the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::vector<std::uint8_t> read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// A path named `name` in this process's own scratch folder, which goes when the process ends: the test
// executables of the four levels run side by side, each with its files apart.
std::string temp_path(const std::string& name);

// A copy of the file at `path` in the temporary folder, named as temp_path() names it after the
// file's own name. The program locks every image it maps for itself alone, so each run needs its own
// files. Throws std::runtime_error naming the path when either file cannot be opened.
std::string private_copy(const std::string& path);
