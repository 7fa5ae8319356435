// The rasteriser's command registers. Todo: command fetch and the rasteriser itself; until they exist the
// registers read 0 and ignore writes.
#include "rdp/rdp.h"

void rdp_init(RdpDevice* rdp, Device* device) { rdp->device = device; }

int dp_reg_read(void*, u32, u32*) { return 0; }
int dp_reg_write(void*, u32, u32, u32) { return 0; }
