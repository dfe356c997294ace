/*
 * Reads and writes the test-ads switch straight through the current world's preferences, with no
 * copy in memory; a stored int other than 1 reads as off.
 */
#include "game/framework/DebugOptions.h"

#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"

namespace Kestro {

DebugOptions& DebugOptions::Current() {
    return engine::World::Current().Statics<DebugOptions>();
}

engine::Preferences& DebugOptions::Store() {
    return engine::World::Current().GetPreferences();
}

bool DebugOptions::IsUsingTestAds() const {
    return Store().GetInt(IsUsingTestAdsKey, 0) == 1;
}

void DebugOptions::SetIsUsingTestAds(bool value) {
    Store().SetInt(IsUsingTestAdsKey, value ? 1 : 0);
}

}  // namespace Kestro
