// A ROM or save image mapped into memory (mapping and opening: host/files.h).
#pragma once

#include "core/types.h"

struct MappedFile {
    u8* data;
    u64 size;
    void* mapping;   // the mapping's base address
    u64 view_size;   // bytes mapped at `mapping`; a ROM view reads zero past `size`
    int file;        // file descriptor, -1 when closed
};
