/*
 * Checks the sounds the game makes in code, from single tones up to the finished set. The first
 * tests give Synthesize, MixDown and Normalize small inputs whose results can be worked out by
 * hand. The later ones hold every clip of GameSounds to common limits and then install the set in
 * a world with a recording device, which notes what was loaded and played. Pitch is measured from
 * the samples themselves by PitchBetween, so no audio hardware is needed.
 */
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/scene/World.h"
#include "game/audio/GameSounds.h"
#include "game/audio/SoundSynth.h"

namespace zolvane {
namespace {

// The pitch heard between two times: zero crossings, two per period.
float PitchBetween(const engine::AudioClip& clip, float from, float to) {
    // A tone of 1000 Hz crosses zero about 200 times in 0.1 s, and 200 / (2 * 0.1) gives 1000
    // again. The range must lie inside the clip: the end is cut to the last sample, but the count
    // is still divided by the full time asked for, so the pitch would read too low.
    const auto first = static_cast<std::size_t>(from * static_cast<float>(clip.SampleRate));
    const auto last =
        std::min(clip.Samples.size(), static_cast<std::size_t>(to * static_cast<float>(clip.SampleRate)));
    int crossings = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        // Zero counts as positive, so a sample of exactly 0 between a negative and a positive one
        // gives one crossing and not two.
        crossings += (clip.Samples[i - 1] < 0.0f) != (clip.Samples[i] < 0.0f) ? 1 : 0;
    }
    return static_cast<float>(crossings) / (2.0f * (to - from));
}

TEST(SoundSynth, ThePitchGlidesFromStartToEnd) {
    struct Case {
        float StartHz;
        float EndHz;
    };
    for (const Case c : {Case{200.0f, 800.0f}, Case{900.0f, 300.0f}, Case{440.0f, 440.0f}}) {
        SCOPED_TRACE(std::to_string(c.StartHz) + " to " + std::to_string(c.EndHz));
        ToneSpec tone;
        tone.StartHz = c.StartHz;
        tone.EndHz = c.EndHz;
        tone.Seconds = 1.0f;
        tone.DecayPerSecond = 0.0f;
        const engine::AudioClip clip = Synthesize(tone);
        ASSERT_EQ(clip.Samples.size(), 44100u);
        // Over 40 ms the glide moves the pitch by under 6 %, so the ends are measured closely.
        EXPECT_NEAR(PitchBetween(clip, 0.0f, 0.04f), c.StartHz, c.StartHz * 0.08f);
        EXPECT_NEAR(PitchBetween(clip, 0.96f, 1.0f), c.EndHz, c.EndHz * 0.08f);
        // For 200 to 800 Hz the middle is sqrt(200 * 800) = 400 Hz; a glide even in hertz would
        // give 500 and fail. In a window of 0.04 s one crossing is worth 12.5 Hz, so the tolerance
        // of 16 Hz leaves room for a miscount of one.
        EXPECT_NEAR(PitchBetween(clip, 0.48f, 0.52f), std::sqrt(c.StartHz * c.EndHz), c.StartHz * 0.08f)
            << "halfway through, the geometric middle: the glide is even to the ear";
    }
}

TEST(SoundSynth, EnvelopeOvertonesAndMixing) {
    ToneSpec tone;
    tone.StartHz = tone.EndHz = 1000.0f;
    tone.Seconds = 0.5f;
    tone.AttackSeconds = 0.01f;
    tone.DecayPerSecond = 8.0f;
    // An overtone above half the sample rate would fold back; it is left out, so the tone is pure.
    tone.Partials = {{1.0f, 1.0f, 1.0f}, {30.0f, 1.0f, 1.0f}};
    // Half the sample rate is 22050 Hz, while the second partial would lie at 30 * 1000 = 30000
    // Hz. Had it been kept, the folded tone would upset the pitch measured below.
    const engine::AudioClip clip = Synthesize(tone);
    EXPECT_NEAR(PitchBetween(clip, 0.1f, 0.2f), 1000.0f, 30.0f);
    EXPECT_LT(clip.Peak(), 1.0f);
    EXPECT_FLOAT_EQ(clip.Samples.front(), 0.0f) << "the attack starts from silence";
    EXPECT_LT(std::abs(clip.Samples.back()), 1e-3f) << "the end fades out: no click";

    // Clips mixed at their places: the second starts 0.25 s in and the mix is as long as both.
    engine::AudioClip one;
    one.Samples = {0.5f, 0.5f};
    engine::AudioClip two;
    two.Samples = {0.25f, 0.25f};
    // At 4 samples a second, 0.25 s is exactly one sample. The second clip therefore overlaps the
    // last sample of the first: 0.5, then 0.5 + 0.25 = 0.75, then 0.25 alone.
    one.SampleRate = two.SampleRate = 4;
    const engine::AudioClip mix = MixDown({{0.0f, one}, {0.25f, two}});
    EXPECT_EQ(mix.Samples, (std::vector<float>{0.5f, 0.75f, 0.25f}));

    engine::AudioClip loud = mix;
    Normalize(loud, 0.3f);
    EXPECT_FLOAT_EQ(loud.Peak(), 0.3f);
    // Silence has a peak of 0, and scaling by target / peak would turn it into values that are not
    // numbers; it has to stay as it is.
    engine::AudioClip silent;
    silent.Samples = {0.0f, 0.0f};
    Normalize(silent, 0.3f);
    EXPECT_EQ(silent.Samples, (std::vector<float>{0.0f, 0.0f}));
}

// Every sound of the game is short, never clips, starts and ends without a click, and the refusal
// is the softest of them.
TEST(GameSounds, EverySoundIsShortCleanAndBalanced) {
    const float refusedPeak = GameSounds::Clip(Sound::Refused).Peak();
    std::set<std::string> names;
    for (const Sound sound : GameSounds::All) {
        const std::string name = GameSounds::Name(sound);
        SCOPED_TRACE(name);
        names.insert(name);
        const engine::AudioClip& clip = GameSounds::Clip(sound);
        EXPECT_EQ(clip.SampleRate, engine::AudioClip::DefaultSampleRate);
        EXPECT_GT(clip.DurationSeconds(), 0.03f);
        EXPECT_LT(clip.DurationSeconds(), 1.3f);
        for (const float sample : clip.Samples) {
            ASSERT_TRUE(std::isfinite(sample));
        }
        EXPECT_GT(clip.Peak(), 0.2f);
        EXPECT_LE(clip.Peak(), 0.5f) << "room for a few sounds at once";
        EXPECT_LT(std::abs(clip.Samples.front()), 0.05f);
        // Looks at the last ten samples, not just the final one. The unsigned subtraction needs a
        // clip of at least ten samples; 0.03 s at 44100 Hz is already 1323.
        for (std::size_t i = clip.Samples.size() - 10; i < clip.Samples.size(); ++i) {
            EXPECT_LT(std::abs(clip.Samples[i]), 0.01f) << "sample " << i;
        }
        // The refusal is left out because it cannot be softer than itself.
        if (sound != Sound::Refused) {
            EXPECT_LT(refusedPeak, clip.Peak()) << "the refusal is soft";
        }
    }
    // The set drops repeated names, so equal sizes prove that each sound has a name of its own.
    EXPECT_EQ(names.size(), GameSounds::All.size());

    const engine::AudioClip& pickUp = GameSounds::Clip(Sound::PickUp);
    EXPECT_LT(PitchBetween(pickUp, 0.0f, 0.03f), PitchBetween(pickUp, 0.06f, 0.09f)) << "the pick-up rises";
}

TEST(GameSounds, InstallGivesTheWorldEverySoundAndPlayUsesIt) {
    engine::World world;
    auto device = std::make_shared<engine::RecordingAudioDevice>();
    engine::AudioSystem& audio = engine::AudioSystem::Of(world);
    audio.SetDevice(device);
    GameSounds::Install(audio);
    EXPECT_EQ(device->Loaded().size(), GameSounds::All.size());
    for (const Sound sound : GameSounds::All) {
        // The number of samples is compared under each name, which would show a clip loaded under
        // the wrong name when the lengths differ.
        EXPECT_EQ(device->Loaded().at(GameSounds::Name(sound)), GameSounds::Clip(sound).Samples.size());
    }
    EXPECT_TRUE(GameSounds::Play(Sound::Win));
    audio.SetEnabled(false);
    EXPECT_FALSE(GameSounds::Play(Sound::Gift));
    // The list holds the win alone, so the sound refused while audio was off never reached the
    // device.
    EXPECT_EQ(device->PlayedNames(), std::vector<std::string>{"win"});
}

}  // namespace
}  // namespace zolvane
