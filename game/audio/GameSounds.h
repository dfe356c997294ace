#pragma once

#include <array>

#include "engine/audio/AudioClip.h"

namespace engine {
class AudioSystem;
}

namespace zolvane {

enum class Sound { PickUp, Land, Refused, Locked, Win, Button, Gift };

// The game's sound bank: every sound is synthesised in code, once per process, the first time it
// is asked for, and handed to a world's audio system by Install.
class GameSounds {
public:
    static constexpr std::array<Sound, 7> All{Sound::PickUp, Sound::Land,   Sound::Refused, Sound::Locked,
                                              Sound::Win,    Sound::Button, Sound::Gift};

    // The clip's name in the audio system.
    static const char* Name(Sound sound);
    // The bank's clip, made on first use.
    static const engine::AudioClip& Clip(Sound sound);
    // Renders the sound afresh (what the bank does once; for measuring).
    static engine::AudioClip Make(Sound sound);
    // Adds every sound to the audio system.
    static void Install(engine::AudioSystem& audio);
    // Plays the sound in the current world; nothing while sound is off or there is no device.
    static bool Play(Sound sound, float volume = 1.0f);
};

}  // namespace zolvane
