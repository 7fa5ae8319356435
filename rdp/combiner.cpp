// The colour combiner: (A - B) x C + D per channel on inputs chosen by set combine.
// Todo: the command and the evaluation; until they exist set combine is consumed and ignored and every
// combiner input stays at the constant one.
#include "rdp/rdp.h"

void rdp_cmd_set_combine(u32, u32, u32, u32) {}
