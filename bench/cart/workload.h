/* The benchmark cartridge's work, written in portable C: the cartridge runs it on the emulated
   processor and the host compiles the same source natively, so both must compute the same checksum.

   One round is a fixed amount of work shaped like a real program's: it loads a dictionary from the
   cartridge by DMA, writes 32 KB of text with it, packs that text with an LZ coder and unpacks it again
   (byte loads and stores over buffers larger than the data cache), runs a table-driven CRC over the
   result, moves blocks with memset and memcpy through cached and uncached memory, sorts and searches a
   few thousand words, and runs a loop of 32-bit and 64-bit multiplies and divides with a few
   floating-point operations. Each round mixes its results into the checksum. */
#ifndef ORVEX_BENCH_CART_WORKLOAD_H
#define ORVEX_BENCH_CART_WORKLOAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes of the buffer that `workload_uncached_buffer` gives. */
#define WORKLOAD_UNCACHED_BYTES 4096

/* The record the cartridge keeps in RDRAM, as big-endian words at this physical address: the magic word
   and the rounds done, then for round r (1 to WORKLOAD_RECORD_ROUNDS) from word 4 * r on: the checksum
   after it, the VI fields counted when it ended and the processor's Count register then. */
#define WORKLOAD_RECORD_ADDRESS 0x00300000u
#define WORKLOAD_RECORD_MAGIC 0x4F564258u /* "OVBX" */
#define WORKLOAD_RECORD_ROUNDS 255

/* One round: the checksum after round `round` (counted from 1), given the checksum before it. */
uint32_t workload_round(uint32_t checksum, uint32_t round);

/* The checksum after rounds 1 to `rounds`, from 0. */
uint32_t workload_checksum_after(uint32_t rounds);

/* Supplied by the side that runs the work. */
/* Copies `size` bytes (a multiple of 16) of the program's read-only data at `source` into `destination`
   (16-byte aligned): on the console by a PI DMA from the cartridge, waiting for its interrupt. */
void workload_dma_read(void* destination, const void* source, uint32_t size);
/* A buffer of WORKLOAD_UNCACHED_BYTES reached around the data cache on the console. */
uint8_t* workload_uncached_buffer(void);

#ifdef __cplusplus
}
#endif

#endif
