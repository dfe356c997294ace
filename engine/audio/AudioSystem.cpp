/*
 * Keeps the world's clips by name and mirrors them onto the current device, so clips and device
 * may arrive in either order: a new device receives the stored clips, and a new clip goes to the
 * present device. Play tests the switch and the device before the name, so a missing clip is
 * reported only while sound could be heard. A clip the device refused stays in the table.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <utility>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"

namespace engine {

AudioSystem& AudioSystem::Of(World& world) {
    return world.Statics<AudioSystem>();
}

AudioSystem& AudioSystem::Current() {
    return Of(World::Current());
}

void AudioSystem::SetDevice(std::shared_ptr<IAudioDevice> device) {
    _device = std::move(device);
    for (const auto& [name, clip] : _clips) {
        LoadOnDevice(name, *clip);
    }
}

void AudioSystem::AddClip(const std::string& name, std::shared_ptr<const AudioClip> clip) {
    if (!clip) {
        return;
    }
    _clips[name] = clip;
    LoadOnDevice(name, *clip);
}

void AudioSystem::LoadOnDevice(const std::string& name, const AudioClip& clip) {
    if (_device && !_device->Load(name, clip)) {
        Log().Warning("Audio: the device refused the clip \"" + name + "\"; it stays silent");
    }
}

bool AudioSystem::Play(const std::string& name, float volume) {
    if (!_enabled || !_device) {
        return false;
    }
    if (!_clips.contains(name)) {
        // A typo in a clip name would otherwise be silence nobody notices.
        if (_warned.insert(name).second) {
            Log().Warning("Audio: there is no clip named \"" + name + "\"");
        }
        return false;
    }
    return _device->Play(name, std::clamp(volume, 0.0f, 1.0f));
}

}  // namespace engine
