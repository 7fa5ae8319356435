#include "host/startup.h"

#include <cstdio>
#include <new>

#include "core/device.h"
#include "core/emulation_thread.h"
#include "core/thread.h"
#include "host/files.h"
#include "host/identify.h"
#include "host/platform/socket.h"
#include "host/video.h"

namespace {

// The images that start-up maps. The ROMs are unmapped at the end; the saves stay mapped until the
// process ends, and the machine keeps pointers to their records.
struct StartupImages {
    MappedFile dd_ipl;
    MappedFile dd_disk;
    MappedFile pif_rom;
    MappedFile cart;
    ControllerPakFiles paks[kControllerPorts];
    MappedFile eeprom;
    MappedFile sram;
    MappedFile flash;

    void unmap_roms() {
        host_unmap_file(&dd_ipl);
        host_unmap_file(&dd_disk);
        host_unmap_file(&cart);
        host_unmap_file(&pif_rom);
    }
};

// EEPROM, SRAM and FlashRAM, each when named. A failure prints the one line that says why.
bool open_saves(const StartupOptions& options, StartupImages* images) {
    if (options.eeprom_path && !host_open_save(options.eeprom_path, options.eeprom_size, &images->eeprom)) return false;
    if (options.sram_path && !host_open_save(options.sram_path, kSramSize, &images->sram)) return false;
    if (options.flash_path) {
        bool created = false;
        if (!host_open_save(options.flash_path, kFlashRamSize, &images->flash, &created)) return false;
        if (created) std::memset(images->flash.data, 0xFF, kFlashRamSize);  // erased flash
    }
    return true;
}

// Listens on the loopback interface, says where, and hands the one connection it accepts to the
// machine. False, after the line that says so, when there is no connection to hand over.
bool wait_for_debugger(Device* device, u16 port) {
    u16 bound = port;
    const int listener = platform_listen_loopback(port, &bound);
    if (listener >= 0) {
        std::printf("Waiting for a debugger on 127.0.0.1:%u.\n", bound);
        device->debugger_socket = platform_accept_one(listener);
        if (device->debugger_socket >= 0) return true;
    }
    std::printf("Failed to listen for a debugger on 127.0.0.1:%u.\n", listener >= 0 ? bound : port);
    device->debugger_socket = 0;
    return false;
}

}  // namespace

bool host_open_controller_paks(ControllerPort* port, ControllerPakFiles* files) {
    switch (port->pak_type) {
        case PakType::MemoryPak:
            if (!port->mempak_path) return true;
            if (!host_open_mempak(port->mempak_path, &files->mempak)) return false;
            port->mempak = &files->mempak;
            return true;
        case PakType::TransferPak:
            if (!host_open_tpak_rom(port->tpak_rom_path, &files->tpak_rom)) return false;
            if (!host_open_tpak_save(port->tpak_save_path, &files->tpak_save)) return false;
            if (port->tpak_rom_path) port->tpak_rom = &files->tpak_rom;
            if (port->tpak_save_path) port->tpak_save = &files->tpak_save;
            // The cart's RAM is the save itself, so every byte the game writes reaches the file; without
            // a save it is a zeroed block that reaches none.
            if (!port->tpak_save) {
                files->tpak_ram.reset(new (std::nothrow) u8[kTpakUnsavedRamSize]());
                if (!files->tpak_ram) {
                    std::printf("Failed to allocate enough memory for a transfer pak.\n");
                    return false;
                }
            }
            tpak_cart_prepare(&port->cart, files->tpak_rom.data, files->tpak_rom.size,
                              port->tpak_save ? files->tpak_save.data : files->tpak_ram.get(),
                              port->tpak_save ? files->tpak_save.size : kTpakUnsavedRamSize);
            return true;
        default: return true;  // rumble pak or none: no file
    }
}

int host_start_and_run(const StartupOptions& options) {
    u16 debug_port = 0;
    if (options.debug && !host_parse_debug_endpoint(options.debug_endpoint, &debug_port)) return 1;

    StartupImages images{};

    if (options.ddipl_path) {
        if (!host_open_rom(options.ddipl_path, &images.dd_ipl, kDdIplViewMinimum)) {
            std::printf("Failed to load DD IPL ROM: %s.\n", options.ddipl_path);
            return 1;
        }
        host_identify_dd_ipl(images.dd_ipl.data, images.dd_ipl.size);
    }
    if (options.ddrom_path && !host_open_rom(options.ddrom_path, &images.dd_disk, 0)) {
        std::printf("Failed to load DD ROM: %s.\n", options.ddrom_path);
        images.unmap_roms();
        return 1;
    }
    if (!host_open_rom(options.pif_path, &images.pif_rom, kPifRomViewMinimum)) {
        std::printf("Failed to load PIF ROM: %s.\n", options.pif_path);
        images.unmap_roms();
        return 1;
    }
    host_identify_pif_rom(images.pif_rom.data, images.pif_rom.size, options.pif_path);
    if (options.cart_path) {
        if (!host_open_rom(options.cart_path, &images.cart, kCartViewMinimum)) {
            std::printf("Failed to load cart: %s.\n", options.cart_path);
            images.unmap_roms();
            return 1;
        }
        host_print_cart_detection(images.cart.data, images.cart.size);
    }

    // From here a failure leaves what was mapped to the end of the process.
    MachineConfig config;
    for (u32 i = 0; i < kControllerPorts; ++i) {
        config.ports[i] = options.controllers[i];
        if (!host_open_controller_paks(&config.ports[i], &images.paks[i])) return 1;
    }
    if (!open_saves(options, &images)) return 1;

    Device* device = device_allocate();
    if (!device) {
        images.unmap_roms();
        return 1;
    }

    config.pif_rom = &images.pif_rom;
    config.cart_rom = images.cart.data;
    config.cart_size = images.cart.size;
    config.dd_ipl = images.dd_ipl.data;
    config.dd_ipl_size = images.dd_ipl.size;
    config.dd_disk = images.dd_disk.data;
    config.dd_disk_size = images.dd_disk.size;
    config.eeprom = images.eeprom.data;
    config.eeprom_size = static_cast<u32>(images.eeprom.size);
    config.sram = options.sram_path ? &images.sram : nullptr;
    config.flash = options.flash_path ? &images.flash : nullptr;
    config.noaudio = options.noaudio;
    config.novideo = options.novideo;
    config.multithread = options.multithread;

    // The debugger connects once the machine is built and before it runs its first cycle. A window is
    // not served while the listener waits.
    if (!device_construct(device, config) || (options.debug && !wait_for_debugger(device, debug_port))) {
        device_release(device);
        images.unmap_roms();
        return 1;
    }

    PlatformThread* thread = platform_thread_start(machine_thread_main, device);
    if (!thread) {
        std::printf("Failed to create the main emulation thread.\n");
        device_release(device);
        images.unmap_roms();
        return 1;
    }

    // Without video there is no window and nothing asks the emulation to stop: the run lasts until the
    // process is ended from outside. A lost display ends the run as a close does, and the program then
    // says so and fails. A failure to set up two-thread mode ends the emulation thread at once, after its
    // line; the window stays until it is closed, and the run then ends as a failure.
    WindowLoopEnd end = WindowLoopEnd::Closed;
    if (!options.novideo) {
        end = host_message_loop(device);
        // The exchange may still be waiting for a request that will never come: ending the connection
        // lets it return, so the loop starts and leaves at its first field.
        if (device->debugger_socket > 0) platform_socket_shutdown(device->debugger_socket);
    }
    machine_join_thread(&thread);
    const bool run_failed = device->rendezvous.setup_failed != 0;

    device_release(device);
    images.unmap_roms();
    if (end == WindowLoopEnd::DisplayLost) {
        std::printf("The display connection was lost.\n");
        return 1;
    }
    return run_failed ? 1 : 0;
}
