/*
 * Parses the input as a tutorial record and runs the template that a good one registers. The parse
 * result, the error list and the template lookup must all agree; then the manager is started with
 * Init, stepped, disabled and stepped once more.
 */
#include <string>
#include <vector>

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "fuzz/FuzzTargets.h"
#include "game/board/BoardContent.h"
#include "game/board/TutorialManager.h"

namespace {

constexpr std::string_view Target = "tutorial record";

void Require(bool condition, std::string_view what) {
    fuzz::Require(condition, Target, what);
}

}  // namespace

int FuzzTutorialRecord(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The world must be new for each input: a template registered by an earlier record would still
    // be found and break the check that a refused record registers none.
    engine::World world;
    world.GetLogger().SetEcho(false);
    std::vector<std::string> errors;
    const bool ok = zolvane::ParseTutorialTemplate(world, text, "TutorialManager.json", errors);
    const engine::Template* tutorial = world.Templates().Find(zolvane::TutorialResource);
    Require(ok == errors.empty(), "a record is refused exactly when it has problems");
    Require(ok == (tutorial != nullptr), "only a good record registers the template");
    for (const std::string& error : errors) {
        Require(error.starts_with("TutorialManager.json: "), "every problem names the file");
    }
    if (!ok) {
        return 0;
    }
    // The template must build, start and run on its own, without a board or a camera.
    auto* manager = world.Instantiate(*tutorial, nullptr, false)->GetComponent<zolvane::TutorialManager>();
    Require(manager != nullptr, "the template has its manager");
    // Both references are checked before Init, so a wiring problem is reported as such and not as
    // a failure in a later step.
    Require(manager->TutorialHand.Get() != nullptr && manager->handCanvas.Get() != nullptr,
            "the manager is wired to its hand and canvas");
    manager->Init();
    world.RunFrames(3);
    manager->Disable();
    world.RunFrames(1);
    return 0;
}
