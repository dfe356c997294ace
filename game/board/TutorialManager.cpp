/*
 * Moves the hint hand over the board. Init ties the hand's canvas to the main camera, has
 * PlacePathPoints project the towers' points onto that canvas, and passes the resulting positions
 * to StartHandAnim. That method tweens the hand's parent along them, and its completion callback
 * schedules the next pass, so the loop carries its own copy of the points. Disable kills the tween
 * and hides the canvas.
 */
#include "game/board/TutorialManager.h"

#include "engine/scene/GameObject.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/view/Camera.h"
#include "game/board/BoardCameraFit.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/board/TutorialHand.h"
#include "game/framework/KestroCoroutine.h"

namespace zolvane {

engine::Transform* TutorialManager::Mover() const {
    const zolvane::TutorialHand* hand = TutorialHand.Get();
    // The parent is what moves. Without a hand there is nothing to animate, and both StartHandAnim
    // and Disable test for null.
    return hand ? hand->GetTransform().Parent() : nullptr;
}

void TutorialManager::Init() {
    engine::Camera* camera = engine::Camera::Main();
    if (engine::ui::Canvas* canvas = handCanvas.Get()) {
        canvas->SetWorldCamera(camera);
    }
    if (!camera || tutorialHandPathPoints.empty()) {
        return;
    }
    PlacePathPoints();
    // Read only after PlacePathPoints has moved these same transforms. Empty handles are dropped,
    // so the path can be shorter than the list.
    std::vector<glm::vec3> points;
    points.reserve(tutorialHandPathPoints.size());
    for (const auto& point : tutorialHandPathPoints) {
        if (point) {
            points.push_back(point->Position());
        }
    }
    StartHandAnim(points);
}

void TutorialManager::PlacePathPoints() {
    engine::Camera* camera = engine::Camera::Main();
    engine::ui::Canvas* canvas = handCanvas.Get();
    const Level* level = GetGameObject().GetComponentInParent<Level>(true);
    if (!camera || !canvas || !level) {
        return;
    }
    // The board was usually built this very frame: frame the camera on it before reading it.
    BoardCameraFit::FitMainCamera();
    canvas->UpdateLayout();
    for (const auto& handle : tutorialHandPathPoints) {
        engine::Transform* point = handle.Get();
        const auto* anchor = point ? point->GetGameObject().GetComponent<TutorialPathPoint>() : nullptr;
        // A point without a valid tower keeps the position it had: with three towers, indices 0 to
        // 2 are accepted.
        if (!anchor || anchor->Tower < 0 || anchor->Tower >= static_cast<int>(level->Towers().size())) {
            continue;
        }
        const Tower* tower = level->Towers()[static_cast<std::size_t>(anchor->Tower)].Get();
        if (!tower) {
            continue;
        }
        const glm::vec3 world =
            (anchor->Slot >= 0 ? tower->SlotPosition(anchor->Slot) : tower->TopPosition()) + anchor->Offset;
        const glm::vec3 screen = camera->WorldToScreenPoint(world);
        // Only x and y go on to the canvas; the depth seen by the board camera is dropped.
        point->SetPosition(canvas->ScreenToWorld({screen.x, screen.y}));
    }
}

void TutorialManager::StartHandAnim(const std::vector<glm::vec3>& screenPoints) {
    engine::Transform* mover = Mover();
    if (!mover || screenPoints.empty()) {
        return;
    }
    ++_passes;
    mover->SetPosition(screenPoints.front());
    engine::Handle<TutorialManager> self(this);
    engine::DOPath(*mover, screenPoints, PassDuration, engine::PathType::CatmullRom, PathSubdivisions)
        .SetEase(engine::Ease::Linear)
        .OnComplete([self, screenPoints] {
            // The tween and the delay can outlive this component, so both callbacks test the
            // handle before using it.
            if (!self) {
                return;
            }
            Kestro::KestroCoroutine::RunDelayed(self.Get(), PauseBetweenPasses, [self, screenPoints] {
                if (self) {
                    self->StartHandAnim(screenPoints);
                }
            });
        });
}

void TutorialManager::Disable() {
    if (engine::Transform* mover = Mover()) {
        engine::DOKill(*mover);
    }
    if (engine::ui::Canvas* canvas = handCanvas.Get()) {
        canvas->GetGameObject().SetActive(false);
    }
}

}  // namespace zolvane
