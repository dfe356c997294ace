#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"

namespace engine {

// A device that plays nothing and remembers what it was asked: the clips loaded and every sound
// started, in order. For tests and headless checks.
class RecordingAudioDevice : public IAudioDevice {
public:
    struct Played {
        std::string Name;
        float Volume = 1.0f;
    };

    bool Load(const std::string& name, const AudioClip& clip) override;
    bool Play(const std::string& name, float volume) override;

    const std::vector<Played>& PlayedSounds() const { return _played; }
    // The names of the sounds played so far, in order.
    std::vector<std::string> PlayedNames() const;
    void ClearPlayed() { _played.clear(); }
    // Sample counts of the clips loaded, by name.
    const std::map<std::string, std::size_t>& Loaded() const { return _loaded; }

private:
    std::map<std::string, std::size_t> _loaded;
    std::vector<Played> _played;
};

}  // namespace engine
