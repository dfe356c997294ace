#include "game/audio/GameSounds.h"

#include <memory>

#include "engine/audio/AudioSystem.h"
#include "game/audio/SoundSynth.h"

namespace zolvane {

namespace {

// Notes of the win and lock chimes (equal temperament, A4 = 440 Hz).
constexpr float C5 = 523.25f;
constexpr float E5 = 659.26f;
constexpr float G5 = 783.99f;
constexpr float C6 = 1046.50f;
constexpr float G6 = 1567.98f;
constexpr float E7 = 2637.02f;
constexpr float G7 = 3135.96f;
constexpr float C8 = 4186.01f;

// A warm tone: the fundamental with a soft octave and twelfth.
const std::vector<Partial> Warm{{1.0f, 1.0f, 1.0f}, {2.0f, 0.28f, 1.6f}, {3.0f, 0.08f, 2.2f}};
// A bell: inharmonic overtones that die fast, leaving the fundamental ringing.
const std::vector<Partial> Bell{{1.0f, 1.0f, 1.0f}, {2.76f, 0.35f, 2.5f}, {5.40f, 0.12f, 4.0f}};
// A hollow, wooden tone: odd partials only.
const std::vector<Partial> Hollow{{1.0f, 1.0f, 1.0f}, {3.0f, 0.22f, 1.8f}, {5.0f, 0.07f, 2.5f}};

ToneSpec Tone(float startHz, float endHz, float seconds, float decay, std::vector<Partial> partials) {
    ToneSpec tone;
    tone.StartHz = startHz;
    tone.EndHz = endHz;
    tone.Seconds = seconds;
    tone.DecayPerSecond = decay;
    tone.Partials = std::move(partials);
    return tone;
}

engine::AudioClip Finished(engine::AudioClip clip, float peak) {
    Normalize(clip, peak);
    return clip;
}

// A quick upward bloop: the hoop leaves its stick.
engine::AudioClip MakePickUp() {
    return Finished(Synthesize(Tone(480.0f, 900.0f, 0.10f, 16.0f, Warm)), 0.42f);
}

// A short wooden knock that drops in pitch: the hoop settles on a stack.
engine::AudioClip MakeLand() {
    ToneSpec tone = Tone(300.0f, 190.0f, 0.14f, 30.0f, Hollow);
    tone.Noise = 0.6f;
    tone.NoiseDecayPerSecond = 140.0f;
    return Finished(Synthesize(tone), 0.48f);
}

// Two soft, low, falling bumps: "no". Quieter than the rest; a refusal is not a punishment.
engine::AudioClip MakeRefused() {
    ToneSpec first = Tone(240.0f, 200.0f, 0.09f, 22.0f, Hollow);
    first.AttackSeconds = 0.008f;
    ToneSpec second = Tone(200.0f, 160.0f, 0.12f, 20.0f, Hollow);
    second.AttackSeconds = 0.008f;
    return Finished(MixDown({{0.0f, Synthesize(first)}, {0.11f, Synthesize(second)}}), 0.28f);
}

// A bright two-note chime: a tower is full of one colour.
engine::AudioClip MakeLocked() {
    ToneSpec low = Tone(C6, C6, 0.45f, 7.0f, Bell);
    ToneSpec high = Tone(G6, G6, 0.55f, 6.0f, Bell);
    high.Gain = 0.8f;
    return Finished(MixDown({{0.0f, Synthesize(low)}, {0.07f, Synthesize(high)}}), 0.40f);
}

// A rising major arpeggio whose last note rings on with a little vibrato.
engine::AudioClip MakeWin() {
    std::vector<Placed> notes;
    const float steps[] = {C5, E5, G5};
    for (int i = 0; i < 3; ++i) {
        notes.push_back(
            {0.1f * static_cast<float>(i), Synthesize(Tone(steps[i], steps[i], 0.4f, 6.0f, Warm))});
    }
    ToneSpec last = Tone(C6, C6, 0.9f, 3.2f, Warm);
    last.VibratoHz = 5.5f;
    last.VibratoDepth = 0.004f;
    notes.push_back({0.3f, Synthesize(last)});
    return Finished(MixDown(notes), 0.45f);
}

// A tiny pop for a button.
engine::AudioClip MakeButton() {
    return Finished(Synthesize(Tone(950.0f, 620.0f, 0.05f, 55.0f, Warm)), 0.32f);
}

// An upward whoosh with a sparkle of high bells on top: a present.
engine::AudioClip MakeGift() {
    ToneSpec sweep = Tone(420.0f, 1400.0f, 0.32f, 5.0f, Warm);
    sweep.AttackSeconds = 0.05f;
    std::vector<Placed> parts{{0.0f, Synthesize(sweep)}};
    const float sparkles[] = {E7, G7, C8};
    for (int i = 0; i < 3; ++i) {
        ToneSpec bell = Tone(sparkles[i], sparkles[i], 0.35f, 9.0f, Bell);
        bell.Gain = 0.45f;
        parts.push_back({0.16f + 0.07f * static_cast<float>(i), Synthesize(bell)});
    }
    return Finished(MixDown(parts), 0.38f);
}

engine::AudioClip Render(Sound sound) {
    switch (sound) {
        case Sound::PickUp:
            return MakePickUp();
        case Sound::Land:
            return MakeLand();
        case Sound::Refused:
            return MakeRefused();
        case Sound::Locked:
            return MakeLocked();
        case Sound::Win:
            return MakeWin();
        case Sound::Button:
            return MakeButton();
        case Sound::Gift:
            return MakeGift();
    }
    return {};
}

struct Bank {
    std::array<std::shared_ptr<const engine::AudioClip>, GameSounds::All.size()> Clips;
    Bank() {
        for (const Sound sound : GameSounds::All) {
            Clips[static_cast<std::size_t>(sound)] = std::make_shared<const engine::AudioClip>(Render(sound));
        }
    }
};

// Made once per process and never changed, so worlds (and threads) share it.
const Bank& TheBank() {
    static const Bank bank;
    return bank;
}

}  // namespace

const char* GameSounds::Name(Sound sound) {
    switch (sound) {
        case Sound::PickUp:
            return "pickup";
        case Sound::Land:
            return "land";
        case Sound::Refused:
            return "refused";
        case Sound::Locked:
            return "locked";
        case Sound::Win:
            return "win";
        case Sound::Button:
            return "button";
        case Sound::Gift:
            return "gift";
    }
    return "";
}

engine::AudioClip GameSounds::Make(Sound sound) {
    return Render(sound);
}

const engine::AudioClip& GameSounds::Clip(Sound sound) {
    return *TheBank().Clips[static_cast<std::size_t>(sound)];
}

void GameSounds::Install(engine::AudioSystem& audio) {
    for (const Sound sound : All) {
        audio.AddClip(Name(sound), TheBank().Clips[static_cast<std::size_t>(sound)]);
    }
}

bool GameSounds::Play(Sound sound, float volume) {
    return engine::AudioSystem::Current().Play(Name(sound), volume);
}

}  // namespace zolvane
