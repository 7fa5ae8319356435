// Files changed by other programs while the program runs: a cartridge rebuilt in place, a save file cut.
// The file lock is advisory, and copying tools, editors and build tools do not ask for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "host/host_fixtures.h"
#include "support/cart_builder.h"
#include "support/files.h"
#include "support/machine.h"
#include "support/process.h"

namespace {

constexpr std::uint32_t kEntryPoint = 0x80000400;
// The sanitizer build on a loaded machine needs many seconds for the first 60 fields.
constexpr u32 kStartBudgetMs = 60000;

u32 rate_lines(const std::string& output) {
    u32 n = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) n += line.rfind("VI/s: ", 0) == 0;
    return n;
}

// The rom_reader cartridge running headless in a scratch folder with an SRAM file, which it fills with
// its two counters: the rounds done and the rounds in which its ROM read differed from its first copy.
struct RomReaderRun {
    host_test::ScratchFolder folder;
    std::vector<std::uint8_t> cart = cart_build(load_program("host/programs/rom_reader"), kEntryPoint, "ROM READER");
    std::vector<std::uint8_t> boot_rom = load_program("boot/bootrom");
    ChildProcess run;

    explicit RomReaderRun(const std::vector<std::string>& extra_options = {}) {
        folder.write("pif.bin", boot_rom);
        folder.write("cart.z64", cart);
        std::vector<std::string> args = {orvex_program(), "-headless", "-sram", "rom.sra"};
        args.insert(args.end(), extra_options.begin(), extra_options.end());
        args.insert(args.end(), {"pif.bin", "cart.z64"});
        if (!run.start(args, {}, folder.path())) throw std::runtime_error("cannot start the program");
    }
    // The SRAM counter at `offset` (0 rounds, 4 rounds that differed); 0 before the first save.
    u32 counter(u32 offset) const {
        const std::string sram = read_text_file(folder.file("rom.sra"));
        if (sram.size() < offset + 4) return 0;
        u32 word = 0;
        for (u32 i = 0; i < 4; ++i) word = (word << 8) | static_cast<std::uint8_t>(sram[offset + i]);
        return word;
    }
    // Waits until `done` holds; false when it does not within the budget or the program ends first.
    bool wait_while_running(const std::function<bool()>& done) {
        return wait_until([&] { return done() || run.wait(0); }, kStartBudgetMs) && done();
    }
    bool running_rounds() {
        return wait_while_running([&] { return counter(0) > 0; });
    }
};

}  // namespace

TEST(FileChanges, ACartridgeRewrittenCutAndRestoredWhileRunningIsNotSeenByTheMachine) {
    RomReaderRun reader;
    ASSERT_TRUE(reader.running_rounds()) << reader.run.output() << reader.run.errors();
    ASSERT_TRUE(reader.wait_while_running([&] { return rate_lines(reader.run.output()) > 0; }));

    // Another cartridge (its program differs from the reader's in the first bytes the reader compares),
    // then nothing, then the reader again, each left in place long enough for many rounds.
    const std::vector<std::uint8_t> other = cart_build(load_program("machine/programs/sram_save"), kEntryPoint);
    ASSERT_NE(std::vector<std::uint8_t>(other.begin() + 0x1000, other.begin() + 0x1100),
              std::vector<std::uint8_t>(reader.cart.begin() + 0x1000, reader.cart.begin() + 0x1100));
    const std::string path = reader.folder.file("cart.z64");
    for (int i = 0; i < 20; ++i) {
        reader.folder.write("cart.z64", other);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        ASSERT_EQ(truncate(path.c_str(), 0), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        reader.folder.write("cart.z64", reader.cart);
    }

    // The run goes on: more rounds, more rate lines, and not one round saw anything but its first ROM.
    const u32 rounds = reader.counter(0);
    const u32 lines = rate_lines(reader.run.output());
    EXPECT_TRUE(reader.wait_while_running([&] { return reader.counter(0) > rounds; }));
    EXPECT_TRUE(reader.wait_while_running([&] { return rate_lines(reader.run.output()) > lines; }))
        << reader.run.output();
    EXPECT_FALSE(reader.run.wait(0)) << "the program ended: " << reader.run.exit_code() << "\n"
                                     << reader.run.output() << reader.run.errors();
    EXPECT_EQ(reader.counter(4), 0u) << "rounds in which the ROM read differed";
}

TEST(FileChanges, ASaveFileCutWhileTheProgramWritesItEndsTheRunWithItsLine) {
    RomReaderRun reader({"-eep4k", "game.eep"});
    ASSERT_TRUE(reader.running_rounds()) << reader.run.output() << reader.run.errors();

    ASSERT_EQ(truncate(reader.folder.file("rom.sra").c_str(), 0), 0);
    ASSERT_TRUE(reader.run.wait(20000)) << "the program goes on writing a cut save";
    EXPECT_EQ(reader.run.exit_code(), 1);
    const std::string output = reader.run.output();
    const std::string line = "Save file rom.sra changed size while in use.\n";
    ASSERT_GE(output.size(), line.size());
    EXPECT_EQ(output.substr(output.size() - line.size()), line) << output;

    // Nothing else changes: the cut save stays cut, the other save and the images stay as they were.
    EXPECT_TRUE(reader.folder.read("rom.sra").empty());
    EXPECT_EQ(reader.folder.read("game.eep"), std::vector<std::uint8_t>(512, 0));
    EXPECT_EQ(reader.folder.read("cart.z64"), reader.cart);
    EXPECT_EQ(reader.folder.read("pif.bin"), reader.boot_rom);
}
