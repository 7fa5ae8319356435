/* The host's side of the work (workload.h): the DMA is a copy and the uncached buffer plain memory. */
#include <string.h>

#include "workload.h"

static uint8_t uncached_buffer[WORKLOAD_UNCACHED_BYTES];

void workload_dma_read(void* destination, const void* source, uint32_t size) { memcpy(destination, source, size); }

uint8_t* workload_uncached_buffer(void) { return uncached_buffer; }
