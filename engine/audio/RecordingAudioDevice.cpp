/*
 * Notes loads and accepted plays in memory instead of making sound. Play refuses a name that Load
 * has not seen, so callers meet the failure a real device may give.
 */
#include "engine/audio/RecordingAudioDevice.h"

namespace engine {

bool RecordingAudioDevice::Load(const std::string& name, const AudioClip& clip) {
    // Loading a name again overwrites its count.
    _loaded[name] = clip.Samples.size();
    return true;
}

bool RecordingAudioDevice::Play(const std::string& name, float volume) {
    if (!_loaded.contains(name)) {
        return false;
    }
    _played.push_back({name, volume});
    return true;
}

std::vector<std::string> RecordingAudioDevice::PlayedNames() const {
    std::vector<std::string> names;
    names.reserve(_played.size());
    for (const Played& played : _played) {
        names.push_back(played.Name);
    }
    return names;
}

}  // namespace engine
