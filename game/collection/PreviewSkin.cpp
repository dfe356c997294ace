/*
 * Puts a skin's preview object on a stage, cycles it through its theme's colours and renders the
 * stage into a texture that the interface shows. The camera creates that texture when it wakes and
 * hands the same pointer to the raw image. ApplySkinPreview swaps the object on show and sets the
 * current object and colour list before the repeating colour step starts, because the step works
 * on those two fields. RotateAnimation is independent of both and turns its target either evenly
 * by frame time or in a tweened burst that gives way to a slow turn.
 */
#include "game/collection/PreviewSkin.h"

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "engine/time/Time.h"
#include "engine/tween/Shortcuts.h"
#include "engine/view/Camera.h"
#include "engine/view/MeshRenderer.h"
#include "engine/view/SpriteRenderer.h"
#include "game/board/ThemeManager.h"
#include "game/collection/SkinManager.h"
#include "game/flow/GameManager.h"
#include "game/framework/KestroCoroutine.h"

namespace zolvane {

void PreviewCameraUI::SetRawImage(const std::shared_ptr<engine::RenderTexture>& texture) {
    if (auto* image = GetComponent<engine::ui::RawImage>()) {
        image->SetTexture(texture);
    }
}

void PreviewCamera::Awake() {
    _texture = std::make_shared<engine::RenderTexture>(TextureSize, TextureSize);
    if (auto* camera = GetComponent<engine::Camera>()) {
        camera->SetTargetTexture(_texture);
    }
    // Comes last because it passes on the pointer made above; run earlier, it would hand the raw
    // image a null texture.
    SetAllUIImages();
}

void PreviewCamera::SetAllUIImages() {
    if (PreviewCameraUi) {
        PreviewCameraUi->SetRawImage(_texture);
    }
}

namespace {

void Paint(engine::GameObject& object, const engine::Color& colour) {
    for (auto* renderer : object.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        renderer->SetColor(colour);
    }
    for (auto* renderer : object.GetComponentsInChildren<engine::SpriteRenderer>(true)) {
        renderer->SetColor(colour);
    }
}

}  // namespace

// Empties the stage first, so a null skin or one without a preview object leaves nothing on show.
// Objects and colour lists are built once per skin name and kept, so going back to a skin only
// switches its object on again.
void PreviewSkin::ApplySkinPreview(const std::shared_ptr<HoopSkinData>& hoopSkinData) {
    if (engine::GameObject* shown = _currentlyActivePreviewObject.Get()) {
        shown->SetActive(false);
    }
    _currentlyActivePreviewObject = nullptr;
    _currentlyActivePreviewObjectMaterials.clear();
    // The old loop must end before another starts, or two loops would advance the same index and
    // the colours would change too fast.
    if (_materialChanger) {
        StopCoroutine(_materialChanger);
    }
    if (!hoopSkinData) {
        return;
    }
    const std::string& name = hoopSkinData->SkinName;
    auto found = _previewObjects.find(name);
    if (found == _previewObjects.end() || !found->second) {
        // The skin's theme may not have been read yet.
        if (const GameManager* manager = GameManager::Instance(); manager && manager->SkinManager) {
            manager->SkinManager->PrepareLook(*hoopSkinData);
        }
        if (!hoopSkinData->previewObject) {
            engine::Log().Warning("[PreviewSkin] The skin " + name + " has no preview object");
            return;
        }
        engine::GameObject* object =
            engine::Object::Instantiate(*hoopSkinData->previewObject, &GetTransform(), false);
        if (!object) {
            return;
        }
        // One colour per tower item, with alpha forced to 1. Without a theme or items the list
        // becomes a single white.
        std::vector<engine::Color> colours;
        if (const ThemeManager* themes = ThemeManager::Current()) {
            if (const ThemeDataPtr theme = themes->GetThemeData(name)) {
                for (const TowerItemData& kind : theme->TowerItemDatas) {
                    colours.push_back(kind.Color.WithAlpha(1.0f));
                }
            }
        }
        if (colours.empty()) {
            colours.push_back(engine::Color::White());
        }
        // Replaces an entry whose handle has gone empty; emplace would keep the old one.
        found = _previewObjects.insert_or_assign(name, engine::Handle<engine::GameObject>(object)).first;
        _previewMaterials[name] = std::move(colours);
    }
    _currentlyActivePreviewObject = found->second;
    _currentlyActivePreviewObjectMaterials = _previewMaterials[name];
    found->second->SetActive(true);
    previewMaterialIndex = 0;
    if (GetGameObject().ActiveInHierarchy()) {
        _materialChanger = Kestro::KestroCoroutine::RunRepeated(
            this, 0.0f, ColourSeconds, [this] { ChangePreviewMaterial(); }, -1);
    } else {
        // On an inactive stage no loop is started, so the object gets one coat of paint here.
        ChangePreviewMaterial();
    }
}

void PreviewSkin::ChangePreviewMaterial() {
    engine::GameObject* object = _currentlyActivePreviewObject.Get();
    if (!object || _currentlyActivePreviewObjectMaterials.empty()) {
        return;
    }
    // Advances before painting: a list of three starts at 1 and goes on with 2, 0, 1, while a list
    // of one stays at 0.
    previewMaterialIndex =
        (previewMaterialIndex + 1) % static_cast<int>(_currentlyActivePreviewObjectMaterials.size());
    Paint(*object, _currentlyActivePreviewObjectMaterials[static_cast<std::size_t>(previewMaterialIndex)]);
}

engine::Color PreviewSkin::CurrentColour() const {
    // Emptying the stage leaves the index at its last value, so an empty list has to be caught
    // before indexing.
    if (_currentlyActivePreviewObjectMaterials.empty()) {
        return engine::Color::White();
    }
    return _currentlyActivePreviewObjectMaterials[static_cast<std::size_t>(previewMaterialIndex)];
}

void PreviewSkin::OnDisable() {
    if (_materialChanger) {
        StopCoroutine(_materialChanger);
    }
}

engine::Transform& RotateAnimation::Target() {
    engine::Transform* target = affectingObject.Get();
    return target ? *target : GetTransform();
}

void RotateAnimation::OnEnable() {
    if (Burst) {
        BurstAnimation();
    }
}

void RotateAnimation::OnDisable() {
    if (_seq.IsActive()) {
        _seq.Kill();
    }
    // Ends the slow turn too, which loops endlessly on the target outside the sequence.
    engine::DOKill(Target());
}

void RotateAnimation::BurstAnimation() {
    if (_seq.IsActive()) {
        _seq.Kill();
    }
    engine::Transform& target = Target();
    engine::DOKill(target);
    target.SetLocalScale(glm::vec3(0.0f));
    _dur = 0.0f;
    _seq = engine::Tweens().NewSequence();
    // With Speed 30 this is 600 degrees about y; FastBeyond360 keeps the full turns instead of
    // taking the shortest way.
    _seq.Append(
        engine::DORotate(target, {0.0f, 20.0f * Speed, 0.0f}, BurstSeconds, engine::RotateMode::FastBeyond360)
            .SetEase(engine::Ease::OutQuart));
    _seq.Join(engine::DOScale(target, glm::vec3(1.0f), 1.0f).SetEase(engine::Ease::OutBounce));
    _seq.Play();
}

void RotateAnimation::StartSlowTurn() {
    engine::Transform& target = Target();
    // Each loop adds Speed degrees to where the last one ended, so Speed 30 gives a steady 6
    // degrees a second without jumping back.
    _slow = engine::DOLocalRotate(target, target.LocalEulerAngles() + glm::vec3(0.0f, Speed, 0.0f), 5.0f,
                                  engine::RotateMode::FastBeyond360)
                .SetEase(engine::Ease::Linear)
                .SetLoops(-1, engine::LoopType::Incremental);
}

void RotateAnimation::Update() {
    if (!GetGameObject().ActiveInHierarchy()) {
        return;
    }
    if (!Burst) {
        // The pivot is this component's own position, so an affectingObject standing elsewhere
        // circles it.
        Target().RotateAround(GetTransform().Position(), {0.0f, 1.0f, 0.0f},
                              Speed * engine::Time::DeltaTime());
        return;
    }
    if (_seq.IsActive()) {
        _dur += engine::Time::DeltaTime();
        // At 50 percent of the 2-second burst the switch comes once _dur reaches 1 second, just as
        // the scale tween is due to end; a lower percentage would cut the growth short. The killed
        // sequence is no longer active, so the slow turn starts once per burst.
        if (_dur / BurstSeconds * 100.0f >= SlowRotatePercent) {
            _seq.Kill();
            StartSlowTurn();
        }
    }
}

}  // namespace zolvane
