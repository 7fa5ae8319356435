/*
 * Checks the command-line parsers by their results, their printed messages and the options they
 * fill in. The OptionScan tests go through parse, which builds an argv, captures standard output
 * and turns the options into one line of text to compare. The other tests call the debug endpoint
 * and controller description parsers directly, with the same capture around each table row. A
 * refusal is checked by its exact message as well as by its result, and an accepted input must
 * print nothing.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Makes a null path comparable and printable, since a std::string cannot be built from a null
// pointer.
std::string or_none(const char* s) { return s ? s : "(none)"; }

// Puts the paths first in a fixed order and then the flags that are set, so one string comparison
// covers all of these fields and also catches an option that changed a field it should not touch.
std::string describe(const StartupOptions& o) {
    std::string s = "pif=" + or_none(o.pif_path) + " cart=" + or_none(o.cart_path) + " sram=" + or_none(o.sram_path) +
                    " flash=" + or_none(o.flash_path) + " eeprom=" + or_none(o.eeprom_path) + "/" +
                    std::to_string(o.eeprom_size) + " ddipl=" + or_none(o.ddipl_path) +
                    " ddrom=" + or_none(o.ddrom_path);
    if (o.debug) s += " debug";
    // A null endpoint and an empty one differ: -debug without an argument gives " debug", while
    // -debug followed by an empty argument gives " debug=".
    if (o.debug_endpoint) s += std::string("=") + o.debug_endpoint;
    if (o.multithread) s += " multithread";
    if (o.noaudio) s += " noaudio";
    if (o.novideo) s += " novideo";
    return s;
}

struct Parsed {
    OptionScan scan;
    std::string output;
    std::string fields;  // `describe` of the options, taken while the arguments are alive
};

// Parses a command line given without argv[0]. The paths in `options` point into arguments that this
// helper owns, so only the flags and `fields` may be used afterwards.
Parsed parse(const std::vector<std::string>& args, StartupOptions* options) {
    // The first element takes the place of argv[0], and the usage text is later expected to start
    // with it.
    std::vector<std::string> storage{"orvex"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings themselves, so storage must not grow or change after this
    // loop.
    for (auto& a : storage) argv.push_back(a.data());
    // By convention argv ends with a null pointer; the count passed below does not include it.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const OptionScan scan = host_parse_options(static_cast<int>(storage.size()), argv.data(), options);
    // The initialisers in braces run from left to right, and all of them finish before storage is
    // destroyed, so describe still reads live paths. Fetching the output also ends the capture.
    return Parsed{scan, testing::internal::GetCapturedStdout(), describe(*options)};
}

}  // namespace

// Each row must give OptionScan::Run without printing. The rows also fix when -debug takes an
// argument: it takes "host:1234" and even an empty string, but leaves a following "-novideo" to be
// read as an option.
TEST(OptionScan, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string fields;
    };
    // The middle of the describe text when no save or 64DD option is given; rows that use one
    // spell the whole text out.
    const std::string base = " sram=(none) flash=(none) eeprom=(none)/0 ddipl=(none) ddrom=(none)";
    const Case cases[] = {
        {{"pif", "cart"}, "pif=pif cart=cart" + base},
        {{"pif", "cart", "extra"}, "pif=pif cart=cart" + base},  // later arguments are ignored
        // A misspelt option is the PIF ROM path, and the next argument the cartridge.
        {{"-novido", "pif", "cart"}, "pif=-novido cart=pif" + base},
        // An option's argument is taken whatever it begins with.
        {{"-sram", "-x", "pif", "cart"},
         "pif=pif cart=cart sram=-x flash=(none) eeprom=(none)/0 ddipl=(none) ddrom=(none)"},
        {{"-debug", "-novideo", "pif", "cart"}, "pif=pif cart=cart" + base + " debug novideo"},
        {{"-debug", "host:1234", "pif", "cart"}, "pif=pif cart=cart" + base + " debug=host:1234"},
        {{"-debug", "", "pif", "cart"}, "pif=pif cart=cart" + base + " debug="},
        // A repeated -debug overwrites the endpoint too, with none when it consumes none.
        {{"-debug", ":1", "-debug", "-novideo", "pif", "cart"}, "pif=pif cart=cart" + base + " debug novideo"},
        {{"-eep16k", "a", "-eep4k", "b", "pif", "cart"},
         "pif=pif cart=cart sram=(none) flash=(none) eeprom=b/512 ddipl=(none) ddrom=(none)"},
        {{"-eep4k", "a", "-eep16k", "b", "pif", "cart"},
         "pif=pif cart=cart sram=(none) flash=(none) eeprom=b/2048 ddipl=(none) ddrom=(none)"},
        {{"-sram", "a", "-sram", "b", "-flash", "f", "pif", "cart"},
         "pif=pif cart=cart sram=b flash=f eeprom=(none)/0 ddipl=(none) ddrom=(none)"},
        {{"-headless", "-console", "-multithread", "pif", "cart"},
         "pif=pif cart=cart" + base + " multithread noaudio novideo"},
        {{"-noaudio", "pif", "cart"}, "pif=pif cart=cart" + base + " noaudio"},
        // The 64DD without a cartridge; a disk image alone passes as well.
        {{"-ddipl", "ipl", "-ddrom", "disk", "pif"},
         "pif=pif cart=(none) sram=(none) flash=(none) eeprom=(none)/0 ddipl=ipl ddrom=disk"},
        {{"-ddrom", "disk", "pif"},
         "pif=pif cart=(none) sram=(none) flash=(none) eeprom=(none)/0 ddipl=(none) ddrom=disk"},
        // Options that look like options after the PIF ROM path are paths.
        {{"pif", "-novideo"}, "pif=pif cart=-novideo" + base},
    };
    for (const Case& c : cases) {
        StartupOptions options;
        const Parsed parsed = parse(c.args, &options);
        // The output is added to the message because a refused row explains itself there.
        EXPECT_EQ(parsed.scan, OptionScan::Run) << c.args[0] << " " << parsed.output;
        EXPECT_EQ(parsed.output, "");
        EXPECT_EQ(parsed.fields, c.fields) << c.args[0];
    }
}

// The rows show that an option with an argument needs one more argument after it. "-flash pif" is
// refused as lacking its path although "pif" follows, while "-sram pif cart" takes "pif" as the
// save path and then fails without a cause of its own, since a lone "cart" is left with neither a
// cartridge nor a 64DD image.
TEST(OptionScan, RefusedCommandLinesPrintTheirCauseThenTheUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string cause;  // printed before "Invalid command line argument(s) specified."
    };
    const Case cases[] = {
        {{"-novideo", "pif"}, ""},        // no cartridge and no 64DD
        {{"-sram", "pif", "cart"}, ""},   // the PIF ROM path is taken as the SRAM path
        {{"-debug", "pif", "cart"}, ""},  // the PIF ROM path is taken as the endpoint
        {{"-flash", "pif"}, "-flash requires a path to the save file.\n\n"},
        {{"-ddipl", "pif"}, "-ddipl requires a path to the ROM file.\n\n"},
        {{"-ddrom", "pif"}, "-ddrom requires a path to the ROM file.\n\n"},
        {{"-eep4k", "pif"}, "-eep4k requires a path to the save file.\n\n"},
        {{"-eep16k", "pif"}, "-eep16k requires a path to the save file.\n\n"},
        {{"-sram", "pif"}, "-sram requires a path to the save file.\n\n"},
        {{"-controller", "pif"}, "-controller requires a controller description.\n\n"},
        {{"-debug", "-multithread", "pif", "cart"}, "Debugging not supported while using -multithread.\n"},
        {{"-multithread", "-debug", "x", "pif", "cart"}, "Debugging not supported while using -multithread.\n"},
        {{"-controller", "num=5", "pif", "cart"},
         "Controller number invalid or unspecified.\nIncorrect option format\n\n"},
    };
    for (const Case& c : cases) {
        StartupOptions options;
        const Parsed parsed = parse(c.args, &options);
        EXPECT_EQ(parsed.scan, OptionScan::Invalid) << c.args[0];
        const std::string usage_start = "Invalid command line argument(s) specified.\norvex [Options]";
        // Compares only the cause and the start of the usage, cut to their joint length; the
        // remaining usage lines are not checked here.
        EXPECT_EQ(parsed.output.substr(0, c.cause.size() + usage_start.size()), c.cause + usage_start)
            << c.args[0] << " " << c.args[1];
    }
}

TEST(OptionScan, OneArgumentOrNoneIsTheUsageRequest) {
    // The vector type is written out because a bare pair of braces would give the loop no element
    // type to deduce.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"pif"}}) {
        StartupOptions options;
        const Parsed parsed = parse(args, &options);
        EXPECT_EQ(parsed.scan, OptionScan::Usage);
        const std::string first_line = "orvex [Options] <PIF IPL ROM Path> [Cart ROM Path]\n";
        EXPECT_EQ(parsed.output.substr(0, first_line.size()), first_line);
        // Even with one argument given, the request for usage returns before that argument is
        // stored as the PIF ROM path.
        EXPECT_EQ(options.pif_path, nullptr);
    }
}

TEST(DebugEndpoint, TheLocalHostAndADecimalPortOrTheirLine) {
    // Either message is followed by the endpoint as it was given, a full stop and a newline.
    const std::string local = "The debugger listens only on the local host: ";
    const std::string port = "The debugger's port must be a number from 0 to 65535: ";
    // Without a port, 64646 is used. Leading zeros are allowed, so "000080" gives 80, but a sign,
    // a space, a hexadecimal prefix, trailing letters or an empty port after the colon is refused.
    // The host must match exactly: "Localhost" is refused.
    struct Case {
        const char* endpoint;
        u16 port;            // when accepted
        std::string output;  // empty when accepted
    };
    // clang-format off
    const Case cases[] = {
        {nullptr, 64646, ""},
        {"", 64646, ""},
        {"localhost", 64646, ""},
        {"127.0.0.1", 64646, ""},
        {":0", 0, ""},
        {":65535", 65535, ""},
        {"localhost:1234", 1234, ""},
        {"127.0.0.1:000080", 80, ""},
        {"0.0.0.0:0", 0, local + "0.0.0.0:0.\n"},
        {"0.0.0.0", 0, local + "0.0.0.0.\n"},
        {"127.0.0.2:1", 0, local + "127.0.0.2:1.\n"},
        {"Localhost", 0, local + "Localhost.\n"},
        {"example.org:64646", 0, local + "example.org:64646.\n"},
        {"::1", 0, local + "::1.\n"},
        {":", 0, port + ":.\n"},
        {"localhost:", 0, port + "localhost:.\n"},
        {":65536", 0, port + ":65536.\n"},
        {":99999999999999999999", 0, port + ":99999999999999999999.\n"},
        {":-1", 0, port + ":-1.\n"},
        {": 80", 0, port + ": 80.\n"},
        {":80x", 0, port + ":80x.\n"},
        {":0x50", 0, port + ":0x50.\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const char* name = c.endpoint ? c.endpoint : "(none)";
        // No accepted row expects port 1, so a parser that accepts an endpoint without storing its
        // port fails the comparison.
        u16 parsed = 1;
        testing::internal::CaptureStdout();
        const bool accepted = host_parse_debug_endpoint(c.endpoint, &parsed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << name;
        // The expected result follows from the table: a row with a message is a refusal.
        EXPECT_EQ(accepted, c.output.empty()) << name;
        if (accepted) {
            EXPECT_EQ(parsed, c.port) << name;
        }
    }
}

TEST(ControllerDescription, FieldsSelectTheNumberPakAndPaths) {
    // In pak_type, 0 is no pak, 1 a mempak, 2 a rumble pak and 3 a transfer pak. A mempak or tpak
    // path sets the type just as the pak field does, and a later field changes the type but keeps
    // a path already read. A null path means that none is expected.
    struct Case {
        std::string description;
        u32 port;  // 1-4
        u32 pak_type;
        const char* mempak;
        const char* tpak_rom;
        const char* tpak_save;
    };
    // Longer than the 4095 characters that are kept, so the cut is exercised.
    const std::string long_path(5000, 'p');
    const Case cases[] = {
        {"num=1", 1, 0, nullptr, nullptr, nullptr},
        {"num=2,,pak=rumble", 2, 2, nullptr, nullptr, nullptr},  // the empty field is skipped
        {",num=4,pak=transfer,", 4, 3, nullptr, nullptr, nullptr},
        {"num=3abc,mempak=a.mpk", 3, 1, "a.mpk", nullptr, nullptr},               // letters after the digits
        {"num= +2,mempak=  spaced path", 2, 1, "spaced path", nullptr, nullptr},  // leading white space skipped
        {"tpak_rom=my rom.bin ,num=2,tpak_save=a\tb", 2, 3, nullptr, "my rom.bin ", "a\tb"},  // to the comma
        {"num=1,mempak=m,pak=rumble", 1, 2, "m", nullptr, nullptr},  // the last pak field sets the type
        {"num=1,pak=rumble,mempak=m", 1, 1, "m", nullptr, nullptr},
        {"num=2,tpak_save=s.sav", 2, 3, nullptr, nullptr, "s.sav"},
        {"tpak_rom=r.rom,tpak_save=s.sav,num=9,num=4", 4, 3, nullptr, "r.rom", "s.sav"},  // the last num wins
        {"num=99999999999,num=1", 1, 0, nullptr, nullptr, nullptr},      // out of range, then overwritten
        {"num=1,mempak=" + long_path, 1, 1, nullptr, nullptr, nullptr},  // kept to 4095 characters
    };
    for (const Case& c : cases) {
        StartupOptions options;
        testing::internal::CaptureStdout();
        const bool ok = host_parse_controller_description(c.description.c_str(), &options);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Stops the test at the first refused description, as the port checks below would then
        // have nothing to compare.
        ASSERT_TRUE(ok) << c.description;
        for (u32 i = 0; i < kControllerPorts; ++i) {
            const ControllerPort& port = options.controllers[i];
            // Ports are numbered from 1 in descriptions and from 0 in the array, so "num=2" fills
            // controllers[1]. The other three must stay absent.
            if (i + 1 != c.port) {
                EXPECT_EQ(port.present, 0) << c.description;
                continue;
            }
            EXPECT_EQ(port.present, 1) << c.description;
            EXPECT_EQ(port.pak_type, c.pak_type) << c.description;
            EXPECT_EQ(or_none(port.tpak_rom_path), or_none(c.tpak_rom)) << c.description;
            EXPECT_EQ(or_none(port.tpak_save_path), or_none(c.tpak_save)) << c.description;
            // Only the long row passes 4000 characters. Its path is compared with the first 4095
            // characters here, not with the table.
            if (c.description.size() > 4000) {
                EXPECT_EQ(std::string(port.mempak_path), std::string(4095, 'p'));
            } else {
                EXPECT_EQ(or_none(port.mempak_path), or_none(c.mempak)) << c.description;
            }
            // Parsing records the path alone; the mempak pointer is still null afterwards.
            EXPECT_EQ(port.mempak, nullptr);
        }
    }
}

TEST(ControllerDescription, MalformedDescriptionsAreRefusedWithTheirMessages) {
    struct Case {
        const char* description;
        const char* output;
    };
    const char* kBadNumber = "Controller number invalid or unspecified.\nIncorrect option format\n\n";
    // Two rows guard against narrowing the number before its range check: 4294967297 - 4294967296
    // and -4294967295 + 4294967296 are both 1, a valid port. A path that is empty or only white
    // space is refused, and the "%s%n" row must be printed as plain text, not used as a format.
    const Case cases[] = {
        {"num=5", kBadNumber},
        {"num=0", kBadNumber},
        {"num=-1", kBadNumber},
        {"pak=rumble", kBadNumber},      // no num field
        {"num=4294967297", kBadNumber},  // would wrap to 1 in 32 bits
        {"num=-4294967295", kBadNumber},
        {"num=1,mempak=", "Unrecognized controller option: mempak=\nIncorrect option format\n\n"},
        {"num=1,tpak_rom= ", "Unrecognized controller option: tpak_rom= \nIncorrect option format\n\n"},
        {"num=x", "Unrecognized controller option: num=x\nIncorrect option format\n\n"},
        {"num=1,pak=Rumble", "Unrecognized controller option: pak=Rumble\nIncorrect option format\n\n"},
        {"num=1,%s%n", "Unrecognized controller option: %s%n\nIncorrect option format\n\n"},
    };
    for (const Case& c : cases) {
        StartupOptions options;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(host_parse_controller_description(c.description, &options)) << c.description;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.description;
        // No port may be marked present after a refusal, even where "num=1" was read before the
        // bad field.
        for (const ControllerPort& port : options.controllers) EXPECT_EQ(port.present, 0);
    }
}

TEST(ControllerDescription, ALaterDescriptionOfAPortReplacesItWhole) {
    StartupOptions options;
    ASSERT_TRUE(host_parse_controller_description("num=2,tpak_rom=r.rom,tpak_save=s.sav", &options));
    ASSERT_TRUE(host_parse_controller_description("num=3,mempak=other", &options));
    // Port 2 was a transfer pak with two paths. Were the new description merged into the old one,
    // those paths would survive beside the rumble type.
    ASSERT_TRUE(host_parse_controller_description("num=2,pak=rumble", &options));
    EXPECT_EQ(options.controllers[1].pak_type, 2u);
    EXPECT_EQ(options.controllers[1].tpak_rom_path, nullptr);
    EXPECT_EQ(options.controllers[1].tpak_save_path, nullptr);
    // Port 3, described in between, keeps its own settings.
    EXPECT_STREQ(options.controllers[2].mempak_path, "other");
}
