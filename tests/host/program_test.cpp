// The program run as a user runs it: command lines, messages, exit codes and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_fixtures.h"
#include "support/process.h"

namespace {

using host_test::run_program;
using host_test::ScratchFolder;

// The 27 usage lines, with the program's path in line 1.
std::string usage() {
    // The text is read from the source tree, so the test does not depend on the directory it is
    // started in. A file that cannot be opened gives an empty string, which ends in the marker
    // text below.
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/tests/host/golden/usage.txt");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t at = text.find("%s");
    // The marker makes a comparison fail with a readable cause, where replacing at npos would
    // throw.
    if (at == std::string::npos) return "(golden usage text missing)";
    return text.replace(at, 2, orvex_program());
}

const std::string kInvalid = "Invalid command line argument(s) specified.\n";
// The boot ROM written by Images has made-up contents, so this line opens the output of each run
// that loads it. It is only a warning, and start-up goes on after it.
const std::string kUnknownPif = "Unknown or corrupted PIFROM: pif.bin.\n";
// Two lines printed together when the cartridge's boot code is not recognised.
const std::string kBadCic = "Unknown CIC type; is this a byte-swapped ROM?\nFailed to create a device.\n";
const std::string kMissing = "No such file or directory";

// The line before an image's own failure line that says why the file could not be used.
std::string rom_reason(const std::string& path, const std::string& why) {
    return "Can't open ROM file " + path + ": " + why + ".\n";
}
std::string save_reason(const std::string& path, const std::string& why) {
    return "Can't open save file " + path + ": " + why + ".\n";
}
std::string no_pif(const std::string& path, const std::string& why) {
    return rom_reason(path, why) + "Failed to load PIF ROM: " + path + ".\n";
}
// The boot ROM is loaded before the cartridge, so its warning comes ahead of a cartridge failure.
std::string no_cart(const std::string& path, const std::string& why) {
    return kUnknownPif + rom_reason(path, why) + "Failed to load cart: " + path + ".\n";
}

// A folder with a 1984-byte boot ROM, a cartridge that starts, and one whose boot code is byte-swapped.
struct Images {
    ScratchFolder folder;
    Images() {
        std::vector<std::uint8_t> pif(1984);
        // The cast keeps the low eight bits: byte 19 is 247, and byte 20 is 260 - 256 = 4.
        for (size_t i = 0; i < pif.size(); ++i) pif[i] = static_cast<std::uint8_t>(i * 13);
        folder.write("pif.bin", pif);
        const auto cart = host_test::make_cart(kCommonBootCodeCrc);
        folder.write("cart.z64", cart);
        folder.write("swapped.v64", host_test::byte_swapped(cart));
        folder.write("empty.z64", {});
        // A named pipe exists under its path but is not a regular file, which the program must
        // report. A failure throws because the fatal gtest assertions cannot be used in a
        // constructor.
        if (mkfifo(folder.file("pipe.bin").c_str(), 0644) != 0) throw std::runtime_error("cannot make a pipe");
    }
};

}  // namespace

TEST(Program, NoArgumentOrOnePrintsTheUsage) {
    ScratchFolder folder;
    const std::string golden = usage();
    // Checks the golden text before it is relied on; the marker for a missing file has no newline
    // and stops the test here.
    ASSERT_EQ(std::count(golden.begin(), golden.end(), '\n'), 27);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"pif.bin"}}) {
        // The folder is empty, so the lone "pif.bin" names no file: the usage appears without an
        // attempt to open it. Asking for usage this way exits with 0, while a refused command line
        // prints the same text and exits with 1.
        const auto result = run_program(folder.path(), args);
        EXPECT_EQ(result.output, golden);
        EXPECT_EQ(result.exit_code, 0);
    }
}

TEST(Program, CommandLinesAndTheirOutput) {
    Images images;
    // The rows also pin the order of start-up. A wrong DD IPL checksum is reported but does not
    // stop the run, a missing disk image is reported before a missing PIF ROM, and the cartridge
    // and the saves come after the PIF ROM. Naming pif.bin as the cartridge too fails because the
    // program still holds it as the boot ROM.
    struct Case {
        std::vector<std::string> args;
        std::string output;
        int exit_code;
    };
    const std::string u = usage();
    // clang-format off
    const Case cases[] = {
        {{"-flash", "pif"}, "-flash requires a path to the save file.\n\n" + kInvalid + u, 1},
        {{"-controller", "num=5", "pif", "cart"},
         "Controller number invalid or unspecified.\nIncorrect option format\n\n" + kInvalid + u, 1},
        {{"-controller", "num=1,%s%s", "pif", "cart"},
         "Unrecognized controller option: %s%s\nIncorrect option format\n\n" + kInvalid + u, 1},
        {{"-debug", "-multithread", "pif", "cart"}, "Debugging not supported while using -multithread.\n" + kInvalid + u, 1},
        {{"-novideo", "pif"}, kInvalid + u, 1},
        {{"-headless", "nope.bin", "cart.z64"}, no_pif("nope.bin", kMissing), 1},
        {{"-headless", "%s%n.bin", "cart.z64"}, no_pif("%s%n.bin", kMissing), 1},
        {{"-headless", "-ddipl", "pif.bin", "-ddrom", "disk.img", "nope.bin"},
         "Invalid SHA1 on DD IPL.\n" + rom_reason("disk.img", kMissing) + "Failed to load DD ROM: disk.img.\n", 1},
        {{"-headless", "-ddipl", "ipl.bin", "pif.bin"},
         rom_reason("ipl.bin", kMissing) + "Failed to load DD IPL ROM: ipl.bin.\n", 1},
        {{"-headless", "-ddipl", "cart.z64", "-ddrom", "swapped.v64", "nope.bin"},
         "Invalid SHA1 on DD IPL.\n" + no_pif("nope.bin", kMissing), 1},
        {{"-headless", "pipe.bin", "cart.z64"}, no_pif("pipe.bin", "Not a regular file"), 1},
        {{"-headless", "-sram", "pipe.bin", "pif.bin", "cart.z64"},
         kUnknownPif + save_reason("pipe.bin", "Not a regular file"), 1},
        {{"-headless", "pif.bin", "missing.z64"}, no_cart("missing.z64", kMissing), 1},
        {{"-headless", "pif.bin", "empty.z64"}, no_cart("empty.z64", "File is empty"), 1},
        {{"-headless", "pif.bin", "pif.bin"}, no_cart("pif.bin", "File is in use"), 1},  // no sharing
        {{"-headless", "pif.bin", "swapped.v64"}, kUnknownPif + kBadCic, 1},
        {{"-novideo", "-noaudio", "pif.bin", "swapped.v64"}, kUnknownPif + kBadCic, 1},
        {{"-headless", "-controller", "num=2,tpak_save=none.sav", "pif.bin", "cart.z64"},
         kUnknownPif + "No ROM supplied for transfer pak.\nThe game will run but probably won't do anything interest\n"
                       + save_reason("none.sav", kMissing) + "Can't open transfer pak save\n",
         1},
        {{"-headless", "-controller", "num=3,tpak_rom=none.rom", "pif.bin", "cart.z64"},
         kUnknownPif + rom_reason("none.rom", kMissing) + "Can't open transfer pak ROM\n", 1},
        {{"-headless", "-sram", "no/such/dir.sra", "pif.bin", "cart.z64"},
         kUnknownPif + save_reason("no/such/dir.sra", kMissing), 1},
        {{"-headless", "-flash", "no/such/dir.fla", "pif.bin", "cart.z64"},
         kUnknownPif + save_reason("no/such/dir.fla", kMissing), 1},
        {{"-headless", "-eep4k", "no/such/dir.eep", "pif.bin", "cart.z64"},
         kUnknownPif + save_reason("no/such/dir.eep", kMissing), 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The rows share one folder, and relative names are looked up there, so a row must not
        // leave behind a file that changes a later one.
        const auto result = run_program(images.folder.path(), c.args);
        std::string line;
        // Joins the arguments so that a failure names the command line that caused it.
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(result.output, c.output) << line;
        EXPECT_EQ(result.exit_code, c.exit_code) << line;
    }
}

TEST(Program, HeadlessRunLastsUntilEndedFromOutside) {
    Images images;
    // Short images as well: a 100-byte boot ROM and a cartridge of half its boot block read zero past
    // their ends.
    images.folder.write("short_pif.bin", std::vector<std::uint8_t>(100, 0));
    // The image ends at 0x800, half of the 0x1000 passed below, while the offset 0x400 lies inside
    // the bytes that exist.
    std::vector<std::uint8_t> short_cart(0x800, 0);
    cart_forge_crc(short_cart, 0x40, 0x1000, 0x400, kCommonBootCodeCrc);
    images.folder.write("short.z64", short_cart);
    std::vector<std::vector<std::string>> runs = {{"-headless", "pif.bin", "cart.z64"},
                                                  {"-headless", "short_pif.bin", "short.z64"}};
    // A conformance cartridge when the set is at hand; its header id is zero, so no detection line. A copy:
    // the mapped image is locked against every other opener, and other tests use the set too.
    const std::string testroms = std::getenv("ORVEX_TESTROMS") ? std::getenv("ORVEX_TESTROMS") : "";
    // Without the set, the test runs with the two generated pairs only and still passes.
    if (!testroms.empty() && std::filesystem::exists(testroms + "/CPUADDU.z64")) {
        std::filesystem::copy_file(testroms + "/CPUADDU.z64", images.folder.file("CPUADDU.z64"));
        runs.push_back({"-headless", "pif.bin", "CPUADDU.z64"});
    }
    for (const auto& args : runs) {
        // A working run does not end by itself, so it is stopped after 1.5 seconds and then
        // reports -1 as its exit code.
        const auto result = run_program(images.folder.path(), args, 1.5);
        EXPECT_EQ(result.exit_code, -1) << args[2] << ": the run ended by itself";
        const std::string first = "Unknown or corrupted PIFROM: " + args[1] + ".\n";
        // This has to be a fatal assertion: the substr below throws if the output is shorter than
        // its starting position.
        ASSERT_EQ(result.output.substr(0, first.size()), first);
        // Then only the rate lines of the fields that went by.
        std::istringstream rest(result.output.substr(first.size()));
        // No rate line at all is accepted as well, so a slow machine does not fail the test.
        for (std::string line; std::getline(rest, line);) EXPECT_EQ(line.substr(0, 6), "VI/s: ") << line;
    }
}

TEST(Program, NewSaveFilesHaveTheirSizesAndContents) {
    // The byte-swapped cartridge stops start-up after the saves are opened.
    Images images;
    // The two EEPROM options compete for one setting, and "-x" is a file name here, although it
    // looks like an option.
    const auto result = run_program(
        images.folder.path(), {"-headless", "-eep16k", "e16.eep", "-eep4k", "e4.eep", "-flash", "f.fla", "-controller",
                               "num=4,mempak=m.mpk", "-sram", "-x", "pif.bin", "swapped.v64"});
    // Nothing about the saves is printed, and the run gets as far as the cartridge check, so each
    // save was opened without complaint.
    EXPECT_EQ(result.output, kUnknownPif + kBadCic);
    EXPECT_EQ(result.exit_code, 1);
    const ScratchFolder& f = images.folder;
    EXPECT_FALSE(f.exists("e16.eep"));  // the later EEPROM option wins
    // A new EEPROM or SRAM file is filled with zeros, but a new flash file with 0xFF.
    EXPECT_EQ(f.read("e4.eep"), std::vector<std::uint8_t>(512, 0));
    EXPECT_EQ(f.read("-x"), std::vector<std::uint8_t>(32768, 0));
    EXPECT_EQ(f.read("f.fla"), std::vector<std::uint8_t>(131072, 0xFF));
    const auto pak = f.read("m.mpk");
    // The reads below go up to index 0x7FFF, the last byte of 32768, so a shorter file must stop
    // the test first.
    ASSERT_EQ(pak.size(), 32768u);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(std::vector<std::uint8_t>(pak.begin(), pak.begin() + 4), (std::vector<std::uint8_t>{0x81, 1, 2, 3}));
    EXPECT_EQ(pak[0x100], 0x00);
    EXPECT_EQ(pak[0x101], 0x71);
    EXPECT_EQ(pak[0x7FFE], 0x00);
    EXPECT_EQ(pak[0x7FFF], 0x03);
}

TEST(Program, ExistingSaveFilesAreExtendedOrRefusedButNeverCut) {
    Images images;
    const ScratchFolder& f = images.folder;
    // The sizes lie on either side of the 32768 bytes of an SRAM file, while the flash image
    // already has its full 131072.
    std::vector<std::uint8_t> short_sram(100), long_sram(40000), zero_flash(131072, 0);
    // The values run from 1 to 100 and are never zero, so the zeros added by the extension can be
    // told from the original bytes.
    for (size_t i = 0; i < short_sram.size(); ++i) short_sram[i] = static_cast<std::uint8_t>(i + 1);
    for (size_t i = 0; i < long_sram.size(); ++i) long_sram[i] = static_cast<std::uint8_t>(i * 3 + 1);
    f.write("short.sra", short_sram);
    f.write("long.sra", long_sram);
    f.write("zero.fla", zero_flash);

    auto result =
        run_program(f.path(), {"-headless", "-sram", "short.sra", "-flash", "zero.fla", "pif.bin", "swapped.v64"});
    EXPECT_EQ(result.output, kUnknownPif + kBadCic);
    std::vector<std::uint8_t> extended = short_sram;
    // The expected file is the 100 original bytes followed by 32668 zeros.
    extended.resize(32768, 0);
    EXPECT_EQ(f.read("short.sra"), extended);
    EXPECT_EQ(f.read("zero.fla"), zero_flash);  // an existing flash image is not refilled

    // The cartridge that starts is used here, so the exit code 1 comes from the refused save and
    // not from the boot code check.
    result = run_program(f.path(), {"-headless", "-sram", "long.sra", "pif.bin", "cart.z64"});
    EXPECT_EQ(result.output, kUnknownPif + "Save file long.sra is larger than 32768 bytes; it is left unchanged.\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(f.read("long.sra"), long_sram);

    // A mempak file has the same limit of 32768 bytes, so the same 40000 bytes are refused there
    // too.
    f.write("long.mpk", long_sram);
    result = run_program(f.path(), {"-headless", "-controller", "num=1,mempak=long.mpk", "pif.bin", "cart.z64"});
    EXPECT_EQ(result.output, kUnknownPif + "Save file long.mpk is larger than 32768 bytes; it is left unchanged.\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(f.read("long.mpk"), long_sram);
}

TEST(Program, OneMempakFileForTwoPortsIsRefused) {
    Images images;
    // Port 1 opens the file and keeps it locked, so the second opening is refused although it
    // comes from the same process. Two ports writing to one image would overwrite each other's
    // data.
    const auto result =
        run_program(images.folder.path(), {"-headless", "-controller", "num=1,mempak=shared.mpk", "-controller",
                                           "num=2,mempak=shared.mpk", "pif.bin", "cart.z64"});
    EXPECT_EQ(result.output,
              kUnknownPif + save_reason("shared.mpk", "File is in use") + "Can't open mempak file shared.mpk\n");
    EXPECT_EQ(result.exit_code, 1);
}

TEST(Program, AMempakPathWithASpaceIsTheWholePath) {
    Images images;
    const ScratchFolder& f = images.folder;
    // The path's first word names a file of its own, which must be neither used nor extended.
    const std::vector<std::uint8_t> first_word(100, 0x77);
    // At 100 bytes the file is shorter than a mempak, so opening it by mistake would extend it and
    // show up in the last check.
    f.write("my", first_word);
    // The description holds the full path. Cut at the space, it would name the file "my" in the
    // same folder.
    const auto result = run_program(
        f.path(), {"-headless", "-controller", "num=1,mempak=" + f.file("my pak.mpk"), "pif.bin", "swapped.v64"});
    EXPECT_EQ(result.output, kUnknownPif + kBadCic);  // the saves were opened
    const auto pak = f.read("my pak.mpk");
    ASSERT_EQ(pak.size(), 32768u);
    EXPECT_EQ(std::vector<std::uint8_t>(pak.begin(), pak.begin() + 4), (std::vector<std::uint8_t>{0x81, 1, 2, 3}));
    EXPECT_EQ(f.read("my"), first_word);
}
