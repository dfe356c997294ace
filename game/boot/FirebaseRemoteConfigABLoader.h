#pragma once

#include "game/framework/IKestroLoaderProcess.h"

namespace Kestro {

// Boot step: makes the A/B engine ("KestroAB") with its stored state, starts the analytics service
// ("KestroFirebase"), fetches the remote configuration and hands the A/B document under "ab" to the
// engine with the player's level. Never fails: every failure is logged and the stored state stays.
class FirebaseRemoteConfigABLoader : public IKestroLoaderProcess {
public:
    static constexpr double CacheExpirationSeconds = 2.0;

    engine::Task<void> Run() override;
};

}  // namespace Kestro
