#pragma once

#include "engine/scene/Component.h"

namespace zolvane {

// The skin catalogue; this build has no skin collection yet, so there is nothing to load.
class SkinManager : public engine::Behaviour {
public:
    void Init();
};

}  // namespace zolvane
