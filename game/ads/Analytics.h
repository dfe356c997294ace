#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace zolvane {

// The analytics hub of this build: no analytics service is connected, so reports go nowhere but
// the debug log.
class Analytics : public engine::Behaviour {
public:
    static constexpr const char* Tag = "Analytics";

    void Init();

    static void OnLevelStarted(int level);
    static void OnLevelPassed(int level);
    static void OnLevelFailed(int level, bool isRetry);
    static void OnWinRewardClaim(const std::string& src, const std::string& gift, int level);
    static void OnSkinUnlock(const std::string& src, const std::string& skinName, int level);

private:
    static void Report(const std::string& name, const std::string& parameters);
};

}  // namespace zolvane
