// RSP: the signal processor of the co-processor side.
#pragma once

#include "core/types.h"
#include "rsp/vector.h"

constexpr u32 kSpStatusHalt = 0x1;

struct RspDevice {
    Device* device;
    u32 sp_status;
    RspVectorState vu;
};

inline bool rsp_halted(const RspDevice* rsp) { return (rsp->sp_status & kSpStatusHalt) != 0; }

// rsp/rsp.cpp
void rsp_init(RspDevice* rsp, Device* device);
void rsp_step(RspDevice* rsp);
void rsp_clear_vector_state(RspDevice* rsp);  // VCO, VCC, VCE and the accumulator, at thread start
int sp_reg_read(void* record, u32 address, u32* word);
int sp_reg_write(void* record, u32 address, u32 data, u32 mask);
int sp_pc_read(void* record, u32 address, u32* word);
int sp_pc_write(void* record, u32 address, u32 data, u32 mask);
int sp_mem_read(void* record, u32 address, u32* word);
int sp_mem_write(void* record, u32 address, u32 data, u32 mask);
