// The whole emulated console in one record.
//
// `Device` is allocated once as a zero-filled block and never resized, copied or rebuilt. Every component
// record begins with a pointer back to the `Device` (`RdpDevice` after its eight registers), so any
// component reaches any other through the `Bus`, the first part of the record. Construction fills the
// parts in a fixed order, written down in `device_construct`.
#pragma once

#include "core/bus.h"
#include "core/mapped_file.h"
#include "core/ri.h"
#include "core/types.h"
#include "periph/ai/ai.h"
#include "periph/dd/dd.h"
#include "periph/pi/pi.h"
#include "periph/si/si.h"
#include "periph/vi/vi.h"
#include "rdp/rdp.h"
#include "rsp/rsp.h"
#include "vr4300/vr4300.h"

class PlatformMutex;
class PlatformSemaphore;

// Marks that a run loop is active; leaving it goes through the `RunLoopQuit` exception (core/run_loop.h),
// so C++ destructors on the way out still run.
struct RunLoopExit {
    u32 entered;
};

// The RCP cycles a loop does as plain counting (core/run_loop.h): `quiet` of them are still to come, and
// `granted` were granted when the run began. Both are 0 outside such a run. The run counts the AI and
// PI countdowns, and the VI's too when `with_vi` is set (not on the VR4300 thread of two-thread mode,
// where the RCP thread counts the VI).
struct RcpQuietRun {
    u64 quiet;
    u64 granted;
    u8 with_vi;
};

// The meeting point of two-thread mode (core/two_thread.h). `waiting` and `leaving` are read and written
// only while `mutex` is held.
struct RendezvousPoint {
    u8 waiting;       // 1 while the thread that arrived first waits on `semaphore`
    u8 leaving;       // the RCP thread has left its loop; the VR4300 thread ends at its meeting
    u8 setup_failed;  // the mode's mutex, semaphore or thread could not be made: the run failed
    PlatformMutex* mutex;
    PlatformSemaphore* semaphore;
};

struct Device {
    Bus bus;
    RegionTree regions;
    RunLoopExit run_loop_exit;
    RcpQuietRun rcp_quiet;
    Vr4300Device vr4300;
    AiDevice ai;
    DdDevice dd;
    PiDevice pi;
    RiDevice ri;
    SiDevice si;
    ViDevice vi;
    RdpDevice rdp;
    RspDevice rsp;
    i32 debugger_socket;
    u8 multithread;
    RendezvousPoint rendezvous;
};

struct HostWindow;

// What start-up hands to construction.
struct MachineConfig {
    const MappedFile* pif_rom = nullptr;
    const u8* cart_rom = nullptr;
    u64 cart_size = 0;
    const u8* dd_ipl = nullptr;
    u64 dd_ipl_size = 0;
    const u8* dd_disk = nullptr;
    u64 dd_disk_size = 0;
    u8* eeprom = nullptr;
    u32 eeprom_size = 0;
    MappedFile* sram = nullptr;
    MappedFile* flash = nullptr;
    ControllerPort ports[4] = {};
    HostWindow* window = nullptr;  // none without video
    bool noaudio = false;
    bool novideo = false;
    bool multithread = false;
};

// core/device.cpp
Device* device_allocate();  // zero-filled; prints its failure message and returns null on failure
void device_release(Device* device);
// Constructs an allocated machine in the fixed order. On failure prints the cause (where it has one)
// and "Failed to create a device." and returns false; the caller releases the block.
bool device_construct(Device* device, const MachineConfig& config);
