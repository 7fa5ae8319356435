/* The benchmark cartridge's work (see workload.h). Everything here is fixed-width integer arithmetic and
   correctly rounded single-precision operations, and no value depends on the byte order, so the emulated
   processor and the host agree bit for bit. Every buffer a round reads is written by that round first. */
#include "workload.h"

#define ALIGNED16 __attribute__((aligned(16)))

enum {
    kTextBytes = 32768,
    /* Room for the worst case, all literals: 32768 bytes plus one flag byte for every eight, 4096,
       and 16 to spare. */
    kPackedBytes = kTextBytes + kTextBytes / 8 + 16,
    kWindowBytes = 4096,
    kMinMatch = 3,
    /* The 4-bit length field holds 0 to 15 above the minimum, so a match covers 3 to 18 bytes. */
    kMaxMatch = kMinMatch + 15,
    kHashBits = 12,
    /* A multiple of WORKLOAD_UNCACHED_BYTES, so move_blocks goes through it in four whole pieces. */
    kBlockBytes = 16384,
    kSortWords = 4096,
    kSearches = 2048,
    kArithmeticSteps = 4000,
    kDictionaryBytes = 1744, /* the text below and its zero padding, a multiple of 16 */
};

/* The words the text is made of; loaded by DMA each round, as a program loads its assets. */
static const char kDictionary[kDictionaryBytes] ALIGNED16 =
    "the of and to in is was that for on as with by at from his an were are which this be or has had not "
    "first one their its new after but who they have her she two been other when there all during into "
    "school time may years more most only over city some world would where later up such used many can "
    "state about national out known university united then made system three under game music series "
    "film team region several season between both well early american village including area part river "
    "people also against second population being while since until county group born district those "
    "government number following based four through work because each around named album south north war "
    "west east them same than these released found public high will called history these very long company "
    "however like although further church played became club station de age line main before member war "
    "field record style local family original production language small population took began served "
    "final design river black record house form single power times home international member community "
    "central million major given general received near level around water title town player development "
    "land built court human common species written book modern open best short space top service white "
    "side list light rock class head special control period team art order court church end west show "
    "program league often half support band total military works building france english name late road "
    "design video site route south lake field track force games round great another left largest former "
    "association within among public great social air party along days program park single season five "
    "...................................................................";

static uint8_t dictionary[kDictionaryBytes] ALIGNED16;
static uint8_t text[kTextBytes] ALIGNED16;
static uint8_t packed[kPackedBytes] ALIGNED16;
static uint8_t unpacked[kTextBytes] ALIGNED16;
static uint16_t hash_heads[1u << kHashBits];
static uint32_t crc_table[256];
static uint8_t block_a[kBlockBytes] ALIGNED16;
static uint8_t block_b[kBlockBytes] ALIGNED16;
static uint32_t words[kSortWords];

/* The program's own block moves, as a freestanding program has them. */
static void copy_bytes(uint8_t* to, const uint8_t* from, uint32_t size) {
    uint32_t i = 0;
    /* Words are used only when both addresses are multiples of four, as the console's processor
       faults on an unaligned word access. The byte loop takes the tail, or the whole block when
       either address is unaligned. */
    if ((((uintptr_t)to | (uintptr_t)from) & 3) == 0)
        for (; i + 4 <= size; i += 4) *(uint32_t*)(to + i) = *(const uint32_t*)(from + i);
    for (; i < size; ++i) to[i] = from[i];
}

static void fill_bytes(uint8_t* to, uint8_t value, uint32_t size) {
    uint32_t i = 0;
    /* Repeats the byte in all four places, so 0x5A becomes 0x5A5A5A5A and byte order makes no
       difference. */
    const uint32_t pattern = value * 0x01010101u;
    if (((uintptr_t)to & 3) == 0)
        for (; i + 4 <= size; i += 4) *(uint32_t*)(to + i) = pattern;
    for (; i < size; ++i) to[i] = value;
}

/* Folds one value into a running hash with wrapping unsigned arithmetic. The order of calls
   matters: the same values mixed in another order generally give another result. */
static uint32_t mix(uint32_t h, uint32_t v) { return (h ^ v) * 0x01000193u + (h >> 15); }

/* A xorshift generator: a state of 1 gives 0x2001 after the first step, is unchanged by the second
   and ends as 0x42021. A state of zero would stay zero. */
static uint32_t next_random(uint32_t* state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

/* The offsets of the dictionary's words, found by scanning for spaces. */
static uint32_t word_starts[512];

/* Records a word when the space after it is reached, so each recorded word is known to end in a
   space, which write_text relies on to stop copying. Repeated spaces add no entry, and the scan
   ends at the first full stop or zero byte. */
static uint32_t index_words(void) {
    uint32_t n = 0;
    uint32_t start = 0;
    for (uint32_t i = 0; dictionary[i] != 0 && dictionary[i] != '.'; ++i) {
        if (dictionary[i] != ' ') continue;
        if (i > start && n < 512) word_starts[n++] = start;
        start = i + 1;
    }
    return n;
}

/* Text whose word frequencies fall off like a language's: the product of two random numbers favours the
   first words of the dictionary. */
static void write_text(uint32_t* state, uint32_t word_count) {
    uint32_t at = 0;
    while (at < kTextBytes) {
        const uint32_t r = next_random(state);
        /* Halves of 0x8000 each give a pick of 0x4000, a quarter of the way into the words, where
           a single random number would give the middle. The largest pick is 0xFFFE, so w stays
           below word_count. */
        const uint32_t pick = ((r & 0xFFFF) * (r >> 16)) >> 16;
        const uint32_t w = (pick * word_count) >> 16;
        for (uint32_t i = word_starts[w]; dictionary[i] != ' ' && at < kTextBytes; ++i) text[at++] = dictionary[i];
        /* Five bits of r are all zero once in 32 values on average, so about every 32nd word ends
           in a full stop. The bounds tests here and in the copy let the buffer end in the middle
           of a word. */
        if (at < kTextBytes) text[at++] = (r & 0x1F00) == 0 ? '.' : ' ';
    }
}

/* Keeps the top 12 bits of the product, an index from 0 to 4095. Different byte triples can share
   an index, so pack compares the bytes themselves before it takes a match. */
static uint32_t hash3(const uint8_t* p) { return ((p[0] << 8 ^ p[1] << 4 ^ p[2]) * 2654435761u) >> (32 - kHashBits); }

/* LZ packing: a flag byte before every eight items; a clear flag is a literal byte, a set one a match of
   two bytes (12-bit distance - 1, 4-bit length - kMinMatch) within the last kWindowBytes. */
static uint32_t pack(const uint8_t* in, uint32_t size, uint8_t* out) {
    /* 0xFFFF marks an empty slot. Clearing the table on each call makes the packed size depend on
       this text alone, not on the round before. */
    for (uint32_t i = 0; i < (1u << kHashBits); ++i) hash_heads[i] = 0xFFFF;
    uint32_t o = 0;
    uint32_t flag_at = 0;
    /* Starts as a full group, so the first item opens a flag byte; empty input writes nothing. */
    uint32_t item = 8;
    uint32_t i = 0;
    while (i < size) {
        if (item == 8) {
            /* The flag byte's place is taken before its items are known, and its bits are set as
               matches are found. */
            flag_at = o++;
            out[flag_at] = 0;
            item = 0;
        }
        uint32_t length = 0;
        uint32_t distance = 0;
        /* With fewer than three bytes left, the hash would read past the input, and the rest goes
           out as literals. */
        if (i + kMinMatch <= size) {
            const uint32_t h = hash3(in + i);
            const uint32_t c = hash_heads[h]; /* the text is shorter than 0xFFFF bytes */
            /* The old head is read before it is replaced, so the distance is at least 1. Each slot
               keeps just the latest position, and positions skipped inside a match are not
               entered. */
            hash_heads[h] = (uint16_t)i;
            if (c != 0xFFFF && i - c <= kWindowBytes) {
                while (length < kMaxMatch && i + length < size && in[c + length] == in[i + length]) ++length;
                distance = i - c;
            }
        }
        if (length >= kMinMatch) {
            out[flag_at] |= (uint8_t)(1u << item);
            /* A distance of 300 and a length of 7 are stored as 299 (0x12B) and 4, giving the
               bytes 0x12 and 0xB4. */
            out[o++] = (uint8_t)(((distance - 1) >> 4) & 0xFF);
            out[o++] = (uint8_t)(((distance - 1) & 0xF) << 4 | (length - kMinMatch));
            i += length;
        } else {
            out[o++] = in[i++];
        }
        ++item;
    }
    return o;
}

static uint32_t unpack(const uint8_t* in, uint32_t size, uint8_t* out, uint32_t capacity) {
    uint32_t o = 0;
    uint32_t i = 0;
    while (i < size) {
        const uint32_t flags = in[i++];
        /* The second test ends a last group of fewer than eight items, whose unused flag bits are
           clear. */
        for (uint32_t item = 0; item < 8 && i < size; ++item) {
            if (flags & (1u << item)) {
                const uint32_t distance = ((uint32_t)in[i] << 4 | in[i + 1] >> 4) + 1;
                uint32_t length = (in[i + 1] & 0xF) + kMinMatch;
                i += 2;
                /* A match that reaches back before the start of the output or would overrun it
                   ends the unpacking, and the bytes written so far are returned. */
                if (distance > o || o + length > capacity) return o;
                /* Goes forward one byte at a time because a match may overlap its own output:
                   distance 1 and length 5 repeat the last byte five times. A block copy would
                   break this. */
                for (; length != 0; --length, ++o) out[o] = out[o - distance];
            } else {
                if (o == capacity) return o;
                out[o++] = in[i++];
            }
        }
    }
    return o;
}

static void build_crc_table(void) {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        /* Each entry is the effect of shifting one byte through the reflected CRC-32 polynomial,
           so crc32 can take a byte per lookup instead of a bit per step. */
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[n] = c;
    }
}

/* The table must have been built first. The start value and final inversion are those of the
   common CRC-32, which gives 0xCBF43926 for the text "123456789"; no bytes give 0. */
static uint32_t crc32(const uint8_t* data, uint32_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < size; ++i) c = crc_table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

/* Bytes taken four at a time as big-endian words, the same on either byte order. */
static uint32_t sum_words(const uint8_t* data, uint32_t size) {
    uint32_t h = 0;
    for (uint32_t i = 0; i + 4 <= size; i += 4)
        h = mix(h, (uint32_t)data[i] << 24 | (uint32_t)data[i + 1] << 16 | (uint32_t)data[i + 2] << 8 | data[i + 3]);
    return h;
}

/* Blocks through cached and uncached memory: fill, copy in, copy out through the uncached buffer, and
   back. */
static uint32_t move_blocks(uint32_t round) {
    uint8_t* far_buffer = workload_uncached_buffer();
    fill_bytes(block_a, (uint8_t)(round * 7), kBlockBytes);
    /* The offset is a multiple of 16, which keeps the copy on the word path, and at most 4080, so
       the block ends within the text. */
    copy_bytes(block_b, text + (round & 0xFF0), kBlockBytes);
    uint32_t h = 0;
    for (uint32_t at = 0; at < kBlockBytes; at += WORKLOAD_UNCACHED_BYTES) {
        copy_bytes(far_buffer, block_b + at, WORKLOAD_UNCACHED_BYTES);
        /* The start moves with the round: round 4 fills with words, while round 5 starts at an
           unaligned address and stores bytes 5 to 68 singly. */
        fill_bytes(far_buffer + (round & 0x3F), 0x5A, 64);
        copy_bytes(block_a + at, far_buffer, WORKLOAD_UNCACHED_BYTES);
    }
    h = mix(h, sum_words(block_a, kBlockBytes));
    return h;
}

/* Both bounds are inclusive. The indices are signed because j reaches lo - 1, which is -1 at the
   start of the array, when a value moves to the front. */
static void insertion_sort(uint32_t* a, int32_t lo, int32_t hi) {
    for (int32_t i = lo + 1; i <= hi; ++i) {
        const uint32_t v = a[i];
        int32_t j = i - 1;
        while (j >= lo && a[j] > v) {
            a[j + 1] = a[j];
            --j;
        }
        a[j + 1] = v;
    }
}

static void quick_sort(uint32_t* a, int32_t lo, int32_t hi) {
    while (hi - lo > 12) {
        /* The pivot is copied by value, since the swaps may move its element. The scans need no
           bounds test: the pivot stops them at first, and afterwards the elements already swapped
           do. */
        const uint32_t pivot = a[lo + (hi - lo) / 2];
        int32_t i = lo;
        int32_t j = hi;
        while (i <= j) {
            while (a[i] < pivot) ++i;
            while (a[j] > pivot) --j;
            if (i <= j) {
                const uint32_t t = a[i];
                a[i++] = a[j];
                a[j--] = t;
            }
        }
        /* The smaller side first keeps the recursion shallow. */
        if (j - lo < hi - i) {
            /* Recursing into the smaller side and looping on the larger one means that each nested
               call gets at most half of the range. Elements between j and i equal the pivot and
               are already in place. */
            quick_sort(a, lo, j);
            lo = i;
        } else {
            quick_sort(a, i, hi);
            hi = j;
        }
    }
    insertion_sort(a, lo, hi);
}

/* Needs ascending order. Among duplicates it returns whichever is probed first, so a change to the
   midpoint or the bounds can change the checksum even if the result is still a valid index. */
static int32_t search(const uint32_t* a, int32_t n, uint32_t key) {
    int32_t lo = 0;
    int32_t hi = n - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (a[mid] == key) return mid;
        if (a[mid] < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

static uint32_t sort_and_search(uint32_t* state) {
    for (uint32_t i = 0; i < kSortWords; ++i) words[i] = next_random(state) >> 4;
    /* The probes draw from a copy, so the number of searches does not affect the random numbers
       that arithmetic gets afterwards. */
    const uint32_t probe_seed = *state;
    quick_sort(words, 0, kSortWords - 1);
    uint32_t h = 0;
    for (uint32_t i = 1; i < kSortWords; ++i)
        if (words[i - 1] > words[i]) h = mix(h, 0xBAD);
    uint32_t probe = probe_seed;
    for (uint32_t k = 0; k < kSearches; ++k) {
        const uint32_t r = next_random(&probe);
        /* Odd numbers pick a word that is present; even ones give a 28-bit value like those
           stored, which is usually absent and is mixed in as 0xFFFFFFFF. */
        const uint32_t key = (r & 1) ? words[(r >> 1) % kSortWords] : r >> 4;
        h = mix(h, (uint32_t)search(words, kSortWords, key));
    }
    return h;
}

/* Multiplies and divides of both widths, and a little floating point. Divisors are never zero. */
static uint32_t arithmetic(uint32_t* state) {
    uint32_t h = 0;
    uint64_t wide = 0x0123456789ABCDEFull;
    int64_t signed_wide = -0x0FEDCBA987654321ll;
    float level = 1.0f;
    float wave = 0.5f;
    for (uint32_t k = 0; k < kArithmeticSteps; ++k) {
        const uint32_t r = next_random(state);
        /* An odd number from 1 to 4095. */
        const uint32_t d = (r >> 20) | 1;
        const int32_t s = (int32_t)r;
        h = mix(h, r / d + r % (d + 2));
        /* The first divisor is at least 17, so the one overflowing signed division, the lowest
           value by -1, cannot occur. */
        h = mix(h, (uint32_t)(s / (int32_t)(d | 0x10) - s % 7));
        h = mix(h, r * d + (uint32_t)(((uint64_t)r * d) >> 32));
        wide = wide * (r | 1) + d;
        h = mix(h, (uint32_t)(wide / ((uint64_t)d << 12 | 3)) ^ (uint32_t)(wide % 1000003));
        /* Dividing by 3 before adding a product below 2^43 in size keeps the sum far from signed
           overflow. */
        signed_wide = signed_wide / 3 + (int64_t)s * (int32_t)d;
        h = mix(h, (uint32_t)(signed_wide % 65521) ^ (uint32_t)((uint64_t)signed_wide >> 32));
        /* Each step adds less than 8 and keeps 31/32 of the old level, so the level stays below
           256 and wave below 512. The scaled values converted to integers below therefore fit in
           32 bits. */
        level = level * 0.96875f + (float)(r & 0xFFF) * 0.001953125f;
        wave = wave * 0.5f + level / (float)((d & 0xFF) | 1);
        if ((k & 15) == 0) h = mix(h, (uint32_t)(int32_t)(__builtin_sqrtf(level) * 4096.0f + wave));
    }
    h = mix(h, (uint32_t)(int32_t)(level * 256.0f));
    return h;
}

/* The steps share static buffers and one random state, so two rounds must not run at once, and
   reordering the steps that draw from the state changes the checksum. */
uint32_t workload_round(uint32_t checksum, uint32_t round) {
    static int tables_built;
    if (!tables_built) {
        build_crc_table();
        tables_built = 1;
    }
    /* The seed depends on the round number alone, so a wrong checksum from an earlier round does
       not alter the work of later ones. */
    uint32_t state = 0x9E3779B9u ^ (round * 0x85EBCA6Bu);
    uint32_t h = checksum;

    /* Must come before index_words, which reads the loaded copy and not the constant. */
    workload_dma_read(dictionary, kDictionary, kDictionaryBytes);
    const uint32_t word_count = index_words();
    h = mix(h, word_count);
    write_text(&state, word_count);

    const uint32_t packed_size = pack(text, kTextBytes, packed);
    const uint32_t unpacked_size = unpack(packed, packed_size, unpacked, kTextBytes);
    h = mix(h, packed_size);
    h = mix(h, unpacked_size);
    uint32_t differ = 0;
    /* Counts differing bytes, 0 when packing and unpacking agree; the count goes into the
       checksum, so an error shows there. */
    for (uint32_t i = 0; i < kTextBytes; ++i) differ += text[i] != unpacked[i];
    h = mix(h, differ);
    h = mix(h, crc32(unpacked, unpacked_size));

    h = mix(h, move_blocks(round));
    h = mix(h, sort_and_search(&state));
    h = mix(h, arithmetic(&state));
    return h;
}

/* Replays the rounds from the first, because each checksum builds on the one before; 0 rounds give
   0. */
uint32_t workload_checksum_after(uint32_t rounds) {
    uint32_t checksum = 0;
    for (uint32_t round = 1; round <= rounds; ++round) checksum = workload_round(checksum, round);
    return checksum;
}
