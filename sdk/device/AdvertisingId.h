#pragma once

#include <functional>
#include <string>

namespace engine {
class BuildSettings;
class World;
}  // namespace engine

namespace sdk::device {

// What the platform answers when asked for the device's advertising identifier.
struct AdvertisingIdAnswer {
    std::string Identifier;
    bool TrackingEnabled = false;
    // Empty when the platform gave an identifier.
    std::string Error;
};

// The desktop's device, described by build settings:
//   "DeviceAdvertisingId"      the identifier (none when empty),
//   "DeviceAdTrackingEnabled"  "1" when the player allows tracking (the default), "0" when not,
//   "DeviceAdvertisingIdError" an error the platform reports instead of an identifier.
// A device with neither identifier nor error answers with an error that says so, as a phone
// without advertising services does.
AdvertisingIdAnswer AdvertisingIdOfDevice(const engine::BuildSettings& settings);

// Asks for the identifier. As on a phone the answer never comes inside the call: it arrives on the
// world's next frame, on the main thread.
void RequestAdvertisingIdentifier(engine::World& world, const engine::BuildSettings& settings,
                                  std::function<void(const AdvertisingIdAnswer& answer)> done);

}  // namespace sdk::device
