#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/Texture.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/collection/SkinData.h"

namespace zolvane {

// The interface side of a preview: the raw image on its object shows the camera's picture.
class PreviewCameraUI : public engine::Behaviour {
public:
    void SetRawImage(const std::shared_ptr<engine::RenderTexture>& texture);
};

// The camera of a preview stage: renders the stage into its own off-screen picture.
class PreviewCamera : public engine::Behaviour {
public:
    static constexpr int TextureSize = 512;

    engine::Handle<PreviewCameraUI> PreviewCameraUi;

    void Awake() override;
    void SetAllUIImages();
    const std::shared_ptr<engine::RenderTexture>& PreviewCameraRenderTexture() const { return _texture; }

private:
    std::shared_ptr<engine::RenderTexture> _texture;
};

// Which skin stands on the stage and which of its theme's colours it wears, one a second.
class PreviewSkin : public engine::Behaviour {
public:
    static constexpr float ColourSeconds = 1.0f;

    void ApplySkinPreview(const std::shared_ptr<HoopSkinData>& hoopSkinData);
    void ChangePreviewMaterial();
    void OnDisable() override;

    engine::GameObject* CurrentlyActivePreviewObject() const { return _currentlyActivePreviewObject.Get(); }
    int PreviewMaterialIndex() const { return previewMaterialIndex; }
    // The colour the object on show wears now.
    engine::Color CurrentColour() const;
    std::size_t PreviewObjectCount() const { return _previewObjects.size(); }

private:
    std::map<std::string, engine::Handle<engine::GameObject>> _previewObjects;
    std::map<std::string, std::vector<engine::Color>> _previewMaterials;
    engine::Handle<engine::GameObject> _currentlyActivePreviewObject;
    std::vector<engine::Color> _currentlyActivePreviewObjectMaterials;
    int previewMaterialIndex = 0;
    engine::Coroutine _materialChanger;
};

// Turns a stage object about the world's up axis: without Burst, Speed degrees a second; with it,
// a spin-in burst when enabled, then a slow endless turn of Speed degrees every five seconds.
class RotateAnimation : public engine::Behaviour {
public:
    static constexpr float BurstSeconds = 2.0f;

    float Speed = 30.0f;
    bool Burst = false;
    engine::Handle<engine::Transform> affectingObject;
    float SlowRotatePercent = 50.0f;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void BurstAnimation();
    bool IsBursting() const { return _seq.IsActive(); }

private:
    engine::Transform& Target();
    void StartSlowTurn();

    engine::Sequence _seq;
    engine::Tween _slow;
    float _dur = 0.0f;
};

}  // namespace zolvane
