#pragma once

#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace engine {

// A directional light: it shines along its transform's forward axis. The first enabled light of
// a world lights every camera's meshes; without one the drawing layer's default light applies.
class Light final : public Behaviour {
public:
    const Color& GetColor() const { return _light.LightColor; }
    void SetColor(const Color& color) { _light.LightColor = color; }
    float Intensity() const { return _light.Intensity; }
    void SetIntensity(float intensity);
    // What lights the side facing away.
    const Color& Ambient() const { return _light.Ambient; }
    void SetAmbient(const Color& ambient) { _light.Ambient = ambient; }
    // How far the light reaches past the terminator, 0..1.
    float Wrap() const { return _light.Wrap; }
    void SetWrap(float wrap);

    // The light as the renderer takes it, pointing the way the transform faces.
    DirectionalLight ToDirectional() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    DirectionalLight _light;
};

}  // namespace engine
