/* The benchmark cartridge's program. It runs rounds of the work in workload.c for as long as the machine
   runs, never waiting for a field: after each round it keeps the checksum and the VI fields counted so far
   in the record at WORKLOAD_RECORD_ADDRESS and shows them as text, drawn by the processor into a 320 x 240
   frame of 16-bit pixels.

   RDRAM: the program from 0x400, its stack below 0x300000, the record at 0x300000, the uncached buffer at
   0x310000 and the frame at 0x400000. Everything shared with a device is reached through uncached
   addresses. */
#include "workload.h"

#define UNCACHED_WORDS(physical) ((volatile uint32_t*)(0xA0000000u | (physical)))

enum {
    kImageAddress = 0x400,     /* where the boot code copies the program, from cartridge offset 0x1000 */
    kCartProgram = 0x10001000, /* that offset in the PI's cartridge space */
    kUncachedAddress = 0x310000,
    kFrameAddress = 0x400000,
    kFrameWidth = 320,
    kFrameHeight = 240,
    kViRegisters = 0x04400000,
    kPiRegisters = 0x04600000,
    kBackground = 0x0029, /* dark blue, opaque */
    kInk = 0xFFFF,
};

/* Counted by the interrupt handler (start.S). */
volatile uint32_t vi_fields;
volatile uint32_t pi_dmas_done;

static uint32_t physical(const void* p) { return (uint32_t)(uintptr_t)p & 0x1FFFFFFF; }

void workload_dma_read(void* destination, const void* source, uint32_t size) {
    /* Hit_Invalidate every data-cache line of the destination, so no line is written back over what the DMA
       brings and the program reads the new bytes. */
    for (uint32_t at = 0; at < size; at += 16)
        __asm__ volatile("cache 0x11, 0(%0)" : : "r"((uint8_t*)destination + at) : "memory");
    const uint32_t done = pi_dmas_done;
    volatile uint32_t* pi = UNCACHED_WORDS(kPiRegisters);
    pi[0] = physical(destination);                             /* PI_DRAM_ADDR */
    pi[1] = kCartProgram + (physical(source) - kImageAddress); /* PI_CART_ADDR */
    pi[3] = size - 1;                                          /* PI_WR_LEN: cartridge to RDRAM */
    while (pi_dmas_done == done) {
    }
}

uint8_t* workload_uncached_buffer(void) { return (uint8_t*)(0xA0000000u | kUncachedAddress); }

static void start_video(void) {
    volatile uint32_t* vi = UNCACHED_WORDS(kViRegisters);
    volatile uint32_t* frame = UNCACHED_WORDS(kFrameAddress);
    for (uint32_t i = 0; i < kFrameWidth * kFrameHeight / 2; ++i) frame[i] = kBackground << 16 | kBackground;
    vi[0] = 0x00000002;    /* VI_STATUS: 16-bit pixels */
    vi[1] = kFrameAddress; /* VI_ORIGIN */
    vi[2] = kFrameWidth;   /* VI_WIDTH */
    vi[3] = 2;             /* VI_V_INTR */
    vi[5] = 0x03E52239;    /* VI_BURST */
    vi[6] = 525;           /* VI_V_SYNC */
    vi[7] = 0x00000C15;    /* VI_H_SYNC */
    vi[8] = 0x0C150C15;    /* VI_LEAP */
    vi[9] = 0x006C02EC;    /* VI_H_START */
    vi[10] = 0x002501FF;   /* VI_V_START */
    vi[11] = 0x000E0204;   /* VI_V_BURST */
    vi[12] = 0x00000200;   /* VI_X_SCALE: 320 pixels across 640 */
    vi[13] = 0x00000400;   /* VI_Y_SCALE */
}

/* A 5 x 7 font for the characters the program shows: seven rows of five pixels, most significant bit
   leftmost. */
static const char kGlyphNames[] = "0123456789ABCDEFHIKLMNORSU";
static const uint8_t kGlyphs[][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
};

/* One character in a cell of 6 x 8 pixels, each pixel drawn 2 x 2; a space or an unknown character
   leaves the cell empty. */
static void draw_char(uint32_t column, uint32_t row, char c) {
    const uint8_t* glyph = 0;
    for (uint32_t g = 0; kGlyphNames[g] != 0; ++g)
        if (kGlyphNames[g] == c) glyph = kGlyphs[g];
    volatile uint16_t* frame = (volatile uint16_t*)(0xA0000000u | kFrameAddress);
    for (uint32_t y = 0; y < 16; ++y) {
        const uint32_t bits = glyph && y < 14 ? glyph[y >> 1] : 0;
        volatile uint16_t* line = frame + (row * 16 + y) * kFrameWidth + column * 12;
        for (uint32_t x = 0; x < 12; ++x) line[x] = (bits << (x >> 1)) & 0x10 ? kInk : kBackground;
    }
}

static void draw_line(uint32_t row, const char* label, uint32_t value) {
    uint32_t column = 2;
    for (; *label != 0; ++label) draw_char(column++, row, *label);
    for (int shift = 28; shift >= 0; shift -= 4) draw_char(column++, row, kGlyphNames[(value >> shift) & 0xF]);
}

int main(void) {
    volatile uint32_t* record = UNCACHED_WORDS(WORKLOAD_RECORD_ADDRESS);
    record[1] = 0;
    record[0] = WORKLOAD_RECORD_MAGIC;
    start_video();
    uint32_t checksum = 0;
    for (uint32_t round = 1;; ++round) {
        checksum = workload_round(checksum, round);
        uint32_t count;
        __asm__ volatile("mfc0 %0, $9" : "=r"(count));
        const uint32_t fields = vi_fields;
        if (round <= WORKLOAD_RECORD_ROUNDS) {
            record[4 * round] = checksum;
            record[4 * round + 1] = fields;
            record[4 * round + 2] = count;
            record[1] = round; /* last: the entries of the rounds counted are complete */
        }
        draw_line(2, "ROUND ", round);
        draw_line(3, "CHECKSUM ", checksum);
        draw_line(4, "FIELDS ", fields);
    }
}
