#pragma once

#include <string>
#include <utility>

#include "engine/render/Color.h"
#include "engine/scene/Component.h"

namespace engine {

// Shows a sprite, looked up by name, tinted by a colour; a disabled renderer draws nothing. Drawing
// is done by the render layer, which reads these fields.
class SpriteRenderer : public Behaviour {
public:
    const std::string& SpriteName() const { return _spriteName; }
    void SetSpriteName(std::string name) { _spriteName = std::move(name); }
    const engine::Color& GetColor() const { return _color; }
    void SetColor(const engine::Color& color) { _color = color; }

private:
    std::string _spriteName;
    engine::Color _color = engine::Color::White();
};

}  // namespace engine
