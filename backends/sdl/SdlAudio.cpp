#include "backends/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace backends {

namespace {

// Small enough that a tap and its sound feel like one thing (about 12 ms at 44.1 kHz).
constexpr int ChunkFrames = 512;
constexpr int DeviceChannels = 2;

// SDL_mixer has one output for the whole process.
bool mixerInUse = false;

// Sets the audio driver hint for the length of a scope, then puts back what was there.
class DriverHint {
public:
    explicit DriverHint(const std::string& driver) {
        if (driver.empty()) {
            return;
        }
        if (const char* previous = SDL_GetHint(SDL_HINT_AUDIODRIVER)) {
            _previous = previous;
        }
        _set = true;
        SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
    }
    ~DriverHint() {
        if (_set) {
            SDL_SetHint(SDL_HINT_AUDIODRIVER, _previous ? _previous->c_str() : nullptr);
        }
    }
    DriverHint(const DriverHint&) = delete;
    DriverHint& operator=(const DriverHint&) = delete;

private:
    bool _set = false;
    std::optional<std::string> _previous;
};

}  // namespace

std::shared_ptr<SdlAudioDevice> SdlAudioDevice::Open(const SdlAudioOptions& options, std::string& error) {
    if (mixerInUse) {
        error = "the sound mixer is already open";
        return nullptr;
    }
    {
        const DriverHint hint(options.Driver);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("SDL cannot start audio: ") + SDL_GetError();
            return nullptr;
        }
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string driverName = driver ? driver : "";
    // Audio that was already running keeps its driver; a headless run must not play out loud.
    if (!options.Driver.empty() && driverName != options.Driver) {
        error = "audio runs on the \"" + driverName + "\" driver, not \"" + options.Driver + "\"";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // No format changes allowed: SDL converts for the hardware, and our buffers stay as made.
    if (Mix_OpenAudioDevice(std::max(options.Frequency, 8000), AUDIO_S16SYS, DeviceChannels, ChunkFrames,
                            nullptr, 0) != 0) {
        error = std::string("the sound device cannot open: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::shared_ptr<SdlAudioDevice> device(new SdlAudioDevice());
    device->_driver = driverName;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    device->_frequency = frequency;
    device->_channels = channels;
    device->_voices = Mix_AllocateChannels(std::max(options.Voices, 1));
    mixerInUse = true;
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    Mix_HaltChannel(-1);
    for (auto& [name, loaded] : _clips) {
        Release(*loaded);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixerInUse = false;
}

void SdlAudioDevice::Release(Loaded& loaded) {
    if (loaded.Chunk) {
        // Stops every voice still playing the chunk before its samples go.
        Mix_FreeChunk(loaded.Chunk);
        loaded.Chunk = nullptr;
    }
}

std::vector<short> SdlAudioDevice::Convert(const engine::AudioClip& clip, int toRate, int channels) {
    std::vector<short> frames;
    const std::size_t count = clip.Samples.size();
    if (count == 0 || clip.SampleRate <= 0 || toRate <= 0 || channels <= 0) {
        return frames;
    }
    const double step = static_cast<double>(clip.SampleRate) / static_cast<double>(toRate);
    const auto out = static_cast<std::size_t>(std::ceil(static_cast<double>(count) / step));
    frames.reserve(out * static_cast<std::size_t>(channels));
    for (std::size_t j = 0; j < out; ++j) {
        const double at = static_cast<double>(j) * step;
        const auto i = std::min(static_cast<std::size_t>(at), count - 1);
        const float next = i + 1 < count ? clip.Samples[i + 1] : clip.Samples[i];
        const float frac = static_cast<float>(at - static_cast<double>(i));
        // On a sample exactly, that sample alone: a broken neighbour must not spoil it.
        float value = frac > 0.0f ? clip.Samples[i] + (next - clip.Samples[i]) * frac : clip.Samples[i];
        value = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
        const auto sample = static_cast<short>(std::lround(value * 32767.0f));
        for (int c = 0; c < channels; ++c) {
            frames.push_back(sample);
        }
    }
    return frames;
}

bool SdlAudioDevice::Load(const std::string& name, const engine::AudioClip& clip) {
    auto loaded = std::make_unique<Loaded>();
    loaded->Frames = Convert(clip, _frequency, _channels);
    if (loaded->Frames.empty()) {
        return false;
    }
    // The chunk plays straight from our buffer, which lives as long as the chunk.
    loaded->Chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(loaded->Frames.data()),
                                      static_cast<Uint32>(loaded->Frames.size() * sizeof(short)));
    if (!loaded->Chunk) {
        return false;
    }
    if (auto it = _clips.find(name); it != _clips.end()) {
        Release(*it->second);
        it->second = std::move(loaded);
    } else {
        _clips.emplace(name, std::move(loaded));
    }
    return true;
}

bool SdlAudioDevice::Play(const std::string& name, float volume) {
    const auto it = _clips.find(name);
    if (it == _clips.end() || !it->second->Chunk) {
        return false;
    }
    // The voice's volume is set before the sound starts on it, so no sample plays at the old one.
    // Only this thread starts voices, so a free voice stays free until we use it.
    for (int voice = 0; voice < _voices; ++voice) {
        if (Mix_Playing(voice) == 0) {
            Mix_Volume(voice, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
            return Mix_PlayChannel(voice, it->second->Chunk, 0) >= 0;
        }
    }
    return false;
}

}  // namespace backends
