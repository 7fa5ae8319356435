// The disk's zone geometry, seeks, the buffer manager's sector step and the PI's side of the drive.
#include <algorithm>

#include "core/device.h"
#include "core/mi.h"
#include "periph/dd/dd.h"
#include "periph/pi/pi.h"

namespace {

constexpr u32 kBlocksPerTrack = 2;
constexpr u32 kHeadBit = 0x1000;
constexpr u32 kTrackMask = 0xFFF;

// Sector size by zone, and the tracks of each zone step of a head (the same on both heads).
constexpr u32 kZoneSectorSize[16] = {232, 216, 208, 192, 176, 160, 144, 128, 216, 208, 192, 176, 160, 144, 128, 112};
constexpr u32 kZoneStepTracks[8] = {158, 158, 149, 149, 149, 149, 149, 114};

constexpr u32 track_bytes(u32 zone) { return kZoneSectorSize[zone] * kDdDataSectors * kBlocksPerTrack; }

constexpr DdZoneTables make_zone_tables() {
    DdZoneTables t{};
    u32 start = 0;
    for (u32 zone = 0; zone < 16; ++zone) {
        t.sector_size[zone] = kZoneSectorSize[zone];
        t.start[zone] = start;
        start += kZoneStepTracks[zone % 8] * track_bytes(zone);
    }
    for (u32 k = 1; k < 8; ++k) t.first_track[k] = t.first_track[k - 1] + kZoneStepTracks[k - 1];
    return t;
}

constexpr u64 disk_end(const DdZoneTables& t) { return t.start[15] + u64{kZoneStepTracks[7]} * track_bytes(15); }

}  // namespace

constexpr DdZoneTables DdZones = make_zone_tables();
static_assert(DdZones.start[8] == 0x23196E0 && DdZones.start[15] == 0x4149200);
static_assert(disk_end(DdZones) == kDdDiskImageSize);

void dd_seek_track(DdDevice* dd) {
    const u32 track_register = dd->regs[DdReg::TRACK];
    const u32 track = track_register & kTrackMask;
    u32 step = 7;
    while (track < DdZones.first_track[step]) --step;  // first_track[0] is 0
    dd->zone = (track_register & kHeadBit ? 8 : 0) + step;
    dd->track_offset = (track - DdZones.first_track[step]) * track_bytes(dd->zone) + DdZones.start[dd->zone];
}

namespace {

void dd_raise_bm_interrupt(DdDevice* dd) {
    dd->regs[DdReg::ASIC_STATUS] |= DdAsicStatus::BM_INTERRUPT;
    cause_set_bits(&dd->device->vr4300, kCauseDdLine);
}

// Buffers sector `sector` (0-169) of the current track. The track number is the game's and reaches far
// past any image, so the bytes that lie outside the disk image (all of them without one) read as 0.
void dd_buffer_sector(DdDevice* dd, u32 sector) {
    const u32 size = DdZones.sector_size[dd->zone];
    const u64 at = u64{dd->track_offset} + u64{size} * sector;
    const u64 inside = at < dd->disk_size ? std::min<u64>(size, dd->disk_size - at) : 0;
    if (inside) std::memcpy(dd->sector_buffer, dd->disk + at, inside);
    std::memset(dd->sector_buffer + inside, 0, size - inside);
}

// Write mode moves the counter ahead of the read step that follows it; nothing is taken from the game.
void dd_write_mode_step(DdDevice* dd) {
    u32* regs = dd->regs;
    u32& counter = regs[DdReg::SECTOR_COUNTER];
    u32& bm = regs[DdReg::BM_CONTROL];
    if (counter < kDdDataSectors) {
        ++counter;
        regs[DdReg::ASIC_STATUS] |= DdAsicStatus::DATA_REQUEST;
    } else if (counter == kDdDataSectors) {
        if (bm & DdBmStatus::TWO_BLOCK) {
            bm &= ~DdBmStatus::TWO_BLOCK;
            counter = 1;
            dd->block ^= 1;
            regs[DdReg::ASIC_STATUS] |= DdAsicStatus::DATA_REQUEST;
        } else {
            counter = kDdDataSectors + 1;
            bm &= ~DdBmStatus::RUNNING;
        }
    }
    dd_raise_bm_interrupt(dd);
}

}  // namespace

void dd_bm_sector_step(DdDevice* dd) {
    u32* regs = dd->regs;
    u32& status = regs[DdReg::ASIC_STATUS];
    u32& bm = regs[DdReg::BM_CONTROL];
    u32& counter = regs[DdReg::SECTOR_COUNTER];
    if (!(bm & DdBmStatus::RUNNING)) return;
    if (dd->write_mode) dd_write_mode_step(dd);

    if ((regs[DdReg::TRACK] & kTrackMask) == kDdErrorTrack && dd->block == 0) {
        bm |= DdBmStatus::ERROR;
        status &= ~DdAsicStatus::DATA_REQUEST;
    } else if (counter < kDdDataSectors) {
        dd_buffer_sector(dd, counter + dd->block * kDdDataSectors);
        ++counter;
        status |= DdAsicStatus::DATA_REQUEST;
    } else if (counter < kDdBlockEnd) {
        if (counter == kDdLastC2Sector) status |= DdAsicStatus::C2_TRANSFER;
        ++counter;
    } else if (counter == kDdBlockEnd) {
        if (bm & DdBmStatus::TWO_BLOCK) {
            bm &= ~DdBmStatus::TWO_BLOCK;
            counter = 0;
            dd->block ^= 1;
        } else {
            bm &= ~DdBmStatus::RUNNING;
        }
    }
    // A counter above 89, which only the game can write, changes nothing but still interrupts.
    dd_raise_bm_interrupt(dd);
}

void dd_cart_addr_written(DdDevice* dd, u32 cart_addr) {
    if (!dd->disk) return;
    u32& status = dd->regs[DdReg::ASIC_STATUS];
    if (cart_addr == kDdSectorBufferAddress)
        status &= ~(DdAsicStatus::DATA_REQUEST | DdAsicStatus::BM_INTERRUPT);
    else if (cart_addr == kDdC2Address)
        status &= ~(DdAsicStatus::C2_TRANSFER | DdAsicStatus::BM_INTERRUPT);
    else
        return;
    cause_clear_bits(&dd->device->vr4300, kCauseDdLine);
}

void dd_buffer_dma(DdDevice* dd, u32 cart_offset, u32 dram_offset, u32 length) {
    PiDevice* pi = &dd->device->pi;
    if (cart_offset == kDdSectorBufferAddress) {
        // A longer DMA takes the one buffered sector; the RDRAM after it keeps its bytes.
        pi_copy_to_rdram(pi, dram_offset, dd->sector_buffer, std::min(length, kDdSectorBufferSize));
    } else if (cart_offset == kDdC2Address) {
        pi_zero_rdram(pi, dram_offset, length);
    } else {
        return;
    }
    dd_bm_sector_step(dd);
}

void dd_ipl_dma(DdDevice* dd, u32 offset, u32 dram_offset, u32 length) {
    PiDevice* pi = &dd->device->pi;
    const u32 n = std::min(length, kDdIplSize - offset);
    const u32 inside = offset < dd->ipl_size ? static_cast<u32>(std::min<u64>(n, dd->ipl_size - offset)) : 0;
    if (inside) pi_copy_to_rdram(pi, dram_offset, dd->ipl_rom + offset, inside);
    pi_zero_rdram(pi, dram_offset + inside, n - inside);
}
