/*
 * Builds a small lit scene and records it as a single texture pass in the caller's draw list. The
 * camera, light and view are set on the pass first, then the stick and the hoops are added to it.
 * The texture handed back is the pass's target.
 */
#include "game/scenes/WindowIcon.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/Projection.h"

namespace zolvane {

std::shared_ptr<engine::RenderTexture> DrawWindowIcon(engine::DrawList& list, int size) {
    // The hoop and stick of the solid look's theme, and its first three kinds.
    static const auto hoop = std::make_shared<engine::Mesh>(engine::MakeTorus(0.36f, 0.12f, 36, 14));
    // Both meshes are static, so they are built on the first call and shared by later ones.
    static const auto stick = std::make_shared<engine::Mesh>(engine::MakeCylinder(0.07f, 1.25f, 20, true, 4));
    const engine::Color kinds[3] = {engine::Color::FromHex(0xE63946FF), engine::Color::FromHex(0x1D6FD1FF),
                                    engine::Color::FromHex(0xFFC93CFF)};
    auto target = std::make_shared<engine::RenderTexture>(size, size);
    list.Reset(size, size);
    engine::RenderPass& pass = list.AddTexturePass(target, engine::Color::Clear());
    engine::CameraProjection camera;
    camera.FieldOfView = 30.0f;
    camera.Viewport = {static_cast<float>(size), static_cast<float>(size)};
    camera.Pose = engine::CameraPose::LookAt({0.0f, 1.9f, -2.7f}, {0.0f, 0.42f, 0.0f});
    engine::WorldView view;
    view.View = camera.ViewMatrix();
    view.Projection = camera.ProjectionMatrix();
    // Eye and forward come from the same pose as the view matrix, so the lighting and the
    // projection agree on where the camera stands.
    view.Eye = camera.Pose.Position;
    view.Forward = camera.Pose.Forward();
    view.Light.Direction = glm::normalize(view.Light.Direction);
    pass.SetWorldView(view);
    engine::Material wood;
    wood.BaseColor = engine::Color::FromHex(0xEADCC4FF);
    wood.Specular = 0.2f;
    pass.AddMesh(stick, glm::translate(glm::mat4(1.0f), {0.0f, 0.55f, 0.0f}), wood);
    for (int i = 0; i < 3; ++i) {
        engine::Material material;
        material.BaseColor = kinds[i];
        material.Specular = 0.8f;
        material.Shininess = 56.0f;
        // One mesh serves all three hoops; only colour and height differ. The centres sit at 0.12,
        // 0.37 and 0.62, in the order of the kinds array.
        pass.AddMesh(hoop,
                     glm::translate(glm::mat4(1.0f), {0.0f, 0.12f + 0.25f * static_cast<float>(i), 0.0f}),
                     material);
    }
    return target;
}

}  // namespace zolvane
