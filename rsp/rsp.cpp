#include "rsp/rsp.h"

void rsp_init(RspDevice* rsp, Device* device) {
    rsp->device = device;
    rsp->sp_status = kSpStatusHalt;
}

void rsp_step(RspDevice*) {}
void rsp_clear_vector_state(RspDevice*) {}

int sp_reg_read(void*, u32, u32*) { return 0; }
int sp_reg_write(void*, u32, u32, u32) { return 0; }
int sp_pc_read(void*, u32, u32*) { return 0; }
int sp_pc_write(void*, u32, u32, u32) { return 0; }
int sp_mem_read(void*, u32, u32*) { return 0; }
int sp_mem_write(void*, u32, u32, u32) { return 0; }
