#pragma once

#include "engine/scene/Component.h"

namespace zolvane {

// Gift progression; this build has no gifts yet, so a claimed gift brings nothing.
class GiftManager : public engine::Behaviour {
public:
    void Init();
    // Virtual so that the game manager's callers can be shown to claim, until gifts carry rewards.
    virtual void ClaimGift();
};

}  // namespace zolvane
