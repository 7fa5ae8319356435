/*
 * Exercises the host's file mapping on real files: ROM images that must keep the bytes first read,
 * save files shared with the disk and grown to a fixed size, controller paks and transfer pak
 * files. The tests fill a scratch folder, map from it, and compare return codes, captured output
 * and the bytes read back. A mapped file stays locked, so a test unmaps it before mapping the same
 * path again. The last test needs child processes, because the fault it provokes ends the program.
 */
#include "host/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "host/host_fixtures.h"
#include "host/save_guard.h"

namespace {

// Byte i is seed + 7 * i modulo 256, so pattern(100, 1) starts 1, 8, 15. As 7 is odd the values
// repeat only after 256 bytes, which makes shifted data show up, and different seeds tell files
// apart.
std::vector<u8> pattern(size_t n, u8 seed) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(seed + i * 7);
    return v;
}

}  // namespace

TEST(MappedRom, ShortImagesReadZeroPastTheirEndUpToTheViewMinimum) {
    host_test::ScratchFolder folder;
    folder.write("pif.bin", pattern(100, 1));
    MappedFile rom{};
    ASSERT_EQ(host_map_file_readonly(folder.file("pif.bin").c_str(), &rom, kDdIplViewMinimum), 0);
    EXPECT_EQ(rom.size, 100u);
    EXPECT_EQ(std::vector<u8>(rom.data, rom.data + 100), pattern(100, 1));
    bool zero = true;
    // A stride of 97 samples the padding; it can step over the last byte of the view, so the next
    // line checks that one by itself.
    for (u64 i = 100; i < kDdIplViewMinimum; i += 97) zero &= rom.data[i] == 0;
    EXPECT_TRUE(zero && rom.data[kDdIplViewMinimum - 1] == 0);
    host_unmap_file(&rom);
    EXPECT_EQ(rom.data, nullptr);
}

TEST(MappedRom, MissingEmptyAndAlreadyOpenFilesFail) {
    host_test::ScratchFolder folder;
    folder.write("empty.z64", {});
    folder.write("cart.z64", pattern(4096, 2));
    MappedFile rom{}, again{};
    EXPECT_EQ(host_map_file_readonly(folder.file("missing.z64").c_str(), &rom), -1);
    EXPECT_EQ(host_map_file_readonly(folder.file("empty.z64").c_str(), &rom), -2);
    ASSERT_EQ(host_map_file_readonly(folder.file("cart.z64").c_str(), &rom), 0);
    // No sharing, this process included; once unmapped the file can be opened again.
    EXPECT_EQ(host_map_file_readonly(folder.file("cart.z64").c_str(), &again), -1);
    MappedFile save{};
    // The file is already 4096 bytes long, so its size cannot be the reason for this refusal: the
    // read-only mapping still held in rom is.
    EXPECT_EQ(host_map_file_sized(folder.file("cart.z64").c_str(), 4096, &save), -1);
    host_unmap_file(&rom);
    ASSERT_EQ(host_map_file_readonly(folder.file("cart.z64").c_str(), &again), 0);
    host_unmap_file(&again);
}

// The image has to be independent of the file: a mapping backed by it could show the new contents,
// and touching pages past the cut end would raise SIGBUS.
TEST(MappedRom, AFileRewrittenOrCutWhileInUseLeavesTheImageAsItWasRead) {
    host_test::ScratchFolder folder;
    folder.write("cart.z64", pattern(6000, 9));
    MappedFile rom{};
    ASSERT_EQ(host_map_file_readonly(folder.file("cart.z64").c_str(), &rom, kCartViewMinimum), 0);
    // What a rebuild does to the file under the lock, which it does not ask for: rewritten shorter with
    // other bytes, then cut to nothing.
    folder.write("cart.z64", pattern(100, 10));
    ASSERT_EQ(truncate(folder.file("cart.z64").c_str(), 0), 0);
    EXPECT_EQ(rom.size, 6000u);
    EXPECT_EQ(std::vector<u8>(rom.data, rom.data + rom.size), pattern(6000, 9));
    EXPECT_EQ(std::vector<u8>(rom.data + rom.size, rom.data + 8192), std::vector<u8>(8192 - 6000, 0));
    host_unmap_file(&rom);
}

TEST(MappedSave, SizesAreForcedUpwardAndLargerFilesAreRefusedUntouched) {
    host_test::ScratchFolder folder;
    folder.write("short.eep", pattern(100, 3));
    folder.write("exact.sra", pattern(kSramSize, 4));
    folder.write("long.sra", pattern(40000, 5));

    struct Case {
        const char* name;
        u64 size;
        int result;
        bool created;
    };
    const Case cases[] = {
        {"new.fla", kFlashRamSize, 0, true},
        {"short.eep", kEeprom4kSize, 0, false},
        {"exact.sra", kSramSize, 0, false},
        {"long.sra", kSramSize, -6, false},
    };
    for (const Case& c : cases) {
        MappedFile save{};
        // Starts as the opposite of the expected value, so a call that leaves the flag unset fails
        // the check.
        bool created = !c.created;
        testing::internal::CaptureStdout();
        EXPECT_EQ(host_map_file_sized(folder.file(c.name).c_str(), c.size, &save, &created), c.result) << c.name;
        const std::string output = testing::internal::GetCapturedStdout();
        // A refused file has no mapping to measure or release, so the loop moves on. The 32768 in
        // the text belongs to the SRAM case; another refused size would need its own number.
        if (c.result != 0) {
            EXPECT_EQ(output,
                      "Save file " + folder.file(c.name) + " is larger than 32768 bytes; it is left unchanged.\n");
            continue;
        }
        EXPECT_EQ(output, "");
        EXPECT_EQ(created, c.created) << c.name;
        EXPECT_EQ(save.size, c.size);
        host_unmap_file(&save);
        EXPECT_EQ(folder.read(c.name).size(), c.size) << c.name;
    }
    EXPECT_EQ(folder.read("long.sra"), pattern(40000, 5));
    std::vector<u8> extended = pattern(100, 3);
    extended.resize(kEeprom4kSize, 0);
    EXPECT_EQ(folder.read("short.eep"), extended);
    EXPECT_EQ(folder.read("new.fla"), std::vector<u8>(kFlashRamSize, 0));  // the caller fills new flash

    MappedFile nowhere{};
    EXPECT_EQ(host_map_file_sized(folder.file("no/such/dir.sra").c_str(), kSramSize, &nowhere), -1);
}

TEST(MappedSave, WritesReachTheFileWhileMapped) {
    host_test::ScratchFolder folder;
    MappedFile save{};
    ASSERT_EQ(host_map_file_sized(folder.file("game.sra").c_str(), kSramSize, &save), 0);
    save.data[0] = 0xA5;
    save.data[kSramSize - 1] = 0x5A;
    // Read through the file system while the mapping is still open: the two bytes are seen only if
    // the mapping is shared, since a private one would keep them in memory.
    const std::vector<u8> on_disk = folder.read("game.sra");
    EXPECT_EQ(on_disk[0], 0xA5);
    EXPECT_EQ(on_disk[kSramSize - 1], 0x5A);
    host_unmap_file(&save);
}

TEST(Mempak, ANewPakIsFormattedAndAnExistingOneKept) {
    host_test::ScratchFolder folder;
    MappedFile pak{};
    ASSERT_TRUE(host_open_mempak(folder.file("new.mpk").c_str(), &pak));
    host_unmap_file(&pak);
    const std::vector<u8> image = folder.read("new.mpk");
    ASSERT_EQ(image.size(), kMemoryPakSize);
    EXPECT_EQ(std::vector<u8>(image.begin(), image.begin() + 4), (std::vector<u8>{0x81, 0x01, 0x02, 0x03}));
    EXPECT_EQ(image[0x1F], 0x1F);
    // The same block has to be at four offsets, so a pak with only its first copy written fails
    // here.
    for (u32 copy : {0x20u, 0x60u, 0x80u, 0xC0u}) {
        EXPECT_EQ(std::vector<u8>(image.begin() + copy, image.begin() + copy + 8),
                  (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x1A, 0x5F, 0x13}));
        EXPECT_EQ(std::vector<u8>(image.begin() + copy + 0x1C, image.begin() + copy + 0x20),
                  (std::vector<u8>{0x66, 0x25, 0x99, 0xCD}));
    }
    EXPECT_EQ(image[0x40], 0x00);
    EXPECT_EQ(image[0xA0], 0x00);
    EXPECT_EQ(image[0x100], 0x00);
    EXPECT_EQ(image[0x101], 0x71);
    bool pairs = true;
    for (u32 i = 0x102; i < kMemoryPakSize; i += 2) pairs &= image[i] == 0x00 && image[i + 1] == 0x03;
    EXPECT_TRUE(pairs);

    folder.write("old.mpk", pattern(1000, 6));
    ASSERT_TRUE(host_open_mempak(folder.file("old.mpk").c_str(), &pak));
    host_unmap_file(&pak);
    // An existing pak is only lengthened: its 1000 bytes stay and the rest is zero, with no
    // formatting written over or after them.
    std::vector<u8> kept = pattern(1000, 6);
    kept.resize(kMemoryPakSize, 0);
    EXPECT_EQ(folder.read("old.mpk"), kept);
}

TEST(TransferPak, MissingFilesAndTheirMessages) {
    host_test::ScratchFolder folder;
    folder.write("game.rom", pattern(0x4000, 7));
    folder.write("game.sav", pattern(2048, 8));
    folder.write("empty.sav", {});
    struct Case {
        const char* rom;
        const char* save;
        bool ok;
        const char* output;
    };
    const Case cases[] = {
        {nullptr, nullptr, true,
         "No ROM supplied for transfer pak.\nThe game will run but probably won't do anything interest\n"
         "No save supplied for transfer pak. Just FYI.\n"},
        {"game.rom", "game.sav", true, ""},
        {"missing.rom", nullptr, false,
         "Can't open ROM file @missing.rom: No such file or directory.\nCan't open transfer pak ROM\n"},
        {nullptr, "missing.sav", false,
         "No ROM supplied for transfer pak.\nThe game will run but probably won't do anything interest\n"
         "Can't open save file @missing.sav: No such file or directory.\nCan't open transfer pak save\n"},
        {"game.rom", "empty.sav", false,
         "Can't open save file @empty.sav: File is empty.\nCan't open transfer pak save\n"},
    };
    for (const Case& c : cases) {
        MappedFile rom{}, save{};
        // The strings live to the end of the iteration because the calls below get pointers into
        // them; a missing name is passed as a null pointer, not as an empty path.
        const std::string rom_path = c.rom ? folder.file(c.rom) : "", save_path = c.save ? folder.file(c.save) : "";
        testing::internal::CaptureStdout();
        bool ok = host_open_tpak_rom(c.rom ? rom_path.c_str() : nullptr, &rom);
        // The save is tried only after the ROM succeeded, so the missing.rom case prints nothing
        // about a save.
        if (ok) ok = host_open_tpak_save(c.save ? save_path.c_str() : nullptr, &save);
        std::string expected = c.output;  // "@" stands for the folder
        for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, folder.path() + "/");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected) << (c.rom ? c.rom : "-") << (c.save ? c.save : "-");
        EXPECT_EQ(ok, c.ok);
        if (c.ok && c.save) {
            EXPECT_EQ(save.size, 2048u);  // the existing file's size, never forced
            EXPECT_EQ(rom.size, 0x4000u);
        }
        // Runs for the failed cases too: after missing.rom the save was never passed to an open
        // call, so unmapping has to accept a zeroed MappedFile.
        host_unmap_file(&rom);
        host_unmap_file(&save);
    }
    EXPECT_FALSE(folder.exists("missing.sav"));  // never created
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro under the address sanitizer, while Clang answers through __has_feature;
// the fault test expects a different ending with the sanitizer.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// Maps a fresh file of one page shared, as a save is mapped, cuts the file to nothing and writes to the
// lost page. The mapping goes through the program's save mapping when `as_save`, else straight to mmap.
void write_past_a_cut_file(const std::string& path, bool as_save) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the death test sees only standard error
    u8* view = nullptr;
    MappedFile save{};
    if (as_save) {
        // The codes 90 to 93 tell which set-up step failed and differ from the 1 the test expects,
        // so a broken set-up cannot pass for the guard's exit.
        if (host_map_file_sized(path.c_str(), 4096, &save) != 0) _exit(90);
        view = save.data;
    } else {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0 || ftruncate(fd, 4096) != 0) _exit(91);
        // Same size and sharing as the save, but made without the host's code, so the guard has no
        // save to name when the write faults.
        view = static_cast<u8*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        if (view == MAP_FAILED) _exit(92);
    }
    // The cut has to follow the mapping: the page stays mapped but has no file behind it, and
    // touching it raises SIGBUS.
    if (truncate(path.c_str(), 0) != 0) _exit(93);
    *reinterpret_cast<volatile u8*>(view + 100) = 1;
    _exit(0);  // not reached: the write faults
}

}  // namespace

TEST(SaveGuard, ASaveCutWhileMappedEndsTheProgramWithItsLineAndAnyOtherFaultKeepsItsAction) {
    host_test::ScratchFolder folder;
    const std::string save = folder.file("game.sra");
    EXPECT_EXIT(write_past_a_cut_file(save, true), testing::ExitedWithCode(1),
                "^Save file " + save + " changed size while in use.\n$");
    // Elsewhere the fault is what it would be without the guard: the default action, or the address
    // sanitizer's report where the sanitizer took the signal first.
    const std::string other = folder.file("plain.bin");
    if (kAddressSanitizer) {
        EXPECT_EXIT(write_past_a_cut_file(other, false), testing::ExitedWithCode(1), "AddressSanitizer.*BUS");
    } else {
        // Without the sanitizer the signal itself must end the child, with nothing printed: a
        // guard that swallowed the fault or exited with 1 would fail here.
        EXPECT_EXIT(write_past_a_cut_file(other, false), testing::KilledBySignal(SIGBUS), "^$");
    }
}
