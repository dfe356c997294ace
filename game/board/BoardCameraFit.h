#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/Collider.h"
#include "engine/render/Sprite.h"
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
// flat look, inside the part of the screen the interface leaves free (between the level label above
// and the buttons below) and in from the sides. It also lays the ground under the board: a floor
// that fills the picture below the board in the solid look, an upright plane behind the board in the
// flat look; drags are cast onto it.
class BoardCameraFit : public engine::Behaviour {
public:
    // Vertical field of view of the solid look, degrees.
    float FieldOfView = 30.0f;
    // How steeply the camera looks down on one row and on two rows of towers, degrees.
    float SingleRowPitch = 30.0f;
    float TwoRowPitch = 44.0f;
    // Fractions of the screen height (top, bottom) the board stays out of when no FreeArea is set,
    // and of the width (each side) it always stays out of.
    float TopMargin = 0.17f;
    float BottomMargin = 0.14f;
    float SideMargin = 0.03f;
    // The rows of a screen of the given pixel size that the interface leaves to the board, in
    // pixels from the top edge (y down); only Y and Height are used. Set by the scene that builds
    // the interface.
    std::function<engine::RectF(int width, int height)> FreeArea;
    // Distance of the flat look's camera in front of the board.
    float FlatCameraDistance = 10.0f;
    // The ground object (a box collider on the ground layer) and the floor drawn on it (a mesh
    // renderer with a unit square, which the fit stretches over the ground in view).
    engine::Handle<engine::GameObject> Ground;
    engine::Handle<engine::GameObject> Floor;
    // The smallest share of the screen height the board is framed in, whatever FreeArea leaves.
    float MinimumFrameHeight = 0.4f;
    // When the interface takes more or less of the screen during play (a banner comes or goes),
    // the board glides to its new frame over this long instead of jumping; a new board or a
    // resize is framed at once.
    float AreaChangeSeconds = 0.3f;

    // The rectangle of the screen, in pixels (y down), that the board is framed in.
    engine::RectF FrameArea(int width, int height) const;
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
    void PlaceFloor(const engine::Camera& camera, float groundY);
    bool NeedsFit(const Level& level) const;
    void FitIn(const Level& level, const engine::RectF& area);

    struct AreaChange {
        engine::RectF From;
        engine::RectF To;
        float Elapsed = 0.0f;
    };

    engine::Handle<Level> _fitted;
    int _fittedWidth = 0;
    int _fittedHeight = 0;
    engine::RectF _fittedArea;
    std::optional<AreaChange> _areaChange;
};

// The camera, light and ground a board needs, made in the scene being built: a main camera with a
// BoardCameraFit, a directional light, the ground on the ground layer and the floor drawn on it.
struct BoardStage {
    engine::Camera* Camera = nullptr;
    BoardCameraFit* Fit = nullptr;
    engine::Light* Light = nullptr;
    engine::GameObject* Ground = nullptr;
    engine::GameObject* Floor = nullptr;
};
BoardStage CreateBoardStage();

}  // namespace zolvane
