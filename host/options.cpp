// The option scan. Its quirks are the program's behaviour and are kept: the last argument is never an
// option, an option's argument is taken whatever it begins with, a misspelt option becomes the PIF ROM
// path, and a repeated option overwrites the earlier one.
#include "host/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "%s [Options] <PIF IPL ROM Path> [Cart ROM Path]\n"
    "\n"
    "Options:\n"
    "  -console                   : Creates/shows this system console window.\n"
    "  -debug [addr][:port]       : Starts the debugger on interface:port.\n"
    "                               By default, ORVEX uses localhost:64646.\n"
    "  -multithread               : Run in a threaded (but quasi-accurate) mode.\n"
    "                             : This mode cannot be run with the debugger.\n"
    "  -ddipl <path>              : Path to the 64DD IPL ROM (enables 64DD mode).\n"
    "  -ddrom <path>              : Path to the 64DD disk ROM (requires -ddipl).\n"
    "  -headless                  : Run emulator without user-interface components.\n"
    "  -noaudio                   : Run emulator without audio.\n"
    "  -novideo                   : Run emulator without video.\n"
    "\n"
    "Controller Options:\n"
    "  -controller num=<1-4>      : Controller with no pak.\n"
    " Pak options:\n"
    "   .. num=<1-4>,pak=rumble\n"
    "   .. num=<1-4>,mempak=<path>\n"
    "   .. num=<1-4>,tpak_rom=<path>,tpak_save=<path>\n"
    "\n"
    "Save Options:\n"
    "  -eep4k <path>              : Path to 4 kbit EEPROM save.\n"
    "  -eep16k <path>             : Path to 16 kbit EEPROM save.\n"
    "  -sram <path>               : Path to SRAM save.\n"
    "  -flash <path>              : Path to FlashRAM save.\n"
    "    For mempak see controller options.\n";

constexpr u32 kPakNone = 0;
constexpr u32 kPakMemory = 1;
constexpr u32 kPakRumble = 2;
constexpr u32 kPakTransfer = 3;

enum PathSlot { kMempakPath, kTpakRomPath, kTpakSavePath };

// A message line: the text and a line break, so a text ending in "\n" leaves an empty line behind it.
void print_line(const char* text) { std::printf("%s\n", text); }

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A "num=" field: optional white space, an optional sign and at least one digit; anything after the
// digits is ignored. A value beyond the range of a 32-bit integer still makes this a num field, and
// leaves the number invalid.
bool parse_num_field(std::string_view field, i32* number) {
    constexpr std::string_view kPrefix = "num=";
    if (!field.starts_with(kPrefix)) return false;
    size_t i = kPrefix.size();
    while (i < field.size() && is_space(field[i])) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    if (i >= field.size() || !std::isdigit(static_cast<unsigned char>(field[i]))) return false;
    u64 magnitude = 0;
    bool out_of_range = false;
    for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i) {
        magnitude = magnitude * 10 + static_cast<u64>(field[i] - '0');
        if (magnitude > 0x80000000u) out_of_range = true;
        if (out_of_range) magnitude = 0x80000001u;  // stays out of range without wrapping
    }
    if (out_of_range || (!negative && magnitude > 0x7FFFFFFFu)) {
        *number = -1;
    } else {
        *number = negative ? static_cast<i32>(0u - static_cast<u32>(magnitude)) : static_cast<i32>(magnitude);
    }
    return true;
}

// A "<prefix>=<path>" field: after the prefix, white space is skipped and the path is the rest of the
// field, up to the next comma, spaces included ("mempak=/saves/my pak.mpk"), at most
// `kControllerPathLimit` characters. Nothing after the prefix is no match.
bool parse_path_field(std::string_view field, std::string_view prefix, std::string* path) {
    if (!field.starts_with(prefix)) return false;
    size_t i = prefix.size();
    while (i < field.size() && is_space(field[i])) ++i;
    if (i == field.size()) return false;
    path->assign(field.substr(i, kControllerPathLimit));
    return true;
}

bool description_invalid() {
    print_line("Incorrect option format\n");
    return false;
}

}  // namespace

void host_print_usage(const char* program) { std::printf(kUsage, program); }

bool host_parse_debug_endpoint(const char* endpoint, u16* port) {
    *port = kDebugDefaultPort;
    if (!endpoint) return true;
    const std::string_view text = endpoint;
    const size_t colon = text.rfind(':');
    const std::string_view address = text.substr(0, colon);
    // The protocol has no authentication: the listener faces the local host only.
    if (!address.empty() && address != "localhost" && address != "127.0.0.1") {
        std::printf("The debugger listens only on the local host: %s.\n", endpoint);
        return false;
    }
    if (colon == std::string_view::npos) return true;
    const std::string_view digits = text.substr(colon + 1);
    u32 value = 0;
    bool valid = !digits.empty();
    for (char c : digits) {
        valid = valid && c >= '0' && c <= '9' && value <= 0xFFFF;  // stops before the value could wrap
        if (valid) value = value * 10 + static_cast<u32>(c - '0');
    }
    if (!valid || value > 0xFFFF) {
        std::printf("The debugger's port must be a number from 0 to 65535: %s.\n", endpoint);
        return false;
    }
    *port = static_cast<u16>(value);
    return true;
}

bool host_parse_controller_description(const char* description, StartupOptions* options) {
    std::string paths[3];
    std::string copy;
    try {
        copy = description;
    } catch (const std::bad_alloc&) {
        print_line("Unable to dup a string. You're gonna have trouble running games.");
        std::exit(1);
    }

    i32 number = -1;
    u32 pak_type = kPakNone;
    std::string_view rest = copy;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view field = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (field.empty()) continue;

        if (parse_num_field(field, &number)) {
        } else if (field == "pak=rumble") {
            pak_type = kPakRumble;
        } else if (field == "pak=transfer") {
            pak_type = kPakTransfer;
        } else if (parse_path_field(field, "mempak=", &paths[kMempakPath])) {
            pak_type = kPakMemory;
        } else if (parse_path_field(field, "tpak_rom=", &paths[kTpakRomPath])) {
            pak_type = kPakTransfer;
        } else if (parse_path_field(field, "tpak_save=", &paths[kTpakSavePath])) {
            pak_type = kPakTransfer;
        } else {
            std::printf("Unrecognized controller option: %s\n", std::string(field).c_str());
            return description_invalid();
        }
    }

    if (number < 1 || number > static_cast<i32>(kControllerPorts)) {
        print_line("Controller number invalid or unspecified.");
        return description_invalid();
    }

    // The description replaces the port's earlier one whole.
    const u32 port = static_cast<u32>(number - 1);
    std::string* kept = options->controller_paths[port];
    for (int slot = 0; slot < 3; ++slot) kept[slot] = paths[slot];
    auto path_or_none = [](const std::string& path) { return path.empty() ? nullptr : path.c_str(); };
    ControllerPort& record = options->controllers[port];
    record = ControllerPort{};
    record.pak_type = pak_type;
    record.present = 1;
    record.mempak_path = path_or_none(kept[kMempakPath]);
    record.tpak_rom_path = path_or_none(kept[kTpakRomPath]);
    record.tpak_save_path = path_or_none(kept[kTpakSavePath]);
    return true;
}

namespace {

OptionScan invalid_arguments(const char* program) {
    print_line("Invalid command line argument(s) specified.");
    host_print_usage(program);
    return OptionScan::Invalid;
}

}  // namespace

OptionScan host_parse_options(int argc, char** argv, StartupOptions* options) {
    const char* program = argc > 0 ? argv[0] : "orvex";
    if (argc <= 2) {
        host_print_usage(program);
        return OptionScan::Usage;
    }

    // Options occupy argv[1] to argv[last_option]; the last argument is never an option nor an option's
    // argument.
    const int last_option = argc - 2;
    int i = 1;
    // The option's argument, or null after its missing-argument message.
    auto take_argument = [&](const char* missing_message) -> const char* {
        if (i + 1 > last_option) {
            print_line(missing_message);
            return nullptr;
        }
        i += 2;
        return argv[i - 1];
    };

    while (i <= last_option) {
        const std::string_view arg = argv[i];
        if (arg == "-console") {
            ++i;
        } else if (arg == "-debug") {
            // The endpoint is optional; an argument beginning with "-" is the next option.
            options->debug = true;
            const bool endpoint = i + 1 <= last_option && argv[i + 1][0] != '-';
            options->debug_endpoint = endpoint ? argv[i + 1] : nullptr;
            i += endpoint ? 2 : 1;
        } else if (arg == "-multithread") {
            options->multithread = true;
            ++i;
        } else if (arg == "-ddipl") {
            if (!(options->ddipl_path = take_argument("-ddipl requires a path to the ROM file.\n")))
                return invalid_arguments(program);
        } else if (arg == "-ddrom") {
            if (!(options->ddrom_path = take_argument("-ddrom requires a path to the ROM file.\n")))
                return invalid_arguments(program);
        } else if (arg == "-headless") {
            options->noaudio = options->novideo = true;
            ++i;
        } else if (arg == "-noaudio") {
            options->noaudio = true;
            ++i;
        } else if (arg == "-novideo") {
            options->novideo = true;
            ++i;
        } else if (arg == "-eep4k" || arg == "-eep16k") {
            const bool small = arg == "-eep4k";
            const char* path = take_argument(small ? "-eep4k requires a path to the save file.\n"
                                                   : "-eep16k requires a path to the save file.\n");
            if (!path) return invalid_arguments(program);
            options->eeprom_path = path;
            options->eeprom_size = small ? 512 : 2048;
        } else if (arg == "-sram") {
            if (!(options->sram_path = take_argument("-sram requires a path to the save file.\n")))
                return invalid_arguments(program);
        } else if (arg == "-flash") {
            if (!(options->flash_path = take_argument("-flash requires a path to the save file.\n")))
                return invalid_arguments(program);
        } else if (arg == "-controller") {
            const char* description = take_argument("-controller requires a controller description.\n");
            if (!description || !host_parse_controller_description(description, options))
                return invalid_arguments(program);
        } else {
            break;  // not an option: the PIF ROM path
        }
    }

    options->pif_path = argv[i];
    options->cart_path = i + 1 < argc ? argv[i + 1] : nullptr;

    if (options->debug && options->multithread) {
        print_line("Debugging not supported while using -multithread.");
        return invalid_arguments(program);
    }
    if (!options->ddipl_path && !options->ddrom_path && !options->cart_path) return invalid_arguments(program);
    return OptionScan::Run;
}
