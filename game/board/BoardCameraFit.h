#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Camera;
class GameObject;
class Light;
}  // namespace engine

namespace zolvane {

class Level;

// Frames the camera it sits on around the board whenever a new board appears or the screen changes
// size: perspective from the front and above in the solid look, orthographic from the front in the
// flat look, with room kept free at the top (level label), bottom (banner, buttons) and sides. It
// also lays the ground under the board: the floor in the solid look, an upright plane behind the
// board in the flat look; drags are cast onto it.
class BoardCameraFit : public engine::Behaviour {
public:
    // Vertical field of view of the solid look, degrees.
    float FieldOfView = 30.0f;
    // How steeply the camera looks down on one row and on two rows of towers, degrees.
    float SingleRowPitch = 30.0f;
    float TwoRowPitch = 44.0f;
    // Fractions of the screen height (top, bottom) and width (each side) the board stays out of.
    float TopMargin = 0.17f;
    float BottomMargin = 0.14f;
    float SideMargin = 0.04f;
    // Distance of the flat look's camera in front of the board.
    float FlatCameraDistance = 10.0f;
    // The ground object (a box collider on the ground layer, a mesh renderer for the floor).
    engine::Handle<engine::GameObject> Ground;

    // Frames the board now.
    void Fit(const Level& level);
    // Fits the main camera (if it has this component) to the current board, unless it already is.
    static void FitMainCamera();
    // The points the frame must hold: every tower piece but the hoops, and the hover points with
    // room for a hoop.
    static std::vector<glm::vec3> BoardPoints(const Level& level);
    static engine::Bounds BoardBounds(const Level& level);

    const Level* FittedLevel() const { return _fitted.Get(); }

    void LateUpdate() override;

private:
    void PlaceGround(const Level& level, const engine::Bounds& bounds);
    bool NeedsFit(const Level& level) const;

    engine::Handle<Level> _fitted;
    int _fittedWidth = 0;
    int _fittedHeight = 0;
};

// The camera, light and ground a board needs, made in the scene being built: a main camera with a
// BoardCameraFit, a directional light and the ground on the ground layer.
struct BoardStage {
    engine::Camera* Camera = nullptr;
    BoardCameraFit* Fit = nullptr;
    engine::Light* Light = nullptr;
    engine::GameObject* Ground = nullptr;
};
BoardStage CreateBoardStage();

}  // namespace zolvane
