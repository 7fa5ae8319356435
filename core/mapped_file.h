// A ROM or save image mapped into memory (mapping and opening: host/files.h).
#pragma once

#include "core/types.h"

struct MappedFile {
    u8* data;
    u64 size;
    void* mapping;      // the mapping's base address
    int file;           // file descriptor, -1 when closed
    u64 view_size = 0;  // bytes mapped at `mapping`; a ROM view reads zero past `size`
};
