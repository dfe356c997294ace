/*
 * Answers for the device's advertising identifier from build settings: a configured error wins
 * over an identifier, and the request form hands the same answer to a callback through the world's
 * posted work.
 */
#include "sdk/device/AdvertisingId.h"

#include "engine/scene/World.h"
#include "engine/settings/BuildSettings.h"

namespace sdk::device {

AdvertisingIdAnswer AdvertisingIdOfDevice(const engine::BuildSettings& settings) {
    AdvertisingIdAnswer answer;
    answer.Error = settings.Get("DeviceAdvertisingIdError", "");
    if (answer.Error.empty()) {
        answer.Identifier = settings.Get("DeviceAdvertisingId", "");
        answer.TrackingEnabled = settings.Get("DeviceAdTrackingEnabled", "1") != "0";
        if (answer.Identifier.empty()) {
            answer.Error = "this device has no advertising identifier";
        }
    }
    return answer;
}

void RequestAdvertisingIdentifier(engine::World& world, const engine::BuildSettings& settings,
                                  std::function<void(const AdvertisingIdAnswer& answer)> done) {
    if (!done) {
        return;
    }
    // The settings are read now and the answer is captured by value, so `settings` need not
    // outlive this call.
    world.Post([answer = AdvertisingIdOfDevice(settings), done = std::move(done)] { done(answer); });
}

}  // namespace sdk::device
