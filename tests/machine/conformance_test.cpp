// The third-party conformance cartridges, booted by the open boot ROM: after they settle, the frame the
// VI hands over must equal the published screen (its first 474 lines, all the window shows), so every
// result cell reads PASS, in the single-thread loop and in two-thread mode. The cartridges come from
// the folder ORVEX_TESTROMS names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "support/boot_machine.h"

namespace {

constexpr std::uint32_t kSettleFields = 120;

class Conformance : public testing::TestWithParam<std::tuple<const char*, RunThreads>> {};

std::uint64_t differing_pixels(const Frame& a, const Frame& b) {
    if (a.width != b.width || a.height != b.height) return ~std::uint64_t{0};
    std::uint64_t count = 0;
    for (std::size_t p = 0; p + 2 < a.rgb.size(); p += 3)
        count += a.rgb[p] != b.rgb[p] || a.rgb[p + 1] != b.rgb[p + 1] || a.rgb[p + 2] != b.rgb[p + 2];
    return count;
}

}  // namespace

TEST_P(Conformance, ShowsThePublishedScreen) {
    const std::string folder = testroms_folder();
    if (folder.empty()) GTEST_SKIP() << "ORVEX_TESTROMS is not set: the conformance cartridges are not run";
    const std::string name = std::get<0>(GetParam());
    const RunThreads threads = std::get<1>(GetParam());
    BootImages images(read_file(folder + "/" + name + ".z64"));
    ASSERT_FALSE(images.cart.empty()) << folder << "/" << name << ".z64 is missing";
    const Frame expected = frame_crop(frame_read_ppm(folder + "/" + name + ".expected.ppm"), kShownLines);
    ASSERT_EQ(expected.height, kShownLines) << name << ".expected.ppm is missing or malformed";

    FrameReader reader;
    DevicePtr device = make_device(images.config(reader.with_window(headless_config())));
    // By then the program has long finished drawing its table.
    const Frame frame = reader.run(device.get(), kSettleFields, threads);
    const std::uint64_t differing = differing_pixels(frame, expected);
    if (differing != 0) {
        const char* level = std::getenv("ORVEX_LEVEL");
        const std::string actual = std::string(ORVEX_BINARY_DIR) + "/" + name + "." + (level ? level : "sse2") +
                                   (threads == RunThreads::Two ? ".two-threads" : "") + ".actual.ppm";
        frame_write_ppm(actual, frame);
        ADD_FAILURE() << name << ": after " << kSettleFields << " fields the frame (" << frame.width << " x "
                      << frame.height << ") differs from the published screen in " << differing
                      << " pixels; written to " << actual;
    }
}

INSTANTIATE_TEST_SUITE_P(TestRoms, Conformance,
                         testing::Combine(testing::Values("CPUADDU", "CPUAND", "CPUDADDU", "CPUDIVU", "CPUDMULTU",
                                                          "CPUMULTU", "CPUNOR", "CPUOR", "CPUSUBU", "CPUXOR"),
                                          testing::Values(RunThreads::One, RunThreads::Two)),
                         [](const testing::TestParamInfo<Conformance::ParamType>& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == RunThreads::Two ? "_TwoThreads" : "");
                         });
