/*
 * Reads and writes whole files in binary mode and keeps a process's test files in a scratch
 * folder. The folder behind temp_path() is made on its first call, and private_copy() places its
 * copies there.
 */
#include "support/files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScratchFolder::ScratchFolder() {
    // mkdtemp() replaces the six X in place, so the pattern must be a writable string and holds
    // the real name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::vector<std::uint8_t> ScratchFolder::read(const std::string& name) const { return read_file(file(name)); }

bool ScratchFolder::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

std::string temp_path(const std::string& name) {
    static const ScratchFolder folder;
    return folder.file(name);
}

std::string private_copy(const std::string& path) {
    // Without a slash, rfind() gives npos and adding 1 wraps to 0, so the whole path is the name.
    // Files of the same name from different folders share one copy, and the later call overwrites
    // it.
    const std::string copy = temp_path(path.substr(path.rfind('/') + 1));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();  // an empty copy is no fault
    // Closing flushes the buffer, so the check below also sees errors from the last write.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + copy);
    return copy;
}
