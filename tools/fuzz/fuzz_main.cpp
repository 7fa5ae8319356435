// orvex-fuzz: the machine against random cartridges. Each run builds one cartridge from its seed
// (tools/fuzz/guest.h), constructs a machine with every kind of save and pak, boots it with the open boot
// ROM and runs it headless for a few fields, checking the machine at every field (tools/fuzz/watch.h).
//
//   orvex-fuzz [--runs N | --minutes M] [--seed S] [--fields F] [--jobs J]
//
// Seeds S, S + 1, ... are run in turn (S is 1 unless given), so a finding is repeated with --seed S
// --runs 1. Every run is a child process of its own (--jobs of them side by side): one that a sanitizer
// report, a signal or a hang ends is a finding like a failed check, and the campaign goes on. The test
// command runs a fixed number of cartridges on the sanitizer build, about two minutes' work; a long run
// gives --minutes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/device.h"
#include "core/run_loop.h"
#include "support/null_host.h"
#include "tools/fuzz/guest.h"
#include "tools/fuzz/watch.h"

namespace {

struct Options {
    std::uint64_t seed = 1;
    std::uint64_t runs = 140;
    double minutes = 0;  // a time budget instead of a count, when given
    std::uint32_t fields = 12;
    std::uint32_t jobs = 1;  // runs side by side
};

// A run that takes more processor time than this hangs: its next field does not come. Processor time, so
// that a loaded machine does not make a slow run a finding.
constexpr unsigned kRunSeconds = 120;
// A run's exit code when it has printed findings of the checks.
constexpr int kChecksFailed = 3;

// The fuzzer's own report, on standard error, where the sanitizers' reports go too. The machine's own
// messages (the stubs of cartridge domain 2 print one line per access) go to the C streams, which point
// at /dev/null.
FILE* report = stderr;

std::vector<std::uint8_t> read_program(const char* name) {
    const std::string path = std::string(ORVEX_PROGRAM_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(report, "orvex-fuzz: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (arg == "--seed") {
            options->seed = std::strtoull(value, nullptr, 0);
        } else if (arg == "--runs") {
            options->runs = std::strtoull(value, nullptr, 0);
        } else if (arg == "--minutes") {
            options->minutes = std::strtod(value, nullptr);
        } else if (arg == "--jobs") {
            options->jobs = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 0));
        } else if (arg == "--fields") {
            options->fields = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 0));
        } else {
            return false;
        }
    }
    return options->fields > 0 && options->jobs > 0;
}

// The clock the RTC commands read: fixed, so that a seed always runs the same way.
std::tm fixed_clock() {
    std::tm t{};
    t.tm_year = 101;
    t.tm_mon = 5;
    t.tm_mday = 23;
    t.tm_hour = 12;
    return t;
}

// The field event, with the watch's check after every field; the run ends at the last field or at the
// first finding.
struct CheckedFields : MachineComponents {
    static inline const MachineWatch* watch = nullptr;
    static inline HostWindow* window = nullptr;
    static inline std::uint32_t fields_left = 0;
    static inline std::uint32_t field = 0;
    static inline std::string findings;

    static void vi_event(Device* d) {
        const bool field_ends = d->vi.field_countdown == 0;
        vi_field_event(&d->vi);
        if (!field_ends) return;
        ++field;
        findings = watch->check();
        if (window->fields > 0 && (window->field.rdram != d->ri.rdram || window->field.rdram_size != kRdramSize))
            findings += "the VI handed over a view other than RDRAM\n";
        if (!findings.empty() || --fields_left == 0) throw RunLoopQuit{};
    }
};

// The images every run shares, read-only: the open boot ROM, a 64DD IPL ROM and a Game Boy ROM.
struct SharedImages {
    std::vector<std::uint8_t> boot_rom = read_program("boot/bootrom.bin");
    std::vector<std::uint8_t> cart_boot = read_program("boot/cartboot.bin");
    std::vector<std::uint8_t> dd_ipl = std::vector<std::uint8_t>(kDdIplSize);
    std::vector<std::uint8_t> gb_rom = std::vector<std::uint8_t>(0x20000);
    MappedFile boot_file{};
    MappedFile gb_file{};
    SharedImages() {
        std::mt19937 r(7);
        for (auto& b : dd_ipl) b = static_cast<std::uint8_t>(r());
        for (auto& b : gb_rom) b = static_cast<std::uint8_t>(r());
        boot_file = {boot_rom.data(), boot_rom.size(), nullptr, -1};
        gb_file = {gb_rom.data(), gb_rom.size(), nullptr, -1};
    }
};

// The saves and pak files of one run, fresh for each: the guest writes them.
struct RunSaves {
    std::vector<std::uint8_t> eeprom = std::vector<std::uint8_t>(2048);
    std::vector<std::uint8_t> sram = std::vector<std::uint8_t>(kSramSize);
    std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(kFlashRamSize, 0xFF);
    std::vector<std::uint8_t> mempak = std::vector<std::uint8_t>(kMemoryPakSize, 0x03);
    std::vector<std::uint8_t> gb_ram = std::vector<std::uint8_t>(0x8000);
    MappedFile sram_file{sram.data(), sram.size(), nullptr, -1};
    MappedFile flash_file{flash.data(), flash.size(), nullptr, -1};
    MappedFile mempak_file{mempak.data(), mempak.size(), nullptr, -1};
    MappedFile gb_ram_file{gb_ram.data(), gb_ram.size(), nullptr, -1};
};

// Runs `cart` for the options' fields; the findings of the checks, empty when there are none.
std::string run_cartridge(std::uint64_t seed, const GuestCartridge& cart, const Options& options,
                          SharedImages& shared) {
    RunSaves saves;
    HostWindow window{};
    MachineConfig config;
    config.pif_rom = &shared.boot_file;
    config.cart_rom = cart.image.data();
    config.cart_size = cart.image.size();
    // The machine's variants follow from the seed as well: with or without the 64DD, a 4 or 16 kbit
    // EEPROM, SRAM or FlashRAM or both.
    if (seed % 2) config.dd_ipl = shared.dd_ipl.data();
    config.eeprom = saves.eeprom.data();
    config.eeprom_size = seed % 4 < 2 ? 512 : 2048;
    if (seed % 3 != 1) config.sram = &saves.sram_file;
    if (seed % 3 != 0) config.flash = &saves.flash_file;
    config.ports[0].pak_type = PakType::MemoryPak;
    config.ports[0].mempak = &saves.mempak_file;
    config.ports[1].pak_type = PakType::RumblePak;
    config.ports[2].pak_type = PakType::TransferPak;
    config.ports[2].tpak_rom = &shared.gb_file;
    config.ports[2].tpak_save = &saves.gb_ram_file;
    tpak_cart_prepare(&config.ports[2].cart, shared.gb_rom.data(), shared.gb_rom.size(), saves.gb_ram.data(),
                      saves.gb_ram.size());
    for (ControllerPort& port : config.ports) port.present = 1;
    config.window = &window;
    config.noaudio = true;

    Device* device = device_allocate();
    if (!device || !device_construct(device, config)) {
        device_release(device);
        return "the machine could not be constructed\n";
    }
    device->si.rtc_clock = fixed_clock;
    std::string findings;
    {
        const MachineWatch watch(device);
        CheckedFields::watch = &watch;
        CheckedFields::window = &window;
        CheckedFields::fields_left = options.fields;
        CheckedFields::field = 0;
        CheckedFields::findings.clear();
        HostFpState host;
        machine_fp_state_save(&host);
        machine_fp_set_emulation_mode();
        machine_run_single_thread_with<CheckedFields>(device);
        machine_fp_state_restore(&host);
        if (!CheckedFields::findings.empty())
            findings = "at field " + std::to_string(CheckedFields::field) + ":\n" + CheckedFields::findings;
    }
    device_release(device);
    return findings;
}

// Starts the cartridge of `seed` in a child process of its own.
pid_t start_run(std::uint64_t seed, const GuestCartridge& cart, const Options& options, SharedImages& shared) {
    std::fflush(report);
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(report, "orvex-fuzz: cannot start a run\n");
        std::exit(2);
    }
    if (child == 0) {
        const rlimit limit{kRunSeconds, kRunSeconds + 10};
        setrlimit(RLIMIT_CPU, &limit);
        const std::string findings = run_cartridge(seed, cart, options, shared);
        if (findings.empty()) _exit(0);
        // One write, so that the lines of runs side by side do not mix.
        const std::string text = "seed " + std::to_string(seed) + ", " + findings;
        [[maybe_unused]] ssize_t written = write(fileno(report), text.data(), text.size());
        _exit(kChecksFailed);
    }
    return child;
}

// What ended the run of `seed`: true when it ran every field and every check held. A run the checks
// failed has printed its findings itself.
bool run_passed(std::uint64_t seed, int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    const unsigned long long s = seed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        std::fprintf(report, "seed %llu: the run did not end within %u s of processor time\n", s, kRunSeconds);
    } else if (WIFSIGNALED(status)) {
        std::fprintf(report, "seed %llu: the run was ended by signal %d\n", s, WTERMSIG(status));
    } else if (WEXITSTATUS(status) != kChecksFailed) {
        std::fprintf(report, "seed %llu: the run ended with exit code %d (a sanitizer's report is above)\n", s,
                     WEXITSTATUS(status));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, &options)) {
        std::printf("%s [--runs N | --minutes M] [--seed S] [--fields F] [--jobs J]\n",
                    argc > 0 ? argv[0] : "orvex-fuzz");
        return 2;
    }
    // Standard output goes to /dev/null, and so does the C stream stderr that the machine writes its
    // messages to; descriptor 2 itself stays, for the sanitizers' reports and the fuzzer's own.
    const int report_fd = dup(STDERR_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    FILE* discarded = std::fopen("/dev/null", "w");
    if (report_fd < 0 || null_fd < 0 || !discarded || !(report = fdopen(report_fd, "w"))) return 2;
    setvbuf(report, nullptr, _IOLBF, 0);
    dup2(null_fd, STDOUT_FILENO);
    stderr = discarded;

    SharedImages shared;
    const auto start = std::chrono::steady_clock::now();
    auto minutes = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60; };
    std::uint64_t runs = 0, findings = 0;
    std::uint64_t actions[static_cast<int>(GuestAction::Count)] = {};
    std::map<pid_t, std::uint64_t> running;  // child -> seed
    std::uint64_t next_seed = options.seed;
    for (;;) {
        const bool more = options.minutes > 0 ? minutes() < options.minutes : next_seed - options.seed < options.runs;
        if (more && running.size() < options.jobs) {
            const GuestCartridge cart = fuzz_guest_cartridge(next_seed, shared.cart_boot);
            for (int k = 0; k < static_cast<int>(GuestAction::Count); ++k) actions[k] += cart.actions[k];
            running[start_run(next_seed, cart, options, shared)] = next_seed;
            ++next_seed;
            continue;
        }
        if (running.empty()) break;
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0) continue;
        const auto it = running.find(ended);
        if (it == running.end()) continue;
        if (!run_passed(it->second, status)) ++findings;
        running.erase(it);
        ++runs;
    }

    std::fprintf(report, "orvex-fuzz: %llu runs of %u fields from seed %llu in %.1f minutes, %llu findings\n",
                 static_cast<unsigned long long>(runs), options.fields, static_cast<unsigned long long>(options.seed),
                 minutes(), static_cast<unsigned long long>(findings));
    std::fprintf(report, "  actions in the cartridges:");
    for (int k = 0; k < static_cast<int>(GuestAction::Count); ++k)
        std::fprintf(report, "%s %llu %s", k ? "," : "", static_cast<unsigned long long>(actions[k]),
                     fuzz_guest_action_name(static_cast<GuestAction>(k)));
    std::fprintf(report, "\n");
    return findings ? 1 : 0;
}
