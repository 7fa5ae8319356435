// The PIF's command walk over the command copy, and the commands it serves.
#include <cstring>

#include "core/device.h"
#include "core/host_link.h"
#include "periph/si/si.h"

namespace {

constexpr u8 kFrameEnd = 0xFE;
constexpr u32 kEepromBlockSize = 8;
constexpr u32 kCartridgeChannel = 4;

namespace PifCommand {
constexpr u8 STATUS = 0x00;
constexpr u8 BUTTONS = 0x01;
constexpr u8 PAK_READ = 0x02;
constexpr u8 PAK_WRITE = 0x03;
constexpr u8 EEPROM_READ = 0x04;
constexpr u8 EEPROM_WRITE = 0x05;
constexpr u8 RTC_STATUS = 0x06;
constexpr u8 RTC_READ = 0x07;
constexpr u8 RESET = 0xFF;  // answered as a status request
}  // namespace PifCommand

// One frame being served: the command data (zero beyond what the game sent) and the reply area.
struct PifFrame {
    u8 send[kPifRamSize];
    u8 reply[kPifRamSize];
    u32 rx;
    u32 channel;
};

void set_reply(PifFrame& frame, std::initializer_list<u8> bytes) {
    u32 k = 0;
    for (u8 b : bytes) frame.reply[k++] = b;
}

bool serve_status(SiDevice* si, PifFrame& frame) {
    if (frame.channel == kCartridgeChannel) {
        // The cartridge answers for its EEPROM: 0xC0 marks 16 kbit, 0x80 everything else.
        set_reply(frame, {0x00, static_cast<u8>(si->eeprom_size == 0x800 ? 0xC0 : 0x80), 0x00});
        return true;
    }
    if (frame.channel > kCartridgeChannel) return false;
    const ControllerPort& port = si->ports[frame.channel];
    if (frame.channel == 0 || port.present)
        set_reply(frame, {0x05, 0x00, static_cast<u8>(port.pak_type != PakType::None ? 0x01 : 0x00)});
    return true;  // an absent controller answers zeros
}

bool serve_buttons(SiDevice* si, PifFrame& frame) {
    if (frame.channel != 0) return false;
    ControllerInputState input{};  // without a keyboard nothing is pressed
    input_read_controller(si->device, &input);
    std::memcpy(frame.reply, &input, sizeof input);
    return true;
}

// The EEPROM holds block n at byte n x 8, in the order the game writes it.
u8* eeprom_block(SiDevice* si, u8 block) {
    if (!si->eeprom || si->eeprom_size < kEepromBlockSize) return nullptr;
    if (u64{block} * kEepromBlockSize > si->eeprom_size - kEepromBlockSize) return nullptr;
    return si->eeprom + u64{block} * kEepromBlockSize;
}

bool serve_eeprom_read(SiDevice* si, PifFrame& frame) {
    const u8* block = eeprom_block(si, frame.send[1]);
    if (!block) return false;
    std::memcpy(frame.reply, block, kEepromBlockSize);
    return true;
}

bool serve_eeprom_write(SiDevice* si, PifFrame& frame) {
    u8* block = eeprom_block(si, frame.send[1]);
    if (!block) return false;
    std::memcpy(block, frame.send + 2, kEepromBlockSize);
    return true;
}

bool serve_rtc_read(SiDevice* si, PifFrame& frame) {
    switch (frame.send[1]) {
        case 0: frame.reply[0] = 0x02; return true;  // control block: clock running
        case 2: pif_rtc_clock_bytes(si_rtc_time(si), frame.reply); return true;
        default: return false;
    }
}

u32 pak_address(const PifFrame& frame) { return ((u32{frame.send[1]} << 8) | frame.send[2]) & 0xFFE0; }

bool serve(SiDevice* si, PifFrame& frame) {
    u8 command = frame.send[0];
    // Pak commands beyond the controller ports reach the cartridge as EEPROM reads.
    if ((command == PifCommand::PAK_READ || command == PifCommand::PAK_WRITE) && frame.channel >= kCartridgeChannel)
        command = PifCommand::EEPROM_READ;
    switch (command) {
        case PifCommand::STATUS:
        case PifCommand::RESET: return serve_status(si, frame);
        case PifCommand::BUTTONS: return serve_buttons(si, frame);
        case PifCommand::PAK_READ:
            pif_pak_read(&si->ports[frame.channel], pak_address(frame), frame.reply);
            return true;
        case PifCommand::PAK_WRITE:
            pif_pak_write(&si->ports[frame.channel], pak_address(frame), frame.send + 3, frame.reply);
            return true;
        case PifCommand::EEPROM_READ: return serve_eeprom_read(si, frame);
        case PifCommand::EEPROM_WRITE: return serve_eeprom_write(si, frame);
        case PifCommand::RTC_STATUS: set_reply(frame, {0x00, 0x10, 0x00}); return true;
        case PifCommand::RTC_READ: return serve_rtc_read(si, frame);
        default: return false;
    }
}

}  // namespace

u8 util_bcd(u32 value) {
    value %= 100;
    return static_cast<u8>(((value / 10) << 4) | (value % 10));
}

std::tm si_rtc_time(const SiDevice* si) {
    if (si->rtc_clock) return si->rtc_clock();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void pif_rtc_clock_bytes(const std::tm& time, u8 out[9]) {
    u32 year = static_cast<u32>(time.tm_year) + 1900;
    out[0] = util_bcd(static_cast<u32>(time.tm_sec));
    out[1] = util_bcd(static_cast<u32>(time.tm_min));
    out[2] = static_cast<u8>(util_bcd(static_cast<u32>(time.tm_hour)) + 0x80);
    out[3] = util_bcd(static_cast<u32>(time.tm_mday));
    // Weekdays run Monday 0x00 to Saturday 0x05; Sunday follows as 0x06.
    out[4] = time.tm_wday == 0 ? 0x06 : util_bcd(static_cast<u32>(time.tm_wday) - 1);
    out[5] = util_bcd(static_cast<u32>(time.tm_mon) + 1);
    out[6] = util_bcd(year % 100);
    out[7] = util_bcd((year / 100) % 100);
    out[8] = 0x00;
}

// A frame is a tx-length byte, an rx-length byte, tx bytes of command data and rx bytes of reply. Bytes
// with bit 7 set are padding (0xFE ends the list), a zero byte or one with bit 6 set is an empty channel.
// A frame that does not fit inside the 64 bytes ends the walk: the PIF never reads or writes beyond them.
void pif_run_commands(SiDevice* si) {
    const u8* copy = si->command_copy;
    u8* ram = si->pif_ram;
    u32 i = 0;
    u32 channel = 0;
    while (i <= kPifControlByte - 1) {
        u8 b = copy[i];
        while (b & 0x80) {
            if (b == kFrameEnd || ++i >= kPifControlByte) goto done;
            b = copy[i];
        }
        if (b == 0 || (b & 0x40)) {
            ++i;
            ++channel;
            continue;
        }
        u32 tx = b;
        u8 rx = copy[i + 1];
        if (rx == kFrameEnd) break;
        u32 reply_at = i + 2 + tx;
        if (reply_at + rx > kPifRamSize) break;

        PifFrame frame{};
        std::memcpy(frame.send, copy + i + 2, tx);
        frame.rx = rx;
        frame.channel = channel;
        if (serve(si, frame)) {
            std::memcpy(ram + reply_at, frame.reply, rx);
            i = reply_at + rx;
        } else {
            ram[i + tx] |= 0x80;  // the rx byte for one-byte commands
            i = reply_at;
        }
        ++channel;
    }
done:
    ram[kPifControlByte] &= 0x7F;
}
