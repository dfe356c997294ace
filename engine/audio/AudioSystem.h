#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioClip.h"

namespace engine {

class World;

// Where clips are played: a sound card through the platform's mixer, a recorder in tests, or
// nothing. Calls come from the main thread.
class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    // Makes the clip playable under `name`, replacing a clip of that name; false when the device
    // cannot take it.
    virtual bool Load(const std::string& name, const AudioClip& clip) = 0;
    // Starts the clip over whatever else is playing; volume in [0, 1]. False when it did not start
    // (unknown name, every voice busy).
    virtual bool Play(const std::string& name, float volume) = 0;
};

// The world's sounds: named clips, the device they play on and the player's on/off switch. Without
// a device, or while switched off, Play does nothing, so game code never asks whether sound exists.
class AudioSystem {
public:
    static AudioSystem& Of(World& world);
    static AudioSystem& Current();

    // Hands every clip added so far to the device; null removes the device.
    void SetDevice(std::shared_ptr<IAudioDevice> device);
    IAudioDevice* Device() const { return _device.get(); }

    // Adds or replaces a clip; it reaches the device at once when there is one.
    void AddClip(const std::string& name, std::shared_ptr<const AudioClip> clip);
    bool HasClip(const std::string& name) const { return _clips.contains(name); }

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }

    // Plays the named clip; false when switched off, without a device, for an unknown name (logged
    // once per name) or when the device did not start it.
    bool Play(const std::string& name, float volume = 1.0f);

private:
    void LoadOnDevice(const std::string& name, const AudioClip& clip);

    std::shared_ptr<IAudioDevice> _device;
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> _clips;
    std::set<std::string> _warned;
    bool _enabled = true;
};

}  // namespace engine
