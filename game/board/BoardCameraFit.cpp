#include "game/board/BoardCameraFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>

#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/view/Camera.h"
#include "engine/view/Light.h"
#include "engine/view/MeshRenderer.h"
#include "engine/view/SpriteRenderer.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameTypes.h"
#include "game/flow/LevelManager.h"

namespace zolvane {

namespace {

// Frame areas differ only in their rows: the width always spans the screen less the side margins.
bool SameRows(const engine::RectF& a, const engine::RectF& b) {
    return a.Y == b.Y && a.Height == b.Height;
}

// Room around a hover point for the hoop that hovers there (the hoops of both looks are about
// 1.0 across).
constexpr glm::vec3 HoverPadding{0.52f, 0.22f, 0.52f};
// The ground reaches far beyond any board, so drags never run off it.
constexpr float GroundExtent = 400.0f;
constexpr float GroundThickness = 0.02f;
constexpr float FlatGroundDepth = 1.0f;

void AddCorners(const glm::mat4& model, const glm::vec3& min, const glm::vec3& max,
                std::vector<glm::vec3>& out) {
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
        out.emplace_back(model * glm::vec4(corner, 1.0f));
    }
}

void CollectPieces(const engine::Transform& t, std::vector<glm::vec3>& out) {
    const engine::GameObject& object = t.GetGameObject();
    if (!object.ActiveInHierarchy() || object.GetComponent<TowerItem>()) {
        return;
    }
    const glm::mat4& model = t.LocalToWorldMatrix();
    const auto* meshRenderer = object.GetComponent<engine::MeshRenderer>();
    const auto* filter = object.GetComponent<engine::MeshFilter>();
    if (meshRenderer && meshRenderer->Enabled() && filter && filter->SharedMesh()) {
        glm::vec3 min;
        glm::vec3 max;
        filter->SharedMesh()->BoundingBox(min, max);
        AddCorners(model, min, max, out);
    }
    const auto* sprite = object.GetComponent<engine::SpriteRenderer>();
    if (sprite && sprite->Enabled() && sprite->GetSprite()) {
        const glm::vec2 size = sprite->GetSprite()->WorldSize();
        const glm::vec2 pivot = sprite->GetSprite()->Pivot;
        AddCorners(model, {-pivot.x * size.x, -pivot.y * size.y, 0.0f},
                   {(1.0f - pivot.x) * size.x, (1.0f - pivot.y) * size.y, 0.0f}, out);
    }
    for (const engine::Transform* child : t.Children()) {
        CollectPieces(*child, out);
    }
}

Level* CurrentBoard() {
    if (GameManager* manager = GameManager::Instance()) {
        if (manager->LevelManager && manager->LevelManager->CurrentLevel()) {
            return manager->LevelManager->CurrentLevel();
        }
    }
    Level* newest = nullptr;
    for (Level* level : engine::Object::FindObjectsOfType<Level>()) {
        if (!level->GetGameObject().IsDestroyPending()) {
            newest = level;
        }
    }
    return newest;
}

}  // namespace

std::vector<glm::vec3> BoardCameraFit::BoardPoints(const Level& level) {
    std::vector<glm::vec3> points;
    for (const auto& handle : level.Towers()) {
        const Tower* tower = handle.Get();
        if (!tower) {
            continue;
        }
        CollectPieces(tower->GetTransform(), points);
        const glm::vec3 hover = tower->TopPosition();
        AddCorners(glm::mat4(1.0f), hover - HoverPadding, hover + HoverPadding, points);
    }
    return points;
}

engine::Bounds BoardCameraFit::BoardBounds(const Level& level) {
    const std::vector<glm::vec3> points = BoardPoints(level);
    if (points.empty()) {
        return engine::Bounds{level.GetTransform().Position(), glm::vec3(0.0f)};
    }
    glm::vec3 min(std::numeric_limits<float>::max());
    glm::vec3 max(std::numeric_limits<float>::lowest());
    for (const glm::vec3& p : points) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    return engine::Bounds{(min + max) * 0.5f, max - min};
}

bool BoardCameraFit::NeedsFit(const Level& level) const {
    const auto* camera = GetComponent<engine::Camera>();
    if (!camera || _fitted.Get() != &level || camera->PixelWidth() != _fittedWidth ||
        camera->PixelHeight() != _fittedHeight) {
        return true;
    }
    // The interface may take more or less of the screen without a resize (a banner comes).
    return !SameRows(FrameArea(_fittedWidth, _fittedHeight), _fittedArea);
}

void BoardCameraFit::LateUpdate() {
    const Level* level = CurrentBoard();
    if (!level) {
        return;
    }
    const auto* camera = GetComponent<engine::Camera>();
    const bool sameFrame = camera && _fitted.Get() == level && camera->PixelWidth() == _fittedWidth &&
                           camera->PixelHeight() == _fittedHeight;
    if (!sameFrame || !(AreaChangeSeconds > 0.0f)) {
        _areaChange.reset();
        if (NeedsFit(*level)) {
            Fit(*level);
        }
        return;
    }
    const engine::RectF target = FrameArea(_fittedWidth, _fittedHeight);
    if (!SameRows(target, _areaChange ? _areaChange->To : _fittedArea)) {
        // From wherever the board is shown now, which may be partway through an earlier glide.
        _areaChange = AreaChange{_fittedArea, target, 0.0f};
    }
    if (!_areaChange) {
        return;
    }
    _areaChange->Elapsed += GetWorld().GetClock().UnscaledDeltaTime();
    const float t = std::clamp(_areaChange->Elapsed / AreaChangeSeconds, 0.0f, 1.0f);
    const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    engine::RectF area = _areaChange->To;
    area.Y = _areaChange->From.Y + (_areaChange->To.Y - _areaChange->From.Y) * eased;
    area.Height = _areaChange->From.Height + (_areaChange->To.Height - _areaChange->From.Height) * eased;
    if (t >= 1.0f) {
        area = _areaChange->To;
        _areaChange.reset();
    }
    FitIn(*level, area);
}

void BoardCameraFit::FitMainCamera() {
    engine::Camera* camera = engine::Camera::Main();
    auto* fit = camera ? camera->GetComponent<BoardCameraFit>() : nullptr;
    const Level* level = CurrentBoard();
    if (fit && level && fit->NeedsFit(*level)) {
        fit->Fit(*level);
    }
}

engine::RectF BoardCameraFit::FrameArea(int width, int height) const {
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    engine::RectF area{SideMargin * w, TopMargin * h, (1.0f - 2.0f * SideMargin) * w,
                       (1.0f - TopMargin - BottomMargin) * h};
    if (FreeArea) {
        const engine::RectF rows = FreeArea(width, height);
        area.Y = std::clamp(rows.Y, 0.0f, h);
        area.Height = std::clamp(rows.Height, 0.0f, h - area.Y);
    }
    // However much the interface takes, the board keeps a band to be played in.
    const float minimum = MinimumFrameHeight * h;
    if (area.Height < minimum) {
        area.Y = std::clamp(area.Y - (minimum - area.Height) * 0.5f, 0.0f, h - minimum);
        area.Height = minimum;
    }
    return area;
}

void BoardCameraFit::Fit(const Level& level) {
    auto* camera = GetComponent<engine::Camera>();
    if (!camera) {
        return;
    }
    _areaChange.reset();
    FitIn(level, FrameArea(camera->PixelWidth(), camera->PixelHeight()));
}

void BoardCameraFit::FitIn(const Level& level, const engine::RectF& frameArea) {
    auto* camera = GetComponent<engine::Camera>();
    if (!camera) {
        return;
    }
    _fitted = const_cast<Level*>(&level);
    _fittedWidth = camera->PixelWidth();
    _fittedHeight = camera->PixelHeight();
    _fittedArea = frameArea;
    if (const ThemeDataPtr& theme = level.Theme()) {
        camera->SetBackgroundColor(theme->BackgroundColor);
    }

    const std::vector<glm::vec3> points = BoardPoints(level);
    const engine::Bounds bounds = BoardBounds(level);
    const float aspect = std::max(0.1f, camera->Aspect());
    // The free area as normalised device coordinates, y up: [left, right] x [bottom, top].
    const engine::RectF area = _fittedArea;
    const float w = static_cast<float>(std::max(_fittedWidth, 1));
    const float h = static_cast<float>(std::max(_fittedHeight, 1));
    const float ndcLeft = 2.0f * area.X / w - 1.0f;
    const float ndcRight = 2.0f * (area.X + area.Width) / w - 1.0f;
    const float ndcTop = 1.0f - 2.0f * area.Y / h;
    const float ndcBottom = 1.0f - 2.0f * (area.Y + area.Height) / h;
    const float ndcWidth = std::max(0.05f, ndcRight - ndcLeft);
    const float ndcHeight = std::max(0.05f, ndcTop - ndcBottom);
    engine::Transform& transform = GetTransform();

    if (!level.IsLevel3D()) {
        camera->SetOrthographic(true);
        const glm::vec3 min = bounds.Min();
        const glm::vec3 max = bounds.Max();
        const float half = std::max({2.0f * (max.y - min.y) / ndcHeight,
                                     2.0f * (max.x - min.x) / (aspect * ndcWidth), 1.0f}) *
                           0.5f;
        camera->SetOrthographicSize(half);
        const float centreX = bounds.Center.x - half * aspect * (ndcLeft + ndcRight) * 0.5f;
        const float centreY = bounds.Center.y - half * (ndcTop + ndcBottom) * 0.5f;
        transform.SetPositionAndRotation({centreX, centreY, min.z - FlatCameraDistance},
                                         glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        PlaceGround(level, bounds);
        return;
    }

    camera->SetOrthographic(false);
    camera->SetFieldOfView(FieldOfView);
    const bool twoRows = level.Towers().size() > 4;
    const glm::quat rotation = engine::EulerToQuat({twoRows ? TwoRowPitch : SingleRowPitch, 0.0f, 0.0f});
    const glm::vec3 right = rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);

    // Every point must show inside the free area. For a camera at centre + sx right + sy up
    // - D forward, each point gives linear bounds on sx, sy and D; the nearest D that leaves a
    // feasible sx and sy frames the board as large as it can be.
    const float tanV = std::tan(glm::radians(FieldOfView) * 0.5f);
    const float aLeft = -tanV * aspect * ndcLeft;
    const float aRight = tanV * aspect * ndcRight;
    const float tTop = tanV * ndcTop;
    const float tBottom = -tanV * ndcBottom;
    float maxXL = std::numeric_limits<float>::lowest();
    float minXR = std::numeric_limits<float>::max();
    float maxYT = std::numeric_limits<float>::lowest();
    float minYB = std::numeric_limits<float>::max();
    for (const glm::vec3& p : points) {
        const glm::vec3 d = p - bounds.Center;
        const float x = glm::dot(d, right);
        const float y = glm::dot(d, up);
        const float z = glm::dot(d, forward);
        maxXL = std::max(maxXL, x - aRight * z);
        minXR = std::min(minXR, x + aLeft * z);
        maxYT = std::max(maxYT, y - tTop * z);
        minYB = std::min(minYB, y + tBottom * z);
    }
    const float spanX = std::max(0.01f, aLeft + aRight);
    const float spanY = std::max(0.01f, tTop + tBottom);
    const float distanceX = (maxXL - minXR) / spanX;
    const float distanceY = (maxYT - minYB) / spanY;
    const float distance = std::max({distanceX, distanceY, camera->NearClipPlane() + 1.0f});
    const float sx = ((maxXL - aRight * distance) + (minXR + aLeft * distance)) * 0.5f;
    const float sy = ((maxYT - tTop * distance) + (minYB + tBottom * distance)) * 0.5f;
    transform.SetPositionAndRotation(bounds.Center + sx * right + sy * up - distance * forward, rotation);
    PlaceGround(level, bounds);
    PlaceFloor(*camera, bounds.Min().y);
}

void BoardCameraFit::PlaceGround(const Level& level, const engine::Bounds& bounds) {
    engine::GameObject* ground = Ground.Get();
    if (!ground) {
        return;
    }
    engine::Transform& t = ground->GetTransform();
    auto* collider = ground->GetComponent<engine::BoxCollider>();
    engine::GameObject* floor = Floor.Get();
    auto* renderer = floor ? floor->GetComponent<engine::MeshRenderer>() : nullptr;
    if (level.IsLevel3D()) {
        t.SetPositionAndRotation({bounds.Center.x, bounds.Min().y, bounds.Center.z},
                                 glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        if (collider) {
            collider->SetSize({GroundExtent, GroundThickness, GroundExtent});
            collider->SetCenter({0.0f, -GroundThickness * 0.5f, 0.0f});
        }
        if (renderer) {
            renderer->SetEnabled(true);
            if (const ThemeDataPtr& theme = level.Theme()) {
                renderer->SetColor(theme->GroundColor);
            }
        }
    } else {
        t.SetPositionAndRotation({bounds.Center.x, bounds.Center.y, bounds.Max().z + FlatGroundDepth},
                                 glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        if (collider) {
            collider->SetSize({GroundExtent, GroundExtent, GroundThickness});
            collider->SetCenter({0.0f, 0.0f, GroundThickness * 0.5f});
        }
        if (renderer) {
            renderer->SetEnabled(false);
        }
    }
}

void BoardCameraFit::PlaceFloor(const engine::Camera& camera, float groundY) {
    engine::GameObject* floor = Floor.Get();
    if (!floor) {
        return;
    }
    // The floor covers exactly the ground the picture shows, and a little more: with no part of
    // it behind the camera or beyond the far plane, every renderer draws all of it, so it fills
    // the screen below the horizon at any window shape.
    const engine::Transform& pose = GetTransform();
    const glm::vec3 eye = pose.Position();
    const glm::quat rotation = pose.Rotation();
    const glm::vec3 right = rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const float tanV = std::tan(glm::radians(camera.FieldOfView()) * 0.5f);
    const float tanH = tanV * std::max(0.1f, camera.Aspect());
    const float height = eye.y - groundY;
    // The farthest depth the floor may reach (with the far edge's room, still short of the far
    // plane); a ray above the horizon meets the floor there.
    const float farDepth = camera.FarClipPlane() * 0.8f;
    float nearestDepth = farDepth;
    glm::vec2 min(std::numeric_limits<float>::max());
    glm::vec2 max(std::numeric_limits<float>::lowest());
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)}) {
        // Depth along `forward` is the ray parameter, as the ray's forward part is 1.
        const glm::vec3 ray = forward + corner.x * tanH * right + corner.y * tanV * up;
        float depth = farDepth;
        if (ray.y < 0.0f && height > 0.0f) {
            depth = std::min(farDepth, height / -ray.y);
        }
        nearestDepth = std::min(nearestDepth, depth);
        const glm::vec3 hit = eye + depth * ray;
        min = glm::min(min, glm::vec2(hit.x, hit.z));
        max = glm::max(max, glm::vec2(hit.x, hit.z));
    }
    // Room for rounding at the sides and the far edge; towards the camera only as far as keeps
    // the near edge clear of the near plane (the camera does not turn sideways, so the depth of
    // a ground point depends on its z alone).
    const glm::vec2 size = max - min;
    const float flat = std::max(0.1f, std::sqrt(forward.x * forward.x + forward.z * forward.z));
    const float towardsCamera =
        std::clamp((nearestDepth - 2.0f * camera.NearClipPlane()) * 0.5f, 0.0f, 1.0f) / flat;
    min.x -= size.x * 0.05f + 0.5f;
    max.x += size.x * 0.05f + 0.5f;
    if (forward.z >= 0.0f) {
        min.y -= towardsCamera;
        max.y += size.y * 0.05f;
    } else {
        max.y += towardsCamera;
        min.y -= size.y * 0.05f;
    }
    engine::Transform& t = floor->GetTransform();
    t.SetPositionAndRotation({(min.x + max.x) * 0.5f, groundY, (min.y + max.y) * 0.5f},
                             glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.SetLocalScale({max.x - min.x, 1.0f, max.y - min.y});
}

BoardStage CreateBoardStage() {
    BoardStage stage;
    engine::GameObject* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->SetTag(engine::Camera::MainCameraTag);
    stage.Camera = cameraObject->AddComponent<engine::Camera>();
    stage.Fit = cameraObject->AddComponent<BoardCameraFit>();

    engine::GameObject* lightObject = engine::GameObject::Create("Directional Light");
    lightObject->GetTransform().SetEulerAngles({52.0f, -32.0f, 0.0f});
    stage.Light = lightObject->AddComponent<engine::Light>();
    stage.Light->SetIntensity(0.8f);
    stage.Light->SetAmbient(engine::Color{0.5f, 0.5f, 0.55f, 1.0f});

    engine::GameObject* ground = engine::GameObject::Create("Ground");
    ground->SetLayer(GameConstants::GroundLayer);
    ground->AddComponent<engine::BoxCollider>();
    // A unit square that the fit stretches over the ground in view.
    engine::GameObject* floor = engine::GameObject::Create("Floor");
    auto* filter = floor->AddComponent<engine::MeshFilter>();
    filter->SetSharedMesh(std::make_shared<engine::Mesh>(engine::MakePlane(1.0f, 1.0f, 8, 8)));
    auto* renderer = floor->AddComponent<engine::MeshRenderer>();
    auto material = std::make_shared<engine::Material>();
    material->Name = "Ground";
    // The floor shows in the theme's own colour, however the light falls.
    material->Shading = engine::ShadingMode::Unlit;
    material->Specular = 0.0f;
    renderer->SetSharedMaterial(std::move(material));
    // The floor paints under everything standing on it.
    renderer->SetSortingLayer(-2);
    stage.Floor = floor;
    stage.Fit->Floor = floor;
    stage.Ground = ground;
    stage.Fit->Ground = ground;
    return stage;
}

}  // namespace zolvane
