/*
 * Sets up the processor with a cold reset pending, then steps it one clock per call.
 */
#include "vr4300/vr4300.h"

#include "vr4300/pipeline.h"

// The reset signal is stored before DC's attention flag is raised, because DC clears that flag
// before it looks.
void vr4300_init(Vr4300Device* vr, Device* device) {
    vr->device = device;
    vr->signals = kSignalColdReset;
    vr4300_attend_dc(vr);
    vr->decode.keep_mask = ~0u;
    vr->mi.version = kMiVersionReset;
    vr->mi.mode = kMiModeReset;
    vr4300_tlb_init(&vr->tlb);
    vr4300_set_fetch_segment(vr, &EmptySegment);
    vr->result.segment = &EmptySegment;
    for (InstrCacheLine& line : vr->icache)
        for (Vr4300DecodedWord& op : line.ops) op = vr4300_decode_word(0);
}

void vr4300_advance_cycle(Vr4300Device* vr) { vr4300_cycle(vr); }
