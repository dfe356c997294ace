#pragma once

#include "engine/scene/Component.h"

namespace zolvane {

// Gift progression; this build has no gifts yet, so a claimed gift brings nothing.
class GiftManager : public engine::Behaviour {
public:
    void Init();
    void ClaimGift();
};

}  // namespace zolvane
