#include "host/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/save_guard.h"

// The start of the pak's file-system header as the console formats it: the id block, then the same
// 32-byte block at 0x20, 0x60, 0x80 and 0xC0 (each ending in its checksum bytes 66 25 99 CD), then the
// first index-table bytes.
const u8 MemPakTemplate[kMemPakTemplateSize] = {
    0x81, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  //
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,  //
    0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x1A, 0x5F, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0x66, 0x25, 0x99, 0xCD,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x1A, 0x5F, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0x66, 0x25, 0x99, 0xCD,  //
    0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x1A, 0x5F, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0x66, 0x25, 0x99, 0xCD,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x1A, 0x5F, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0x66, 0x25, 0x99, 0xCD,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x71, 0x00, 0x03, 0x00, 0x03, 0x00, 0x03, 0x00, 0x03, 0x00, 0x03, 0x00, 0x03, 0x00, 0x03,  //
};

namespace {

constexpr u64 kPakCartRomViewMinimum = 0x8000;  // the fixed bank and the first switchable one

u64 page_round_up(u64 n) {
    const u64 page = static_cast<u64>(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

// What the system does not call an error but an image cannot be used with.
constexpr const char* kFileInUse = "File is in use";
constexpr const char* kFileEmpty = "File is empty";
constexpr const char* kNotRegularFile = "Not a regular file";
constexpr const char* kFileShrank = "File shrank while it was read";

// Ends a failed open: closes `fd` (when open) and returns `code`. The second form gives the reason first.
int failed(int code, int fd = -1) {
    if (fd >= 0) close(fd);
    return code;
}
int failed(int code, const char* why, const char** reason, int fd = -1) {
    *reason = why;
    return failed(code, fd);
}

// Opens a file for this process alone: the exclusive lock belongs to the open file, so a second open of
// the same file, from here or elsewhere, is refused while this one stays open. Non-blocking, so a path
// naming a pipe fails (it has no size to map) instead of waiting for a writer. -1 on failure, with the
// system's error in `*error` (or 0 when the file is in use).
int open_unshared(const char* path, int flags, int* error) {
    const int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno == EWOULDBLOCK ? 0 : errno;
        close(fd);
        return -1;
    }
    return fd;
}

const char* open_failure(int error) { return error == 0 ? kFileInUse : std::strerror(error); }

// The size of the open file `fd`, which must be a regular file; -1 (with the reason) when it is not.
i64 regular_file_size(int fd, const char** reason) {
    struct stat info;
    if (fstat(fd, &info) != 0) return failed(-1, std::strerror(errno), reason);
    if (S_ISDIR(info.st_mode)) return failed(-1, std::strerror(EISDIR), reason);
    if (!S_ISREG(info.st_mode)) return failed(-1, kNotRegularFile, reason);
    return info.st_size;
}

// Maps `size` bytes of `fd` read/write and shared, under the guard that names `path` should the file be
// cut while it is mapped. The file's blocks are reserved first: a sparse file claims them only at its
// first write, and a full disk can answer a write through a mapping only with SIGBUS. Closes `fd` on
// failure.
int map_shared(int fd, u64 size, const char* path, MappedFile* out, const char** reason) {
    int reserved;
    while ((reserved = posix_fallocate(fd, 0, static_cast<off_t>(size))) == EINTR) {
    }
    if (reserved != 0) {
        std::printf("Save file %s: %s.\n", path, std::strerror(reserved));
        return failed(kSaveSpaceNotReserved, std::strerror(reserved), reason, fd);
    }
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return failed(-2, std::strerror(errno), reason, fd);
    posix_madvise(view, size, POSIX_MADV_RANDOM);
    host_save_guard_add(static_cast<u8*>(view), size, path);
    *out = MappedFile{static_cast<u8*>(view), size, view, fd, size};
    return 0;
}

// Reads `size` bytes from the start of `fd` into `into`; false (with the reason) when the file ends
// sooner or a read fails.
bool read_whole(int fd, u8* into, u64 size, const char** reason) {
    for (u64 done = 0; done < size;) {
        const ssize_t n = pread(fd, into + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *reason = n < 0 ? std::strerror(errno) : kFileShrank;
            return false;
        }
        done += static_cast<u64>(n);
    }
    return true;
}

// Prints why a save could not be opened, unless its own line is out already (a file larger than its
// image, or no room for it on the disk). True when it printed.
bool print_save_failure(int result, const char* path, const char* reason) {
    if (result == kSaveLargerThanImage || result == kSaveSpaceNotReserved) return false;
    std::printf("Can't open save file %s: %s.\n", path, reason);
    return true;
}

}  // namespace

int host_map_file_readonly(const char* path, MappedFile* out, u64 view_minimum, const char** reason) {
    const char* unasked;
    if (!reason) reason = &unasked;
    int error = 0;
    const int fd = open_unshared(path, O_RDONLY, &error);
    if (fd < 0) return failed(-1, open_failure(error), reason);
    const i64 file_size = regular_file_size(fd, reason);
    if (file_size < 0) return failed(-1, fd);
    // The size is seen as a 32-bit value; an empty file (or a multiple of 4 GB) cannot be mapped.
    const u64 size = static_cast<u32>(file_size);
    if (size == 0) return failed(-2, kFileEmpty, reason, fd);

    // The image is read whole into memory of the program's own, zero-filled up to at least `view_minimum`
    // bytes, so that nothing done to the file afterwards (rewritten, cut, replaced) reaches the running
    // machine. The file stays open and locked for as long as the image is in use.
    const u64 view_size = page_round_up(size > view_minimum ? size : view_minimum);
    void* view = mmap(nullptr, view_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (view == MAP_FAILED) return failed(-2, std::strerror(errno), reason, fd);
    if (!read_whole(fd, static_cast<u8*>(view), size, reason)) {
        munmap(view, view_size);
        return failed(-3, fd);
    }
    mprotect(view, view_size, PROT_READ);
    *out = MappedFile{static_cast<u8*>(view), size, view, fd, view_size};
    return 0;
}

int host_map_file_sized(const char* path, u64 size, MappedFile* out, bool* created, const char** reason) {
    const char* unasked;
    if (!reason) reason = &unasked;
    bool new_file = false;
    int error = 0;
    int fd = open_unshared(path, O_RDWR, &error);
    // Only a file that is not there is created; any other failure of the first open is the reason.
    if (fd < 0 && error == ENOENT) {
        fd = open_unshared(path, O_RDWR | O_CREAT | O_EXCL, &error);
        new_file = fd >= 0;
    }
    if (fd < 0) return failed(-1, open_failure(error), reason);
    if (created) *created = new_file;

    const i64 file_size = regular_file_size(fd, reason);
    if (file_size < 0) return failed(-1, fd);
    if (static_cast<u64>(file_size) > size) {
        std::printf("Save file %s is larger than %llu bytes; it is left unchanged.\n", path,
                    static_cast<unsigned long long>(size));
        return failed(kSaveLargerThanImage, "File is larger than its image", reason, fd);
    }
    if (static_cast<u64>(file_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0)
        return failed(-5, std::strerror(errno), reason, fd);
    return map_shared(fd, size, path, out, reason);
}

int host_unmap_file(MappedFile* file) {
    if (file->data) host_save_guard_remove(file->data);
    if (file->mapping) munmap(file->mapping, file->view_size);
    if (file->data) close(file->file);
    *file = MappedFile{};
    return 0;
}

bool host_open_rom(const char* path, MappedFile* out, u64 view_minimum) {
    const char* reason = nullptr;
    if (host_map_file_readonly(path, out, view_minimum, &reason) == 0) return true;
    std::printf("Can't open ROM file %s: %s.\n", path, reason);
    return false;
}

bool host_open_save(const char* path, u64 size, MappedFile* out, bool* created) {
    const char* reason = nullptr;
    const int result = host_map_file_sized(path, size, out, created, &reason);
    if (result == 0) return true;
    print_save_failure(result, path, reason);
    return false;
}

bool host_open_mempak(const char* path, MappedFile* out) {
    bool created = false;
    const char* reason = nullptr;
    const int result = host_map_file_sized(path, kMemoryPakSize, out, &created, &reason);
    if (result != 0) {
        if (print_save_failure(result, path, reason)) std::printf("Can't open mempak file %s\n", path);
        return false;
    }
    if (created) {
        std::memcpy(out->data, MemPakTemplate, kMemPakTemplateSize);
        for (u64 i = kMemPakTemplateSize; i < kMemoryPakSize; i += 2) {
            out->data[i] = 0x00;
            out->data[i + 1] = 0x03;
        }
    }
    return true;
}

bool host_open_tpak_rom(const char* path, MappedFile* out) {
    if (!path) {
        std::printf("No ROM supplied for transfer pak.\n");
        std::printf("The game will run but probably won't do anything interest\n");
        return true;
    }
    if (!host_open_rom(path, out, kPakCartRomViewMinimum)) {
        std::printf("Can't open transfer pak ROM\n");
        return false;
    }
    return true;
}

namespace {

// The transfer pak's save, never created: the cartridge RAM's size is the existing file's.
int map_tpak_save(const char* path, MappedFile* out, const char** reason) {
    int error = 0;
    const int fd = open_unshared(path, O_RDWR, &error);
    if (fd < 0) return failed(-1, open_failure(error), reason);
    const i64 size = regular_file_size(fd, reason);
    if (size < 0) return failed(-1, fd);
    if (size == 0) return failed(-2, kFileEmpty, reason, fd);
    return map_shared(fd, static_cast<u64>(size), path, out, reason);
}

}  // namespace

bool host_open_tpak_save(const char* path, MappedFile* out) {
    if (!path) {
        std::printf("No save supplied for transfer pak. Just FYI.\n");
        return true;
    }
    const char* reason = nullptr;
    const int result = map_tpak_save(path, out, &reason);
    if (result == 0) return true;
    if (print_save_failure(result, path, reason)) std::printf("Can't open transfer pak save\n");
    return false;
}
