// Save files that cannot be opened: each start-up failure names the file and the system's reason, and
// leaves every file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/host_fixtures.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// Root opens a read-only file for writing all the same, so the permission cases run the program as the
// unprivileged user through setpriv; without it they are not run.
const std::vector<std::string> kUnprivileged = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

// Every file and folder below `root` with its bytes (a folder has none), to compare before and after.
std::map<std::string, std::vector<std::uint8_t>> snapshot(const host_test::ScratchFolder& folder) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.path())) {
        const std::string name = fs::relative(entry.path(), folder.path()).string();
        files[name] = entry.is_regular_file() ? folder.read(name) : std::vector<std::uint8_t>{};
    }
    return files;
}

host_test::RunResult run(const std::string& folder, std::vector<std::string> command, double seconds = 20) {
    ChildProcess child;
    if (!child.start(command, {}, folder)) return {"", -2};
    host_test::RunResult result{"", -1};
    if (child.wait(static_cast<u32>(seconds * 1000))) result.exit_code = child.exit_code();
    child.kill();
    result.output = child.output();
    return result;
}

}  // namespace

TEST(SaveOpen, EachFailureSaysWhyAndChangesNoFile) {
    host_test::ScratchFolder f;
    std::vector<std::uint8_t> pif(1984, 0x3C), sram(32768), eeprom(512, 0xE5), pak_save(8192, 0x6B);
    for (size_t i = 0; i < sram.size(); ++i) sram[i] = static_cast<std::uint8_t>(i * 5);
    const auto cart = host_test::make_cart(kCommonBootCodeCrc);
    f.write("pif.bin", pif);
    f.write("cart.z64", cart);
    f.write("held_pif.bin", pif);  // the holding instance's own images: no image is shared
    f.write("held_cart.z64", cart);
    f.write("ro.sra", sram);
    f.write("ro.sav", pak_save);
    f.write("held.eep", eeprom);
    ASSERT_EQ(chmod(f.file("ro.sra").c_str(), 0444), 0);
    ASSERT_EQ(chmod(f.file("ro.sav").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(f.file("rodir").c_str(), 0555), 0);
    ASSERT_EQ(mkdir(f.file("adir").c_str(), 0755), 0);
    ASSERT_EQ(chmod(f.path().c_str(), 0755), 0);  // the unprivileged user reads the images

    std::vector<std::string> as_user;  // what runs the program so that file permissions hold
    if (geteuid() == 0) {
        as_user = kUnprivileged;
        std::vector<std::string> probe = as_user;
        probe.push_back(orvex_program());
        if (run(f.path(), probe).exit_code != 0) as_user.clear();  // the usage, when it runs at all
    }
    const bool permissions_hold = geteuid() != 0 || !as_user.empty();

    // A second instance holds held.eep for as long as it runs.
    ChildProcess holder;
    ASSERT_TRUE(holder.start({orvex_program(), "-headless", "-eep4k", "held.eep", "held_pif.bin", "held_cart.z64"}, {},
                             f.path()));
    ASSERT_TRUE(
        wait_until([&] { return holder.output().find("VI/s: ") != std::string::npos || holder.wait(0); }, 60000));
    ASSERT_EQ(holder.exit_code(), -1) << holder.output();

    const std::string pif_line = "Unknown or corrupted PIFROM: pif.bin.\n";
    const std::string no_tpak_rom =
        "No ROM supplied for transfer pak.\nThe game will run but probably won't do anything interest\n";
    struct Case {
        std::vector<std::string> options;
        bool needs_permissions;
        std::string output;  // after the boot ROM's line
    };
    const Case cases[] = {
        {{"-sram", "ro.sra"}, true, "Can't open save file ro.sra: Permission denied.\n"},
        {{"-flash", "rodir/new.fla"}, true, "Can't open save file rodir/new.fla: Permission denied.\n"},
        {{"-controller", "num=1,mempak=rodir/new.mpk"},
         true,
         "Can't open save file rodir/new.mpk: Permission denied.\nCan't open mempak file rodir/new.mpk\n"},
        {{"-controller", "num=2,tpak_save=ro.sav"},
         true,
         no_tpak_rom + "Can't open save file ro.sav: Permission denied.\nCan't open transfer pak save\n"},
        {{"-eep16k", "none/game.eep"}, false, "Can't open save file none/game.eep: No such file or directory.\n"},
        {{"-sram", "adir"}, false, "Can't open save file adir: Is a directory.\n"},
        {{"-eep4k", "held.eep"}, false, "Can't open save file held.eep: File is in use.\n"},
    };
    const auto before = snapshot(f);
    for (const Case& c : cases) {
        if (c.needs_permissions && !permissions_hold) continue;
        std::vector<std::string> command = c.needs_permissions ? as_user : std::vector<std::string>{};
        command.insert(command.end(), {orvex_program(), "-headless"});
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.insert(command.end(), {"pif.bin", "cart.z64"});
        const host_test::RunResult result = run(f.path(), command);
        EXPECT_EQ(result.output, pif_line + c.output) << c.options[1];
        EXPECT_EQ(result.exit_code, 1) << c.options[1];
        EXPECT_TRUE(snapshot(f) == before) << c.options[1] << " changed a file";
    }
    holder.kill();
    EXPECT_EQ(f.read("held.eep"), eeprom);
    if (!permissions_hold)
        GTEST_SKIP() << "root ignores file permissions and no unprivileged user can run the program here: "
                        "the read-only cases were not run";
}
