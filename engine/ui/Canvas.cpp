/*
 * Registers canvases with the frame renderer, lays out their element trees and flattens those
 * trees into nodes to draw. At draw time the renderer calls back into a root canvas, which runs
 * UpdateLayout with the size of its target and then Draw, so the stored screen size is current
 * when the elements are emitted. CollectNodes walks the hierarchy depth first and carries opacity,
 * clip, raycast blocking and press scale downwards in a state copied for each child. The scaler
 * feeds the root's scale factor, and its setters ask for a new layout. The group queries at the
 * end climb from an object towards the top instead.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiNodes.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/Screen.h"

namespace engine::ui {

namespace {

// Shared by the canvases of every world in the process. It starts at 1, so a canvas still holding
// 0 has not been registered for drawing yet.
long long nextEnableSequence = 1;

}  // namespace

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

// Adds a RectTransform when the object has none, so this const call can change the object. Callers
// may use the reference without a null check.
RectTransform& Canvas::GetRectTransform() const {
    RectTransform* rect = RectOf(GetGameObject());
    if (!rect) {
        rect = GetGameObject().AddComponent<RectTransform>();
    }
    return *rect;
}

// The rectangle is fetched before the root test so that a nested canvas gets its RectTransform
// too.
void Canvas::Awake() {
    RectTransform& rect = GetRectTransform();
    if (!IsRootCanvas()) {
        return;
    }
    // A root canvas covers the screen; insets are kept only when they were meant for that, on a
    // rectangle already stretched over its parent.
    if (rect.AnchorMin() != glm::vec2(0.0f) || rect.AnchorMax() != glm::vec2(1.0f)) {
        rect._sizeDelta = glm::vec2(0.0f);
        rect._anchoredPosition = glm::vec2(0.0f);
    }
}

// _ui is kept for OnDisable. The first layout runs here, so sizes are available before the first
// draw callback.
void Canvas::OnEnable() {
    _ui = &UiSystem::Of(GetWorld());
    _ui->Register(*this);
    Reregister();
    UpdateLayout();
}

void Canvas::OnDisable() {
    Unregister();
    if (_ui) {
        _ui->Unregister(*this);
    }
}

// A contributor id of 0 means none is registered, which makes a repeated call harmless: both
// Reregister and OnDisable come through here.
void Canvas::Unregister() {
    if (_contributor != 0) {
        FrameRenderer::Of(GetWorld()).RemoveContributor(_contributor);
        _contributor = 0;
    }
    _registeredCamera.Reset();
}

// Drops the old draw callback and, if the canvas is active, adds one for the current camera or for
// the overlay. Every successful call takes a new sequence number, so the canvas moves behind its
// equals in enable order.
void Canvas::Reregister() {
    Unregister();
    if (!IsActiveAndEnabled()) {
        return;
    }
    _enableSequence = nextEnableSequence++;
    FrameRenderer& renderer = FrameRenderer::Of(GetWorld());
    // The callbacks hold a handle instead of `this` and look the canvas up at each call, because
    // it may be gone by then.
    Handle<Canvas> self(this);
    if (Camera* camera = DrawingCamera()) {
        _registeredCamera = camera;
        _contributor = renderer.AddCameraContributor(
            *camera, _sortingOrder, [self](RenderPass& pass, const Camera& cam) {
                Canvas* canvas = self.Get();
                // Nested canvases register as well but stop here, since their root draws them as
                // part of its own tree. The camera is compared again because it may have been
                // switched or disabled after registration.
                if (!canvas || !canvas->IsActiveAndEnabled() || !canvas->IsRootCanvas() ||
                    canvas->DrawingCamera() != &cam) {
                    return;
                }
                canvas->UpdateLayout(
                    {static_cast<float>(cam.PixelWidth()), static_cast<float>(cam.PixelHeight())});
                canvas->Draw(pass);
            });
    } else {
        _contributor = renderer.AddContributor(_sortingOrder, [self](DrawList& list, const Screen& screen) {
            Canvas* canvas = self.Get();
            // A canvas that has gained a drawing camera since registration must not also appear in
            // the overlay.
            if (!canvas || !canvas->IsActiveAndEnabled() || !canvas->IsRootCanvas() ||
                canvas->DrawingCamera()) {
                return;
            }
            canvas->UpdateLayout({static_cast<float>(screen.Width()), static_cast<float>(screen.Height())});
            canvas->Draw(FrameRenderer::OverlayPass(list));
        });
    }
}

// Both sides are null for an overlay canvas, so nothing happens until a camera becomes usable or
// stops being so.
void Canvas::CheckDrawRegistration() {
    if (IsActiveAndEnabled() && DrawingCamera() != _registeredCamera.Get()) {
        Reregister();
    }
}

void Canvas::SetRenderMode(RenderMode mode) {
    if (mode != _renderMode) {
        _renderMode = mode;
        Reregister();
    }
}

// An unchanged order returns early; registering again would cost the canvas its place among
// canvases of equal order.
void Canvas::SetSortingOrder(int order) {
    if (order != _sortingOrder) {
        _sortingOrder = order;
        Reregister();
    }
}

Camera* Canvas::WorldCamera() const {
    return _camera.Get();
}

void Canvas::SetWorldCamera(Camera* camera) {
    _camera = camera;
    Reregister();
}

Camera* Canvas::DrawingCamera() const {
    Camera* camera = _camera.Get();
    if (_renderMode != RenderMode::ScreenSpaceCamera || !camera || !camera->IsActiveAndEnabled()) {
        return nullptr;
    }
    return camera;
}

// A canvas above counts even when it is disabled, as the enabled state is not looked at.
bool Canvas::IsRootCanvas() const {
    for (const Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
        if (t->GetGameObject().GetComponent<Canvas>()) {
            return false;
        }
    }
    return true;
}

// The climb goes on past the first canvas found, so the last match is the outermost one.
const Canvas* Canvas::RootCanvas() const {
    const Canvas* found = this;
    for (const Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
        if (const auto* canvas = t->GetGameObject().GetComponent<Canvas>()) {
            found = canvas;
        }
    }
    return found;
}

Canvas* Canvas::RootCanvas() {
    Canvas* found = this;
    for (const Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
        if (auto* canvas = t->GetGameObject().GetComponent<Canvas>()) {
            found = canvas;
        }
    }
    return found;
}

// Nested canvases defer to the root, which is its own root, so the recursion is one step deep. The
// root's result depends on _screenSize, which must be set first.
float Canvas::ScaleFactor() const {
    if (const Canvas* root = RootCanvas(); root != this) {
        return root->ScaleFactor();
    }
    const auto* scaler = GetComponent<CanvasScaler>();
    if (!scaler || !scaler->Enabled()) {
        return 1.0f;
    }
    return scaler->ComputeScaleFactor(_screenSize);
}

// Flips y about the screen height: on a screen 1000 pixels high, pixel y 100 becomes world y 900.
// WorldToScreen applies the same flip back.
glm::vec3 Canvas::ScreenToWorld(glm::vec2 screenPixel) const {
    return {screenPixel.x, _screenSize.y - screenPixel.y, 0.0f};
}

glm::vec2 Canvas::WorldToScreen(const glm::vec3& world) const {
    return {world.x, _screenSize.y - world.y};
}

glm::vec2 Canvas::CoveredSize() const {
    if (const Camera* camera = DrawingCamera()) {
        return {static_cast<float>(camera->PixelWidth()), static_cast<float>(camera->PixelHeight())};
    }
    const Screen& screen = Screen::Of(GetWorld());
    return {static_cast<float>(screen.Width()), static_cast<float>(screen.Height())};
}

void Canvas::UpdateLayout() {
    UpdateLayout(CoveredSize());
}

namespace {

// Runs the controllers of an object before those of its children, so children are laid out inside
// a parent that has already been handled. An inactive object ends the descent, which is why
// testing ActiveSelf is enough.
void RunLayout(Transform& transform) {
    GameObject& object = transform.GetGameObject();
    if (!object.ActiveSelf()) {
        return;
    }
    for (const auto& component : object.Components()) {
        if (auto* controller = dynamic_cast<ILayoutController*>(component.get())) {
            // A controller that is not a Behaviour has no enabled flag and therefore runs
            // regardless.
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get());
                !behaviour || behaviour->Enabled()) {
                controller->ApplyLayout();
            }
        }
        if (auto* selectable = dynamic_cast<Selectable*>(component.get())) {
            selectable->RefreshState();
        }
    }
    // Children may be reordered or removed by a controller; walk a copy.
    const std::vector<Transform*> children = transform.Children();
    for (Transform* child : children) {
        RunLayout(*child);
    }
}

}  // namespace

// The size is stored before ScaleFactor reads it. The lower bound keeps the division finite. With
// a factor of 2, a 2160 by 3840 screen gives a root rectangle of 1080 by 1920 units.
void Canvas::PlaceRoot(glm::vec2 screenSize) {
    _screenSize = screenSize;
    const float scale = std::max(ScaleFactor(), 1e-4f);
    GetRectTransform().DriveAsRoot(screenSize / scale, scale);
}

void Canvas::UpdateLayout(glm::vec2 screenSize) {
    _screenSize = screenSize;
    if (!IsRootCanvas()) {
        // Moved under another canvas: an element like any other from now on.
        GetRectTransform()._drivenByCanvas = false;
        return;
    }
    PlaceRoot(screenSize);
    RectTransform& root = GetRectTransform();
    root.RefreshChildren();
    RunLayout(root);
}

// ---- traversal ----------------------------------------------------------------------------------

namespace {

// What an element inherits from its ancestors. Clip has a meaning only while HasClip is true.
struct VisitState {
    glm::mat4 Visual{1.0f};
    float Alpha = 1.0f;
    bool BlocksRaycasts = true;
    bool HasClip = false;
    RectF Clip;
};

// Rectangles that do not overlap give a width or height of 0 instead of a negative one: x spans
// 0..10 and 20..30 yield x 20, width 0.
RectF Intersect(const RectF& a, const RectF& b) {
    const float x0 = std::max(a.X, b.X);
    const float y0 = std::max(a.Y, b.Y);
    const float x1 = std::min(a.X + a.Width, b.X + b.Width);
    const float y1 = std::min(a.Y + a.Height, b.Y + b.Height);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// Goes over the components in separate passes: groups first, then masks and press scale, then
// graphics. An element's own group thus affects its graphics whatever the component order.
void Visit(Transform& transform, VisitState state, const Canvas& root, std::vector<UiNode>& out) {
    GameObject& object = transform.GetGameObject();
    if (!object.ActiveSelf()) {
        return;
    }
    for (const auto& component : object.Components()) {
        Component* c = component.get();
        // A disabled nested canvas hides its whole subtree. The root is left out because
        // CollectNodes has already tested it.
        if (auto* canvas = dynamic_cast<Canvas*>(c); canvas && canvas != &root && !canvas->Enabled()) {
            return;
        }
        if (auto* group = dynamic_cast<CanvasGroup*>(c); group && group->Enabled()) {
            // Ignoring the parents replaces the inherited values; otherwise they combine, so 0.5
            // inside 0.5 gives 0.25.
            if (group->IgnoreParentGroups()) {
                state.Alpha = group->Alpha();
                state.BlocksRaycasts = group->BlocksRaycasts();
            } else {
                state.Alpha *= group->Alpha();
                state.BlocksRaycasts = state.BlocksRaycasts && group->BlocksRaycasts();
            }
        }
    }
    auto* rect = dynamic_cast<RectTransform*>(&transform);
    for (const auto& component : object.Components()) {
        Component* c = component.get();
        if (auto* mask = dynamic_cast<RectMask2D*>(c); mask && mask->Enabled() && rect) {
            // The mask's rectangle as drawn, press scale included.
            RectF box = rect->ScreenRect();
            const float h = root.ScreenSize().y;
            // Visual works with y up while the box has y down, so two opposite corners are
            // flipped, transformed and flipped back. With h 1000, box (100, 50, 200, 40) and a
            // scale of 0.9 about (200, 930), the corners become (110, 948) and (290, 912), giving
            // (110, 52, 180, 36).
            const glm::vec4 a = state.Visual * glm::vec4(box.X, h - box.Y, 0.0f, 1.0f);
            const glm::vec4 b =
                state.Visual * glm::vec4(box.X + box.Width, h - box.Y - box.Height, 0.0f, 1.0f);
            box = {std::min(a.x, b.x), h - std::max(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
            // Nested masks can only narrow the clip.
            state.Clip = state.HasClip ? Intersect(state.Clip, box) : box;
            state.HasClip = true;
        }
        if (auto* selectable = dynamic_cast<Selectable*>(c); selectable && selectable->IsActiveAndEnabled()) {
            const float s = selectable->DrawScale();
            if (s != 1.0f) {
                const glm::vec3 pivot = transform.Position();
                // Scales about the pivot: with s 0.9 and a pivot at x 200, x 300 moves to 290.
                // Multiplying on the right applies this scale before those of the ancestors.
                state.Visual = state.Visual * glm::translate(glm::mat4(1.0f), pivot) *
                               glm::scale(glm::mat4(1.0f), glm::vec3(s, s, 1.0f)) *
                               glm::translate(glm::mat4(1.0f), -pivot);
            }
        }
    }
    // Graphics go in before the children are visited, so children are drawn over their parent. A
    // disabled graphic is left out without hiding what lies below it.
    for (const auto& component : object.Components()) {
        if (auto* graphic = dynamic_cast<Graphic*>(component.get()); graphic && graphic->Enabled()) {
            out.push_back(
                {graphic, state.Visual, state.Alpha, state.BlocksRaycasts, state.HasClip, state.Clip});
        }
    }
    for (Transform* child : transform.Children()) {
        Visit(*child, state, root, out);
    }
}

}  // namespace

// Fully transparent and fully clipped elements stay in the list; Draw does its own skipping.
void CollectNodes(Canvas& canvas, std::vector<UiNode>& out) {
    if (!canvas.IsActiveAndEnabled()) {
        return;
    }
    Visit(canvas.GetTransform(), VisitState{}, canvas, out);
}

// Expects UpdateLayout to have run for the current target, as it passes the stored screen height
// on to the emitter.
void Canvas::Draw(RenderPass& pass) {
    std::vector<UiNode> nodes;
    CollectNodes(*this, nodes);
    for (const UiNode& node : nodes) {
        const Graphic& graphic = *node.Target;
        if (node.Alpha <= 0.0f || graphic.EffectiveColor().A <= 0.0f) {
            continue;
        }
        if (node.HasClip) {
            if (node.Clip.Empty()) {
                continue;
            }
            pass.PushClip({static_cast<int>(std::floor(node.Clip.X)),
                           static_cast<int>(std::floor(node.Clip.Y)),
                           static_cast<int>(std::ceil(node.Clip.Width)),
                           static_cast<int>(std::ceil(node.Clip.Height))});
        }
        UiEmitter emitter(pass, node.Visual * graphic.GetTransform().LocalToWorldMatrix(), _screenSize.y,
                          node.Alpha);
        graphic.Emit(emitter);
        // Matches the PushClip above; the early exits of the loop all come before that push.
        if (node.HasClip) {
            pass.PopClip();
        }
    }
}

// ---- scaler -------------------------------------------------------------------------------------

float CanvasScaler::ComputeScaleFactor(glm::vec2 screenSize) const {
    if (_mode == ScaleMode::ConstantPixelSize) {
        return _constant;
    }
    // Keeps zero and negative sizes away from the divisions and logarithms below.
    if (screenSize.x <= 0.0f || screenSize.y <= 0.0f || _reference.x <= 0.0f || _reference.y <= 0.0f) {
        return 1.0f;
    }
    const float logWidth = std::log2(screenSize.x / _reference.x);
    const float logHeight = std::log2(screenSize.y / _reference.y);
    const float match = std::clamp(_match, 0.0f, 1.0f);
    // Blending logarithms treats doubling and halving alike. Against a reference of 1080 by 1920,
    // a 2160 by 1920 screen has logs 1 and 0; match 0.5 gives 2^0.5, about 1.41, where a plain
    // average would give 1.5.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

// Does nothing without an active canvas on the same object; such a canvas lays itself out when it
// is enabled.
void CanvasScaler::Relayout() {
    if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->IsActiveAndEnabled()) {
        canvas->UpdateLayout();
    }
}

void CanvasScaler::SetScaleMode(ScaleMode mode) {
    _mode = mode;
    Relayout();
}

void CanvasScaler::SetReferenceResolution(glm::vec2 resolution) {
    _reference = resolution;
    Relayout();
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    _match = std::clamp(match, 0.0f, 1.0f);
    Relayout();
}

// Zero, negative and NaN factors fall back to 1.
void CanvasScaler::SetConstantScaleFactor(float factor) {
    _constant = factor > 0.0f ? factor : 1.0f;
    Relayout();
}

void CanvasScaler::OnEnable() {
    Relayout();
}

// ScaleFactor counts an enabled scaler only, so switching the scaler changes the factor and calls
// for a new layout.
void CanvasScaler::OnDisable() {
    Relayout();
}

// ---- groups -------------------------------------------------------------------------------------

void CanvasGroup::SetAlpha(float alpha) {
    _alpha = std::clamp(alpha, 0.0f, 1.0f);
}

// Interactable is tested before IgnoreParentGroups, so a group that ignores its parents can still
// refuse for itself. With no enabled group on the way up, the answer is true.
bool GroupsAllowInteraction(const GameObject& object) {
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        for (const CanvasGroup* group : t->GetGameObject().GetComponents<CanvasGroup>()) {
            if (!group->Enabled()) {
                continue;
            }
            if (!group->Interactable()) {
                return false;
            }
            if (group->IgnoreParentGroups()) {
                return true;
            }
        }
    }
    return true;
}

float GroupsAlpha(const GameObject& object) {
    float alpha = 1.0f;
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        for (const CanvasGroup* group : t->GetGameObject().GetComponents<CanvasGroup>()) {
            if (!group->Enabled()) {
                continue;
            }
            // Multiplied before the early return, so the group that ends the climb still counts:
            // 0.5 below an ignoring group of 0.8 gives 0.4, whatever lies above.
            alpha *= group->Alpha();
            if (group->IgnoreParentGroups()) {
                return alpha;
            }
        }
    }
    return alpha;
}

}  // namespace engine::ui
