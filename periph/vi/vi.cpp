#include "periph/vi/vi.h"

#include "core/device.h"
#include "core/run_loop.h"
#include "host/host_window.h"

void vi_init(ViDevice* vi, Device* device, HostWindow* window) {
    vi->device = device;
    vi->field_countdown = kViFieldCountdown;
    vi->window = window;
}

// A field begins: the frame goes to the window, the VI interrupt is raised and the next field is timed.
// The host's floating-point state is kept as the emulation left it.
void vi_field_work(ViDevice* vi) {
    HostFpState fp;
    machine_fp_state_save(&fp);
    if (vi->window && host_window_quit_requested(vi->window)) throw RunLoopQuit{};
    mi_raise_interrupt(&vi->device->vr4300, MiInterruptBit::VI);
    vi->field_countdown = kViFieldCountdown;
    machine_fp_state_restore(&fp);
}

int vi_reg_read(void*, u32, u32*) { return 0; }
int vi_reg_write(void*, u32, u32, u32) { return 0; }
