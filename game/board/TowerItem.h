#pragma once

#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "game/board/TowerItemData.h"

namespace zolvane {

// One hoop on the board: dressed as a kind of the theme, it answers that kind's type and colour.
class TowerItem : public engine::Behaviour {
public:
    // Dresses the hoop: an instance of the kind's visual becomes its child, centred on it.
    void InitWith(const TowerItemData& data);

    int Type() const { return _data.Type; }
    const engine::Color& Color() const { return _data.Color; }
    const TowerItemData& Data() const { return _data; }

private:
    // A copy of the theme's record: the template it names lives as long as the World, and a copy
    // cannot dangle when the theme list is replaced.
    TowerItemData _data;
};

}  // namespace zolvane
