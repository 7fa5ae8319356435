// The program itself on a private X server: the window, its title, the demo cartridge's picture, the
// keyboard, both ways of closing, the tone through OpenAL's wave-file writer and the start-up failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "host/host_fixtures.h"
#include "support/debug_client.h"
#include "support/files.h"
#include "support/frame_reader.h"
#include "support/machine.h"
#include "window_xvfb.h"

namespace {

// The window, the OpenGL context and the OpenAL objects are left to the end of the process by design.
const std::string kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// The size is compared first, because the subtraction would wrap round for a string shorter than
// its tail.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Takes 0xRRGGBB and wants all three channels above 0xC0. Red is not masked, so the bits above it
// must be zero.
bool bright(u32 rgb) { return (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) > 0xC0 && (rgb & 0xFF) > 0xC0; }

// Gives a test its own X server, ROM copies and program run. A test calls start, or launch
// followed by wait_for_window when it has something to do in between; window.id is usable only
// after the wait has succeeded.
class WindowProgram : public ::testing::Test {
protected:
    // A skip here also keeps the test body from running, so the tests need not check for the
    // program or the server themselves.
    void SetUp() override {
        if (access(orvex_program().c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << orvex_program();
        std::string why;
        if (!server.start(&why)) GTEST_SKIP() << why;
    }

    // Starts the program and waits for its window; the first title seen is returned in `first_title`.
    void start(const std::vector<std::string>& options, std::vector<std::string> environment = {},
               const std::string& cartridge = "") {
        launch(options, environment, cartridge);
        wait_for_window();
    }
    void launch(const std::vector<std::string>& options, std::vector<std::string> environment = {},
                const std::string& cartridge = "") {
        // The boot ROM and then the cartridge come last, after the options. An empty cartridge
        // name stands for the demo.
        std::vector<std::string> args = {orvex_program()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(roms.boot_rom);
        args.push_back(cartridge.empty() ? roms.demo : cartridge);
        environment.push_back("DISPLAY=" + server.display());
        environment.push_back(kNoLeakCheck);
        ASSERT_TRUE(run.start(args, environment));
    }
    void wait_for_window() {
        ASSERT_TRUE(wait_until(
            [&] {
                // The window can be found before it is viewable, so its details are taken again at
                // each poll. The first title is kept from the earliest sighting, because the rate
                // replaces it later.
                const std::vector<XWindowInfo> found = x_find_windows(server.display(), "ORVEX");
                if (found.empty()) return false;
                if (first_title.empty()) first_title = found[0].title;
                window = found[0];
                return window.viewable;
            },
            10000))
            << "no window; output: " << run.output() << run.errors();
    }
    std::string title() {
        const std::vector<XWindowInfo> found = x_find_windows(server.display(), "ORVEX");
        // A window that has gone gives an empty title, so callers can go on polling without a
        // separate check.
        return found.empty() ? std::string() : found[0].title;
    }
    std::vector<u32> screenshot() {
        u32 w = 0, h = 0;
        std::vector<u32> shot = x_capture_window(server.display(), window.id, &w, &h);
        // Another size counts as a failed capture. That lets callers index the result as 474 lines
        // of 640 pixels once they know it is not empty.
        return w == 640 && h == 474 ? shot : std::vector<u32>();
    }
    // The demo's controller bar: 32 cells of 20 window pixels in its top 16 lines, most significant bit
    // first. ~0 when the window cannot be read.
    u32 bar_word() {
        const std::vector<u32> shot = screenshot();
        if (shot.empty()) return ~0u;
        u32 word = 0;
        for (u32 cell = 0; cell < 32; ++cell) word = (word << 1) | (bright(shot[8 * 640 + cell * 20 + 10]) ? 1 : 0);
        return word;
    }
    bool xdotool(const std::string& command) { return run_command(server.display(), "xdotool " + command) == 0; }
    // The demo with `options`: its title shows the rate, its picture moves and follows the keys, and the
    // close request ends the program with code 0 within 2 s.
    void demo_runs_and_closes_on_request(const std::vector<std::string>& options);

    // Also runs when an ASSERT has ended the test early, so a test lists its files here instead of
    // removing them at its end.
    void TearDown() override {
        for (const std::string& file : files_to_remove) std::remove(file.c_str());
    }

    // Members are destroyed in reverse order, so the program's run goes before the server it draws
    // on and the ROM copies it was given.
    host_test::DemoRomCopies roms;
    std::vector<std::string> files_to_remove;
    XvfbServer server;
    ChildProcess run;
    XWindowInfo window{};
    std::string first_title;
};

}  // namespace

void WindowProgram::demo_runs_and_closes_on_request(const std::vector<std::string>& options) {
    start(options);
    // The plain name stands until the first sixty fields have been counted.
    EXPECT_EQ(first_title, "ORVEX");
    EXPECT_EQ(window.width, 640u);
    EXPECT_EQ(window.height, 474u);
    EXPECT_TRUE(wait_until([&] { return title_shows_rate(title()); }, 15000)) << title();

    // The demo's picture: the bar with nothing pressed, and a picture that moves.
    EXPECT_TRUE(wait_until([&] { return bar_word() == 0; }, 3000));
    // Taken once the bar reads zero, so the comparison starts from a picture that is already on
    // the screen.
    const std::vector<u32> before = screenshot();
    EXPECT_TRUE(wait_until(
        [&] {
            const std::vector<u32> now = screenshot();
            return !now.empty() && now != before;
        },
        3000))
        << "the picture moves";

    // xdotool sends its keys to whatever has the focus, and the new window need not have it on a
    // server without a window manager.
    ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(window.id)));
    ASSERT_TRUE(xdotool("keydown x"));
    // The x key sets the top bit, which is the first cell of the bar. It stays held through the
    // next two steps, so that bit must remain set.
    EXPECT_TRUE(wait_until([&] { return bar_word() == 0x80000000u; }, 3000)) << std::hex << bar_word();
    ASSERT_TRUE(xdotool("keydown Up"));
    // The stick's vertical value is the low byte: 114 is 0x72, which lights cells 25, 26, 27 and
    // 30.
    EXPECT_TRUE(wait_until([&] { return bar_word() == 0x80000072u; }, 3000)) << std::hex << bar_word();  // +114
    // Up is let go and pressed again with shift held. The deflection drops to a third, 114 / 3 =
    // 38, or 0x26.
    ASSERT_TRUE(xdotool("keyup Up keydown shift keydown Up"));
    EXPECT_TRUE(wait_until([&] { return bar_word() == 0x80000026u; }, 3000)) << std::hex << bar_word();  // +38
    // Releasing all the keys must bring the word back to zero, which shows that no button or
    // deflection sticks.
    ASSERT_TRUE(xdotool("keyup Up keyup x keyup shift"));
    EXPECT_TRUE(wait_until([&] { return bar_word() == 0; }, 3000)) << std::hex << bar_word();

    ASSERT_TRUE(x_send_delete_window(server.display(), window.id));
    ASSERT_TRUE(run.wait(2000)) << "the close request ends the program within 2 s";
    EXPECT_EQ(run.exit_code(), 0) << run.output() << run.errors();
}

TEST_F(WindowProgram, ShowsTheDemoTitlesTheRateFollowsTheKeysAndClosesOnRequest) {
    demo_runs_and_closes_on_request({"-noaudio"});
}

// The same in two-thread mode: the keys reach the processor's thread, the fields come from the RCP
// thread, and the close request ends both.
TEST_F(WindowProgram, InTwoThreadModeTheDemoRunsFollowsTheKeysAndClosesOnRequest) {
    demo_runs_and_closes_on_request({"-noaudio", "-multithread"});
}

TEST_F(WindowProgram, ClosingTheWindowWhileTheDebuggerSendsNothingEndsTheProgram) {
    // launch is used instead of start because the debugger has to connect before the test waits
    // for the window. Port 0 lets the system choose a free port, which the program then prints.
    launch({"-noaudio", "-debug", ":0"});
    u16 port = 0;
    // waiting_port gives 0 until the line with the port has been printed, so the assignment
    // doubles as the condition.
    ASSERT_TRUE(wait_until([&] { return (port = waiting_port(run.output())) != 0; }, 15000))
        << run.output() << run.errors();
    // A debugger that connects and never sends its request: the exchange waits for it.
    SocketFd debugger = loopback_connect(port);
    ASSERT_TRUE(debugger.valid());
    wait_for_window();

    ASSERT_TRUE(x_send_delete_window(server.display(), window.id));
    ASSERT_TRUE(run.wait(2000)) << "the close request ends the program within 2 s";
    EXPECT_EQ(run.exit_code(), 0) << run.output() << run.errors();
    // The program has ended by now, so its side of the connection is closed and the read comes to
    // an end.
    EXPECT_TRUE(receive_to_end(debugger.get()).empty()) << "no request, no reply";
}

TEST_F(WindowProgram, DestroyingTheWindowFromOutsideEndsTheProgram) {
    start({"-noaudio"});
    EXPECT_TRUE(wait_until([&] { return title_shows_rate(title()); }, 15000)) << title();
    // This destroys the window outright, without the close request that the other tests send, and
    // the exit code must still be 0.
    ASSERT_TRUE(xdotool("windowclose " + std::to_string(window.id)));
    ASSERT_TRUE(run.wait(2000)) << "the destroyed window ends the program within 2 s";
    EXPECT_EQ(run.exit_code(), 0) << run.output() << run.errors();
}

TEST_F(WindowProgram, ALostDisplayEndsTheRunAsACloseDoesAndSaysSo) {
    const std::string save = temp_path("lost-display.sra");
    files_to_remove.push_back(save);
    std::vector<std::uint8_t> sram(32768);
    // A pattern that varies from byte to byte, so that a save cleared or rewritten during the
    // shutdown differs from it.
    for (size_t i = 0; i < sram.size(); ++i) sram[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::ofstream(save, std::ios::binary).write(reinterpret_cast<const char*>(sram.data()), sram.size());
    start({"-noaudio", "-sram", save});
    EXPECT_TRUE(wait_until([&] { return title_shows_rate(title()); }, 15000)) << title();

    server.kill_now();
    ASSERT_TRUE(run.wait(2000)) << "the lost display ends the program within 2 s";
    // A close that was asked for ends with 0; losing the display stops the program just as
    // promptly but counts as a failure.
    EXPECT_EQ(run.exit_code(), 1) << run.output() << run.errors();
    const std::string line = "The display connection was lost.\n";
    EXPECT_TRUE(ends_with(run.output(), line)) << run.output();
    EXPECT_EQ(run.errors().find("X connection"), std::string::npos) << run.errors();  // not Xlib's own end
    // Read after the program has ended, so it covers whatever the shutdown wrote.
    EXPECT_EQ(read_file(save), sram);
}

TEST_F(WindowProgram, TheDemoToneIsWrittenByTheWaveFileDevice) {
    const std::string stem = temp_path("tone");
    const std::string conf = stem + ".conf", wav = stem + ".wav";
    FILE* f = std::fopen(conf.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The device writes at its own rate: the demo's AI rate, 48681812 / (1521 + 1).
    std::fprintf(f, "[general]\ndrivers = wave\nfrequency = 31985\nchannels = stereo\n[wave]\nfile = %s\n",
                 wav.c_str());
    // Closing the file flushes the settings to disk, which must happen before the program starts
    // and reads them.
    std::fclose(f);

    // This run leaves out -noaudio, so sound is opened. ALSOFT_DRIVERS is given as a bare name so
    // that a value inherited from the caller does not override the driver chosen in the file.
    start({}, {"ALSOFT_CONF=" + conf, "ALSOFT_DRIVERS"});
    EXPECT_TRUE(wait_until([&] { return title_shows_rate(title()); }, 15000)) << title();
    // Leaves time for sound to build up: half a second of stereo at 31985 Hz is about 32000
    // samples, far more than the 1000 loud ones wanted below.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(x_send_delete_window(server.display(), window.id));
    ASSERT_TRUE(run.wait(2000));
    EXPECT_EQ(run.exit_code(), 0) << run.output() << run.errors();

    // The file is read after the program has exited, when the device has finished writing it.
    const std::string bytes = read_text_file(wav);
    std::remove(conf.c_str());
    std::remove(wav.c_str());
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos) << "no wave file";
    ASSERT_GT(bytes.size(), data + 8);
    size_t loud = 0;
    // Skips the four letters of the chunk's name and its four-byte length, then reads
    // little-endian 16-bit samples. The bytes 0x18 0xFC make 0xFC18, which is -1000 and just
    // misses being loud.
    for (size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
        const auto sample =
            static_cast<i16>(static_cast<u16>(static_cast<u8>(bytes[i]) | (static_cast<u8>(bytes[i + 1]) << 8)));
        if (sample > 1000 || sample < -1000) ++loud;
    }
    EXPECT_GT(loud, 1000u) << "the tone is not silent";
}

TEST_F(WindowProgram, AConformanceCartridgeShowsItsPassTable) {
    if (testroms_folder().empty()) GTEST_SKIP() << "ORVEX_TESTROMS names no folder of conformance cartridges";
    const std::string name = testroms_folder() + "/CPUADDU";
    const Frame expected = frame_read_ppm(name + ".expected.ppm");
    ASSERT_EQ(expected.width, 640u) << name;
    // The expected picture may have more lines than the window; the comparison stops after 474.
    ASSERT_GE(expected.height, 474u);
    const std::string cartridge = private_copy(name + ".z64");
    files_to_remove.push_back(cartridge);
    start({"-noaudio"}, {}, cartridge);

    // The 640 x 474 frame fills the client area line for line; it must match the published screen.
    auto differing = [&] {
        const std::vector<u32> shot = screenshot();
        // A failed capture gives the largest count, so it can never pass for a match.
        if (shot.empty()) return ~0u;
        u32 n = 0;
        for (u32 y = 0; y < 474; ++y)
            for (u32 x = 0; x < 640; ++x) {
                const u8* e = &expected.rgb[(size_t{y} * 640 + x) * 3];
                const u32 p = shot[y * 640 + x];
                // The channels are subtracted as signed numbers, because either side may be the
                // brighter. A difference of 40 is still accepted and 41 counts the pixel, once
                // however many channels are off.
                const int d[3] = {int(p >> 16) - e[0], int((p >> 8) & 0xFF) - e[1], int(p & 0xFF) - e[2]};
                if (std::abs(d[0]) > 40 || std::abs(d[1]) > 40 || std::abs(d[2]) > 40) ++n;
            }
        return n;
    };
    // The cartridge needs time to draw its table, so early mismatches are expected and the count
    // is taken again until it reaches zero.
    EXPECT_TRUE(wait_until([&] { return differing() == 0; }, 15000)) << differing() << " pixels differ";
    ASSERT_TRUE(x_send_delete_window(server.display(), window.id));
    ASSERT_TRUE(run.wait(2000));
    EXPECT_EQ(run.exit_code(), 0);
}

// Stands outside the fixture because neither case needs an X server.
TEST(WindowProgramStartUp, FailuresOfSoundAndDisplayEndStartUp) {
    if (access(orvex_program().c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << orvex_program();
    const host_test::DemoRomCopies roms;
    const struct {
        const char* what;
        // A bare name such as DISPLAY takes the variable away from the program. The first case has
        // no display either, so its expected text also fixes the order: sound is opened before the
        // window.
        std::vector<std::string> options, environment;
        std::string tail;
        // clang-format off
    } cases[] = {
        {"no OpenAL device", {}, {"ALSOFT_DRIVERS=bogus", "DISPLAY"},
         "Failed to open the OpenAL device.\nFailed to create a device.\n"},
        {"no display", {"-noaudio"}, {"DISPLAY"}, "Can't open a window: DISPLAY is not set.\nFailed to create a device.\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {orvex_program()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(roms.boot_rom);
        args.push_back(roms.demo);
        std::vector<std::string> environment = c.environment;
        environment.push_back(kNoLeakCheck);
        ChildProcess run;
        ASSERT_TRUE(run.start(args, environment));
        ASSERT_TRUE(run.wait(10000));
        EXPECT_EQ(run.exit_code(), 1);
        // Just the end is compared, since start-up may print other lines before it fails.
        EXPECT_TRUE(ends_with(run.output(), c.tail)) << run.output();
    }
}
