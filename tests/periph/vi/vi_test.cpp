#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/mi.h"
#include "core/run_loop.h"
#include "support/machine.h"
#include "support/null_host.h"

namespace {

constexpr u32 VI_STATUS = 0x04400000;
constexpr u32 VI_ORIGIN = 0x04400004;
constexpr u32 VI_WIDTH = 0x04400008;
constexpr u32 VI_V_CURRENT = 0x04400010;
constexpr u32 VI_V_SYNC = 0x04400018;
constexpr u32 VI_H_START = 0x04400024;
constexpr u32 VI_V_START = 0x04400028;
constexpr u32 VI_X_SCALE = 0x04400030;
constexpr u32 VI_Y_SCALE = 0x04400034;

struct ViMachine : BusMachine {
    std::unique_ptr<HostWindow> window;

    explicit ViMachine(bool with_window) {
        if (with_window) window = std::make_unique<HostWindow>();
        construct(with_window ? windowed_config(window.get()) : headless_config());
    }
    bool interrupt() const { return raised(MiInterruptBit::VI); }
    // The usual 320-pixel, 16-bit picture.
    void program_picture(u32 x_scale, u32 y_scale, u32 origin) {
        store(VI_STATUS, 0x00003002);
        store(VI_ORIGIN, origin);
        store(VI_WIDTH, 320);
        store(VI_H_START, 0x006C02EC);
        store(VI_V_START, 0x002501FF);
        store(VI_X_SCALE, x_scale);
        store(VI_Y_SCALE, y_scale);
    }
};

// "VI/s: " then digits, a point, exactly two digits and the line break.
bool is_rate_line(const std::string& line) {
    const std::string prefix = "VI/s: ";
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 5 || line.back() != '\n') return false;
    const std::string number = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    const std::size_t point = number.find('.');
    if (point == std::string::npos || point == 0 || number.size() - point != 3) return false;
    for (std::size_t i = 0; i < number.size(); ++i)
        if (i != point && !std::isdigit(static_cast<unsigned char>(number[i]))) return false;
    return true;
}

}  // namespace

TEST(Vi, CurrentLineRunsFromZeroToTheSyncCountEven) {
    struct Case {
        u32 v_sync;
        u32 countdown;
        u32 line;
    };
    // clang-format off
    const Case cases[] = {{0, 520833, 0},   {525, 1041667, 0}, {525, 520833, 262}, {525, 0, 524},
                          {524, 0, 524},    {1, 0, 0},         {0xFFFFFFFF, 0, 0xFFFFFFFE},
                          {525, 0xFFFFFFFF, 0}};  // a countdown past the field's length is clamped at 0
    // clang-format on
    ViMachine m(false);
    for (const Case& c : cases) {
        m.store(VI_V_SYNC, c.v_sync);
        m.d->vi.field_countdown = c.countdown;
        EXPECT_EQ(m.load(VI_V_CURRENT), c.line) << c.v_sync << " at " << c.countdown;
    }
}

TEST(Vi, WritingTheCurrentLineAcknowledgesTheFieldInterrupt) {
    ViMachine m(false);
    m.store(VI_V_SYNC, 525);
    m.d->vi.field_countdown = 0;
    vi_field_event(&m.d->vi);
    EXPECT_TRUE(m.interrupt());
    EXPECT_EQ(m.d->vi.field_countdown, kViFieldCountdown);
    m.store(VI_V_CURRENT, 0x1FE);
    EXPECT_FALSE(m.interrupt());
    EXPECT_EQ(m.load(VI_V_CURRENT), 0u);
    EXPECT_EQ(m.load(VI_V_SYNC), 525u);
    // Other registers merge byte lanes.
    bus_store_word_masked(m.d, VI_V_SYNC, 0xAB000000, 0xFF000000);
    EXPECT_EQ(m.load(VI_V_SYNC), 0xAB00020Du);
}

TEST(Vi, FieldGeometryComesFromTheRegisters) {
    struct Case {
        u32 x_scale, y_scale;
        u32 width, height, hskip, format;
    };
    const Case cases[] = {
        {0x200, 0x400, 320, 237, 0, 2},
        {0x200, 0x800, 320, 474, 0, 2},
        {0x400, 0x800, 640, 474, 0xFFFFFEC0, 2},  // hskip is a u32 difference
        {0x000, 0x800, 0, 474, 320, 0},           // no width: no picture
        {0x200, 0x000, 320, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ViMachine m(true);
        m.program_picture(c.x_scale, c.y_scale, 0x100000);
        m.d->vi.field_countdown = 0;
        vi_field_event(&m.d->vi);
        const VideoField& f = m.window->field;
        EXPECT_EQ(m.window->fields, 1u);
        EXPECT_EQ(f.width, c.width) << c.x_scale << "/" << c.y_scale;
        EXPECT_EQ(f.height, c.height) << c.x_scale << "/" << c.y_scale;
        EXPECT_EQ(f.hskip, c.hskip) << c.x_scale << "/" << c.y_scale;
        EXPECT_EQ(f.format, c.format) << c.x_scale << "/" << c.y_scale;
        EXPECT_EQ(m.d->vi.width, c.width);
        EXPECT_EQ(m.d->vi.height, c.height);
        EXPECT_EQ(m.d->vi.hstart, 0x6Cu);
        EXPECT_EQ(m.d->vi.vend, 0x1FFu);
        EXPECT_TRUE(m.interrupt());
    }
    // Edges in the wrong order give huge but defined sizes.
    ViMachine m(true);
    m.program_picture(0x200, 0x400, 0);
    m.store(VI_H_START, 0x02EC006C);
    m.store(VI_V_START, 0x01FF0025);
    m.d->vi.field_countdown = 0;
    vi_field_event(&m.d->vi);
    EXPECT_EQ(m.window->field.height, 0x7FFFFF00u);  // (0x25 - 0x1FF as u32) >> 1, rounded to single precision
    EXPECT_EQ(m.window->field.format, 2u);
}

TEST(Vi, TheFieldShowsRdramFromTheOriginsLow24Bits) {
    // The window copies from the origin as far as RDRAM reaches (tests/host): the VI hands over all of
    // RDRAM and the origin as VI_ORIGIN gives it, even past RDRAM's end.
    for (u32 origin : {0x100000u, 0x7FF000u, 0x800000u, 0xFFFFFFu, 0x3F100000u}) {
        ViMachine m(true);
        m.program_picture(0x200, 0x400, origin);
        m.d->vi.field_countdown = 0;
        vi_field_event(&m.d->vi);
        const VideoField& f = m.window->field;
        EXPECT_EQ(f.rdram, m.d->ri.rdram) << origin;
        EXPECT_EQ(f.rdram_size, kRdramSize) << origin;
        EXPECT_EQ(f.origin, origin & 0xFFFFFF) << origin;  // bits above 23 ignored
        EXPECT_TRUE(m.interrupt());
    }
}

TEST(Vi, AClosedWindowEndsTheRunBeforeTheFieldDoesAnything) {
    ViMachine m(true);
    m.program_picture(0x200, 0x400, 0);
    m.window->quit = true;
    m.d->vi.field_countdown = 0;
    EXPECT_THROW(vi_field_event(&m.d->vi), RunLoopQuit);
    EXPECT_EQ(m.window->fields, 0u);
    EXPECT_FALSE(m.interrupt());
}

TEST(Vi, WithoutAWindowTheRateIsPrintedEverySixtyFields) {
    ViMachine m(false);
    testing::internal::CaptureStdout();
    for (u32 field = 1; field < 60; ++field) vi_field_work(&m.d->vi);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Measure the sixtieth field against a second ago, so the figure is checkable however long the
    // fields before it took: the elapsed time lies between 1000 ms and 1000 ms plus the call's own time.
    const u32 before = platform_milliseconds();
    m.d->vi.last_time = before - 1000;
    testing::internal::CaptureStdout();
    vi_field_work(&m.d->vi);
    const u32 after = platform_milliseconds();
    const std::string line = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(is_rate_line(line)) << line;
    const double rate = std::strtod(line.c_str() + 6, nullptr);
    EXPECT_GE(rate, 60000.0 / (1000 + (after - before)) - 0.01);
    EXPECT_LE(rate, 60.01);
    EXPECT_EQ(m.d->vi.vi_count, 0u);
}

// The line counter and the picture geometry are single-precision arithmetic; every instruction-set
// level must give the same values. The digest line is compared across the levels.
TEST(Vi, DigestOfLineCounterAndGeometry) {
    u64 hash = 0xCBF29CE484222325;
    auto mix = [&hash](u32 v) {
        for (int i = 0; i < 4; ++i) hash = (hash ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3;
    };
    for (u32 v_sync : {1u, 2u, 263u, 524u, 525u, 625u, 0x3FFu, 0xFFFFu})
        for (u32 countdown = 0; countdown <= kViFieldCountdown; countdown += 4099)
            mix(vi_current_line(v_sync, countdown));
    ViMachine m(true);
    m.program_picture(0, 0, 0x100000);
    for (u32 scale = 0; scale <= 0xFFF; scale += 37) {
        m.store(VI_X_SCALE, scale);
        m.store(VI_Y_SCALE, 0xFFF - scale);
        m.store(VI_H_START, (scale & 0x3FF) << 16 | ((scale * 7) & 0x3FF));
        m.store(VI_V_START, ((scale * 3) & 0x3FF) << 16 | ((scale * 5) & 0x3FF));
        vi_field_work(&m.d->vi);
        mix(m.window->field.width);
        mix(m.window->field.height);
        mix(m.window->field.hskip);
        mix(m.window->field.format);
    }
    // One anchor from the line-counter table, so a counter that is wrong at every level fails here too.
    EXPECT_EQ(vi_current_line(525, 520833), 262u);
    std::printf("digest vi line counter and geometry %016llx\n", static_cast<unsigned long long>(hash));
}
