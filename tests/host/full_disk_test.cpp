// Save files on a nearly full disk: a small tmpfs, mounted in a mount namespace of the run's own (as root,
// or as an unprivileged user through a user namespace), so nothing stays mounted whatever the test does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/host_fixtures.h"
#include "support/process.h"

namespace {

constexpr int kDiskBytes = 256 * 1024;

// Mounts the disk at $1, fills it to leave $2 bytes free, runs the rest of the arguments and lists what
// is left on the disk; the status is the program's. A program still running after 15 s is ended there,
// so none outlives the test.
const char* const kOnSmallDisk =
    "disk=$1; fill=$(( 262144 - $2 )); shift 2; "
    "mount -t tmpfs -o size=256k orvex-test \"$disk\" || exit 97; "
    "head -c $fill /dev/zero > \"$disk/fill\" 2>/dev/null; "
    "timeout -s KILL 15 \"$@\"; status=$?; ls \"$disk\"; exit $status";

// The run of `args` from `folder` with the disk mounted at `disk`, `free_bytes` free.
host_test::RunResult run_on_small_disk(const std::string& folder, const std::string& disk, int free_bytes,
                                       const std::vector<std::string>& args) {
    // The shell finds unshare on the path; root needs no user namespace to mount.
    const std::string enter =
        geteuid() == 0 ? "exec unshare -m sh -c \"$0\" sh \"$@\"" : "exec unshare -r -m sh -c \"$0\" sh \"$@\"";
    std::vector<std::string> command = {"/bin/sh", "-c", enter, kOnSmallDisk, disk, std::to_string(free_bytes)};
    command.insert(command.end(), args.begin(), args.end());
    ChildProcess run;
    if (!run.start(command, {}, folder)) return {"", -2};
    host_test::RunResult result{"", -1};
    if (run.wait(30000)) result.exit_code = run.exit_code();
    run.kill();
    result.output = run.output();
    return result;
}

}  // namespace

TEST(FullDisk, ANewSaveThatDoesNotFitPrintsItsLineAndEndsStartUp) {
    host_test::ScratchFolder folder;
    const std::string disk = folder.file("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    const host_test::RunResult probe = run_on_small_disk(folder.path(), disk, kDiskBytes, {"true"});
    if (probe.exit_code != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (it needs root or user namespaces), so the "
                        "full-disk cases are not run";

    std::vector<std::uint8_t> pif(1984, 0x5A);
    folder.write("pif.bin", pif);
    folder.write("cart.z64", host_test::make_cart(kCommonBootCodeCrc));
    folder.write("swapped.v64", host_test::byte_swapped(host_test::make_cart(kCommonBootCodeCrc)));
    const std::string pif_line = "Unknown or corrupted PIFROM: pif.bin.\n";
    const std::string no_space = ": No space left on device.\n";

    struct Case {
        std::vector<std::string> options;
        const char* save;  // its name on the disk
        int free_bytes;
        const char* cart;
        std::string output;  // after the boot ROM's line
    };
    const std::string d = disk + "/";
    const Case cases[] = {
        {{"-flash", d + "game.fla"}, "game.fla", 16384, "cart.z64", "Save file " + d + "game.fla" + no_space},
        {{"-sram", d + "game.sra"}, "game.sra", 16384, "cart.z64", "Save file " + d + "game.sra" + no_space},
        {{"-controller", "num=1,mempak=" + d + "pak.mpk"},
         "pak.mpk",
         16384,
         "cart.z64",
         "Save file " + d + "pak.mpk" + no_space},
        {{"-eep16k", d + "game.eep"}, "game.eep", 0, "cart.z64", "Save file " + d + "game.eep" + no_space},
        // A 2 KB EEPROM fits in 16 KB: start-up goes on to the boot chip of the byte-swapped cartridge.
        {{"-eep16k", d + "game.eep"},
         "game.eep",
         16384,
         "swapped.v64",
         "Unknown CIC type; is this a byte-swapped ROM?\nFailed to create a device.\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {orvex_program(), "-headless"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"pif.bin", c.cart});
        const host_test::RunResult result = run_on_small_disk(folder.path(), disk, c.free_bytes, args);
        // The program's lines, then what is on the disk: a file created for the save stays there.
        EXPECT_EQ(result.output, pif_line + c.output + "fill\n" + c.save + "\n") << c.options[0];
        EXPECT_EQ(result.exit_code, 1) << c.options[0] << ": ended by a signal when above 128";
    }
}
