// Placeholder for the exception entries of system control: the interrupt, coprocessor-unusable, TLB
// and watch entries do nothing until system control replaces this file.
#include "vr4300/vr4300.h"

void vr4300_take_interrupt(Vr4300Device*) {}
void vr4300_coprocessor_unusable_exception(Vr4300Device*) {}
void vr4300_data_tlb_exception(Vr4300Device*, u64, const SegmentDescriptor*, u8) {}
void vr4300_fetch_tlb_exception(Vr4300Device*, u64, const SegmentDescriptor*, u8) {}
void vr4300_watch_exception(Vr4300Device*) {}
