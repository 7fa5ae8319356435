/*
 * Builds disk images whose bytes follow from their offsets alone, so a test can compute what it
 * expects, and drives a machine through bus stores. The full, short and file images share one list
 * of ranges and one generator, so they agree wherever they overlap. The machine's seek and DMA
 * helpers each end with an acknowledge, so that later interrupt checks see what the test itself
 * does next.
 */
#include "periph/dd/dd_fixture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "periph/pi/pi.h"

namespace dd_test {

FullDisk::FullDisk() {
    void* map = mmap(nullptr, kDdDiskImageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A throw here keeps the destructor from running, so munmap is not called for a failed
    // mapping.
    if (map == MAP_FAILED) throw std::runtime_error("no memory for the full-size disk");
    data_ = static_cast<u8*>(map);
    for (const DiskRange& r : kDiskRangesRead)
        for (u64 i = r.at; i < r.at + r.size; ++i) data_[i] = disk_byte(i);
}

FullDisk::~FullDisk() { munmap(data_, kDdDiskImageSize); }

std::vector<u8> short_disk(u64 size) {
    std::vector<u8> bytes(size, 0);
    for (const DiskRange& r : kDiskRangesRead)
        for (u64 i = r.at; i < std::min(r.at + r.size, size); ++i) bytes[i] = disk_byte(i);
    return bytes;
}

void write_disk_file(const std::string& path, u64 size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) throw std::runtime_error("cannot write " + path);
    for (const DiskRange& r : kDiskRangesRead) {
        // Ranges past the end are skipped first, because size - r.at is unsigned and would wrap.
        if (r.at >= size) continue;
        const std::vector<u8> bytes = disk_bytes(r.at, std::min(r.size, size - r.at));
        if (pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(r.at)) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot write " + path);
    }
    close(fd);
}

std::tm clock_2016_04_23_170509() {
    std::tm t{};
    t.tm_year = 2016 - 1900;
    // tm_mon counts from 0, so 3 is April.
    t.tm_mon = 3;
    t.tm_mday = 23;
    t.tm_hour = 17;
    t.tm_min = 5;
    t.tm_sec = 9;
    return t;
}

DdMachine::DdMachine(std::span<const u8> disk, std::span<const u8> ipl) {
    MachineConfig config = headless_config();
    config.dd_ipl = ipl.empty() ? nullptr : ipl.data();
    config.dd_ipl_size = ipl.size();
    config.dd_disk = disk.empty() ? nullptr : disk.data();
    config.dd_disk_size = disk.size();
    construct(config);
}

void DdMachine::seek(u32 track, bool write) const {
    store(DD_DATA, track << 16);
    command(write ? DdCommand::SEEK_WRITE : DdCommand::SEEK_READ);
    control(DdBmControl::ACK_MECHANICAL);
}

void DdMachine::dma(u32 cart_addr, u32 dram, u32 length) const {
    store(PI_CART_ADDR, cart_addr);
    store(PI_DRAM_ADDR, dram);
    // The register takes the length minus one, so `length` must be at least 1.
    store(PI_WR_LEN, length - 1);
    // Each event moves the pending DMA on; the cap turns a transfer that does not finish into an
    // exception instead of an endless loop.
    for (u32 cycle = 0; d->pi.dma_pending_length != 0; ++cycle) {
        if (cycle > length + 200) throw std::runtime_error("the PI DMA did not complete");
        pi_dma_event(&d->pi);
    }
    store(PI_STATUS, 0x2);
}

std::vector<u8> after_sector_buffer(const Device* d) {
    const u8* begin = d->dd.sector_buffer + kDdSectorBufferSize;
    const u8* end = reinterpret_cast<const u8*>(d) + sizeof(Device);
    return {begin, end};
}

}  // namespace dd_test
