#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"

struct Mix_Chunk;

namespace backends {

struct SdlAudioOptions {
    // An SDL audio driver ("dummy" plays into nothing, for headless runs); empty: the platform's.
    std::string Driver;
    int Frequency = 44100;
    // Sounds that can play at once; a sound asked for while all are busy is dropped.
    int Voices = 12;
};

// Plays clips through SDL_mixer. Clips are converted once, when loaded, to the device's own
// format (16-bit stereo at its rate), so playing one is only a mixer call. One device at a time:
// the mixer is a process-wide service.
class SdlAudioDevice : public engine::IAudioDevice {
public:
    // Null, with the reason in `error`, when there is no sound device or the mixer is already open.
    static std::shared_ptr<SdlAudioDevice> Open(const SdlAudioOptions& options, std::string& error);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool Load(const std::string& name, const engine::AudioClip& clip) override;
    bool Play(const std::string& name, float volume) override;

    // The driver SDL chose and the device's sample rate.
    const std::string& DriverName() const { return _driver; }
    int Frequency() const { return _frequency; }

    // Mono float samples at `fromRate` as interleaved signed 16-bit frames of `channels` at `toRate`
    // (linear interpolation); exposed for tests.
    static std::vector<short> Convert(const engine::AudioClip& clip, int toRate, int channels);

private:
    SdlAudioDevice() = default;
    struct Loaded {
        std::vector<short> Frames;
        Mix_Chunk* Chunk = nullptr;
    };
    void Release(Loaded& loaded);

    std::string _driver;
    int _frequency = 0;
    int _channels = 0;
    int _voices = 0;
    std::map<std::string, std::unique_ptr<Loaded>> _clips;
};

}  // namespace backends
