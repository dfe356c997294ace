/*
 * Checks how clips of float samples become 16-bit frames for a device, then runs the mixer itself
 * on SDL's dummy driver. Conversion is a static call that needs no open device, so a table of
 * cases covers it. The mixer test is one sequence in which later steps rely on the voices and
 * clips left by earlier ones: open, load, fill both voices, replace the clip, close and open
 * again.
 */
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/sdl/SdlAudio.h"

namespace backends {
namespace {

engine::AudioClip Clip(int rate, std::vector<float> samples) {
    engine::AudioClip clip;
    clip.SampleRate = rate;
    clip.Samples = std::move(samples);
    return clip;
}

TEST(SdlAudioConvert, MonoFloatBecomesInterleaved16BitAtTheDeviceRate) {
    struct Case {
        const char* Name;
        engine::AudioClip Clip;
        int Rate;
        int Channels;
        std::vector<short> Frames;
    };
    // Samples scale by 32767, so 0.5 gives 16383.5, rounded to 16384, and -1 gives -32767.
    // Doubling the rate turns 3 samples into 6 frames; the last has no next sample to blend with
    // and holds the final 0.
    const Case cases[] = {
        {"same rate, copied to both channels",
         Clip(100, {0.0f, 0.5f, -1.0f}),
         100,
         2,
         {0, 0, 16384, 16384, -32767, -32767}},
        {"twice the rate: every other frame lies halfway",
         Clip(50, {0.0f, 1.0f, 0.0f}),
         100,
         1,
         {0, 16384, 32767, 16384, 0, 0}},
        {"half the rate: every other sample", Clip(100, {0.0f, 0.25f, 0.5f, 0.75f}), 50, 1, {0, 16384}},
        {"out-of-range and broken samples are clamped or silenced",
         Clip(10, {3.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}),
         10,
         1,
         {32767, -32767, 0}},
        {"no samples", Clip(100, {}), 100, 2, {}},
        {"no sample rate", Clip(0, {0.5f}), 100, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SdlAudioDevice::Convert(c.Clip, c.Rate, c.Channels), c.Frames);
    }
}

// The real mixer on SDL's silent driver: what headless runs use.
TEST(SdlAudioDevice, PlaysLoadedClipsOnFreeVoicesOnTheSilentDriver) {
    std::string error;
    SdlAudioOptions options;
    options.Driver = "dummy";
    // With just two voices, the third Play below has to be refused.
    options.Voices = 2;
    std::shared_ptr<SdlAudioDevice> device = SdlAudioDevice::Open(options, error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(device->DriverName(), "dummy");
    EXPECT_EQ(device->Frequency(), options.Frequency);

    std::string second;
    EXPECT_EQ(SdlAudioDevice::Open(options, second), nullptr) << "one mixer per process";
    EXPECT_EQ(second, "the sound mixer is already open");

    // Long enough to keep its voice busy for the whole test.
    EXPECT_TRUE(device->Load("hum", Clip(44100, std::vector<float>(44100 * 5, 0.1f))));
    EXPECT_FALSE(device->Load("nothing", Clip(44100, {})));
    EXPECT_FALSE(device->Play("nothing", 1.0f));
    EXPECT_FALSE(device->Play("unknown", 1.0f));

    EXPECT_TRUE(device->Play("hum", 0.5f));
    EXPECT_TRUE(device->Play("hum", 1.0f));
    EXPECT_FALSE(device->Play("hum", 1.0f)) << "both voices are busy";
    // Replacing a clip stops the voices that play it, so they are free again.
    EXPECT_TRUE(device->Load("hum", Clip(44100, std::vector<float>(44100 * 5, -0.1f))));
    EXPECT_TRUE(device->Play("hum", 1.0f));

    // Dropping the only owner closes the mixer, which must happen before Open can succeed again in
    // this process.
    device.reset();
    std::shared_ptr<SdlAudioDevice> again = SdlAudioDevice::Open(options, error);
    EXPECT_NE(again, nullptr) << "closed, the mixer opens again: " << error;
}

}  // namespace
}  // namespace backends
