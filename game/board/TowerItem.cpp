#include "game/board/TowerItem.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"

namespace zolvane {

void TowerItem::InitWith(const TowerItemData& data) {
    _data = data;
    if (!data.Visual) {
        return;
    }
    // Keeps the template's own rotation and scale as world values; only the position is the hoop's.
    engine::GameObject* visual = engine::Object::Instantiate(*data.Visual, &GetTransform(), true);
    if (visual) {
        visual->GetTransform().SetLocalPosition(glm::vec3(0.0f));
    }
}

}  // namespace zolvane
