/*
 * Checks the path of a sound from a named clip through a world's audio system to the output
 * device, with a recording device standing at the end to tell what was loaded and played. A sound
 * plays when its clip is known, a device is set and the system is switched on. Clips belong to the
 * system, not the device, so one added early is still delivered when a device arrives.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/log/Logger.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// The samples all have the same value; the tests tell clips apart by their length, which is what
// the recording device reports.
std::shared_ptr<const AudioClip> ClipOf(std::size_t samples) {
    auto clip = std::make_shared<AudioClip>();
    clip->Samples.assign(samples, 0.25f);
    return clip;
}

// Works on captured entries, so capture must be on before the calls whose warnings are to be
// counted.
int Warnings(World& world) {
    int count = 0;
    for (const LogEntry& entry : world.GetLogger().Captured()) {
        count += entry.Level == LogLevel::Warning ? 1 : 0;
    }
    return count;
}

class AudioSystemTest : public ::testing::Test {
protected:
    AudioSystemTest() {
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
    }
    World world;
    // Members are initialised in the order they are declared, so world has to stay above this
    // reference, which is looked up from it.
    AudioSystem& audio = AudioSystem::Of(world);
    std::shared_ptr<RecordingAudioDevice> device = std::make_shared<RecordingAudioDevice>();
};

// Clips reach the device whichever comes first, and a replaced clip reaches it again.
TEST_F(AudioSystemTest, EveryClipReachesTheDeviceWhicheverComesFirst) {
    audio.AddClip("early", ClipOf(10));
    audio.SetDevice(device);
    audio.AddClip("late", ClipOf(20));
    audio.AddClip("early", ClipOf(30));
    // The second "early" replaces the first under the same name, so its size reads 30 and not 10,
    // and the map still has two entries.
    EXPECT_EQ(device->Loaded(), (std::map<std::string, std::size_t>{{"early", 30}, {"late", 20}}));
    EXPECT_TRUE(audio.Play("early"));
    EXPECT_TRUE(audio.Play("late"));
    EXPECT_EQ(device->PlayedNames(), (std::vector<std::string>{"early", "late"}));
}

TEST_F(AudioSystemTest, PlaysOnlyKnownClipsWithADeviceWhileSwitchedOn) {
    audio.AddClip("tick", ClipOf(10));
    EXPECT_FALSE(audio.Play("tick")) << "no device yet";

    audio.SetDevice(device);
    audio.SetEnabled(false);
    EXPECT_FALSE(audio.Play("tick")) << "switched off";
    audio.SetEnabled(true);
    EXPECT_TRUE(audio.Play("tick"));

    // An unknown name plays nothing and is logged once, not on every call.
    EXPECT_FALSE(audio.Play("tock"));
    EXPECT_FALSE(audio.Play("tock"));
    EXPECT_EQ(Warnings(world), 1);

    audio.SetDevice(nullptr);
    EXPECT_FALSE(audio.Play("tick")) << "device removed";
    EXPECT_EQ(device->PlayedNames(), std::vector<std::string>{"tick"});
}

TEST_F(AudioSystemTest, VolumeReachesTheDeviceWithinZeroToOne) {
    audio.SetDevice(device);
    audio.AddClip("tick", ClipOf(10));
    // Out-of-range volumes are clamped and still played, not refused: 2 becomes 1 and -1 becomes
    // 0.
    for (const float volume : {0.5f, 2.0f, -1.0f}) {
        audio.Play("tick", volume);
    }
    ASSERT_EQ(device->PlayedSounds().size(), 3u);
    EXPECT_FLOAT_EQ(device->PlayedSounds()[0].Volume, 0.5f);
    EXPECT_FLOAT_EQ(device->PlayedSounds()[1].Volume, 1.0f);
    EXPECT_FLOAT_EQ(device->PlayedSounds()[2].Volume, 0.0f);
}

// Each world has its own sounds and switch: a test's world never hears another's.
TEST_F(AudioSystemTest, EachWorldHasItsOwn) {
    audio.SetDevice(device);
    audio.AddClip("tick", ClipOf(10));
    audio.SetEnabled(false);
    {
        // Constructing a second world makes it the current one, and leaving the block hands that
        // role back, which is why the same call to Current finds the disabled system again
        // afterwards.
        World other;
        EXPECT_TRUE(AudioSystem::Current().Enabled());
        EXPECT_FALSE(AudioSystem::Current().HasClip("tick"));
        EXPECT_EQ(AudioSystem::Current().Device(), nullptr);
    }
    EXPECT_FALSE(AudioSystem::Current().Enabled());
}

TEST(AudioClipTest, DurationAndPeak) {
    AudioClip clip;
    clip.SampleRate = 100;
    clip.Samples = {0.0f, -0.75f, 0.5f, 0.0f};
    // Four samples at 100 per second last 0.04 s. The peak is taken from absolute values, so -0.75
    // wins over 0.5.
    EXPECT_FLOAT_EQ(clip.DurationSeconds(), 0.04f);
    EXPECT_FLOAT_EQ(clip.Peak(), 0.75f);
    // A rate of zero must give a duration of zero instead of a division by zero.
    clip.SampleRate = 0;
    EXPECT_FLOAT_EQ(clip.DurationSeconds(), 0.0f);
}

}  // namespace
}  // namespace engine
