// The image files. A ROM image is read whole into the program's own read-only memory at start-up, so a
// file rewritten or cut while the program runs (a cartridge rebuilt in place) changes nothing in the
// running machine. A save image is used in place through a shared read/write mapping of its file, so
// every write of the emulated machine reaches the file at once and there is no save step; the save guard
// (host/save_guard.h) reports a save file cut under the mapping. No file is shared: an exclusive lock on
// the open file refuses every other opener, this process included, for as long as the image is in use.
#pragma once

#include "core/mapped_file.h"
#include "core/types.h"
#include "periph/pi/pi.h"
#include "periph/si/si.h"

// Save image sizes besides the PI's SRAM and FlashRAM and the SI's memory pak.
constexpr u64 kEeprom4kSize = 512;
constexpr u64 kEeprom16kSize = 2048;

// The views of short ROM images read zero past the file's end up to these sizes, so no reader of the
// PIF ROM (0x7C0 bytes), the cartridge's header and boot code (4 KB) or the 64DD IPL window (4 MB) reaches
// beyond the mapping.
constexpr u64 kPifRomViewMinimum = 0x800;
constexpr u64 kCartViewMinimum = 0x1000;
constexpr u64 kDdIplViewMinimum = kDdIplSize;

// The first 272 bytes of a freshly formatted memory pak; the rest of the image is the pair 00 03.
constexpr u32 kMemPakTemplateSize = 0x110;
extern const u8 MemPakTemplate[kMemPakTemplateSize];

// host/files.cpp
// Reads a ROM image. 0 on success; -1 the file cannot be opened (or is in use, or is no regular file),
// -2 it is empty or no memory is left for it, -3 it cannot be read. On failure `*reason` (when asked
// for) says why: the system's error text, or the program's own where the system sees no error.
int host_map_file_readonly(const char* path, MappedFile* out, u64 view_minimum = 0, const char** reason = nullptr);
// Opens or creates a save image of exactly `size` bytes, its blocks reserved on the disk. A shorter file
// is extended with zeros. A longer one is refused and left untouched: cutting it would destroy a save
// that a mistyped option happened to name. 0 on success; -1 open, -5 resize, -2 map failures; the two
// below after a line of their own naming the file. `*reason` as above.
int host_map_file_sized(const char* path, u64 size, MappedFile* out, bool* created = nullptr,
                        const char** reason = nullptr);
constexpr int kSaveLargerThanImage = -6;
constexpr int kSaveSpaceNotReserved = -7;  // "Save file <path>: <reason>.", the file left at its size
int host_unmap_file(MappedFile* file);

// The same, saying why they failed: "Can't open ROM file <path>: <reason>." and "Can't open save file
// <path>: <reason>." (or the save's own line). False on failure.
bool host_open_rom(const char* path, MappedFile* out, u64 view_minimum);
bool host_open_save(const char* path, u64 size, MappedFile* out, bool* created = nullptr);

// The controller paks' files, with their messages. False when start-up must fail.
bool host_open_mempak(const char* path, MappedFile* out);
bool host_open_tpak_rom(const char* path, MappedFile* out);
bool host_open_tpak_save(const char* path, MappedFile* out);
