/*
 * Checks how scenes are loaded, activated and unloaded, and how templates are turned into objects.
 * Both work the same way: a builder function is registered with the world under a name and runs
 * later, when the scene is loaded or the template is instantiated. The behaviours copy their
 * configured values in Awake, which shows that Awake waits until the builder has finished.
 * Asynchronous operations move forward only when the world steps.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/epsilon.hpp>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"

namespace {

using engine::Behaviour;
using engine::GameObject;
using engine::LoadSceneMode;
using engine::Scene;
using engine::World;

// SeenInAwake differs from Configured until Awake runs, so it shows both that Awake ran and what
// it saw.
struct Manager : Behaviour {
    int Configured = 0;
    int SeenInAwake = -1;
    bool Started = false;
    void Awake() override { SeenInAwake = Configured; }
    void Start() override { Started = true; }
};

class SceneTest : public ::testing::Test {
protected:
    World world;

    void SetUp() override {
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        // The builder can ignore its Scene argument, because Create places objects in the scene
        // being loaded, even when another scene is the active one.
        world.Scenes().Register(0, "Boot", [](Scene&) { GameObject::Create("BootObject"); });
        world.Scenes().Register(1, "Game", [](Scene&) {
            auto* manager = GameObject::Create("Manager")->AddComponent<Manager>();
            // Set after AddComponent, yet Awake later sees 42: hooks are held back while the
            // builder runs.
            manager->Configured = 42;
            GameObject* child = GameObject::Create("Child");
            child->GetTransform().SetParent(&manager->GetTransform());
        });
        // Each test starts with Boot as the only scene, since this load replaces the world's
        // initial one.
        world.Scenes().LoadScene(0);
    }
};

TEST_F(SceneTest, SingleLoadReplacesTheInitialScene) {
    ASSERT_EQ(world.Scenes().SceneCount(), 1);
    Scene& boot = world.Scenes().GetActiveScene();
    EXPECT_EQ(boot.Name(), "Boot");
    EXPECT_EQ(boot.BuildIndex(), 0);
    ASSERT_EQ(boot.RootCount(), 1);
    EXPECT_EQ(boot.GetRootGameObjects()[0]->Name(), "BootObject");
    EXPECT_EQ(&boot.GetRootGameObjects()[0]->GetScene(), &boot);
}

TEST_F(SceneTest, AdditiveLoadWaitsForActivation) {
    engine::AsyncOperationPtr load = world.Scenes().LoadSceneAsync(1, LoadSceneMode::Additive);
    ASSERT_TRUE(load);
    // Holds back the last step of the load, so that the waiting state can be examined.
    load->SetAllowSceneActivation(false);
    EXPECT_FLOAT_EQ(load->Progress(), 0.0f);

    world.RunFrames(3);
    // While activation is held, progress stops at 0.9; it reaches 1 only once the scene is active.
    // Until then the scene is not counted and its objects cannot be found.
    EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
    EXPECT_FALSE(load->IsDone());
    EXPECT_EQ(world.Scenes().SceneCount(), 1);
    EXPECT_EQ(engine::Object::FindObjectOfType<Manager>(), nullptr);

    int completions = 0;
    load->OnCompleted([&](engine::AsyncOperation&) { ++completions; });
    load->SetAllowSceneActivation(true);
    // Allowing activation does nothing by itself; the scene comes in during the next Step.
    EXPECT_FALSE(load->IsDone());
    world.Step();
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(load->Progress(), 1.0f);

    ASSERT_EQ(world.Scenes().SceneCount(), 2);
    Scene* game = world.Scenes().GetSceneAt(1);
    EXPECT_EQ(game->Name(), "Game");
    // Additive: the boot scene stays active until told otherwise.
    EXPECT_EQ(world.Scenes().GetActiveScene().Name(), "Boot");

    auto* manager = engine::Object::FindObjectOfType<Manager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(&manager->GetGameObject().GetScene(), game);
    EXPECT_EQ(&manager->GetTransform().GetChild(0)->GetGameObject().GetScene(), game);
    EXPECT_EQ(manager->SeenInAwake, 42);
    // Activated before that frame's Start step.
    EXPECT_TRUE(manager->Started);
}

TEST_F(SceneTest, NewObjectsGoToTheActiveScene) {
    // No mode is given and the load is additive: Boot keeps index 0 and Game follows at index 1.
    auto load = world.Scenes().LoadSceneAsync("Game");
    world.Step();
    ASSERT_TRUE(load->IsDone());
    Scene* boot = world.Scenes().GetSceneAt(0);
    Scene* game = world.Scenes().GetSceneAt(1);

    // Loading Game did not make it the active scene, so new objects still go to Boot until
    // SetActiveScene is called.
    EXPECT_EQ(&GameObject::Create("a")->GetScene(), boot);
    ASSERT_TRUE(world.Scenes().SetActiveScene(*game));
    GameObject* b = GameObject::Create("b");
    EXPECT_EQ(&b->GetScene(), game);

    // Parenting moves an object into its parent's scene.
    b->GetTransform().SetParent(&boot->GetRootGameObjects()[0]->GetTransform());
    EXPECT_EQ(&b->GetScene(), boot);
}

TEST_F(SceneTest, UnloadDestroysTheSceneObjects) {
    // The synchronous load is complete when it returns, so the scene and its objects can be found
    // without a Step.
    world.Scenes().LoadScene(1, LoadSceneMode::Additive);
    Scene* game = world.Scenes().GetSceneByName("Game");
    ASSERT_NE(game, nullptr);
    engine::Handle<Manager> manager = engine::Object::FindObjectOfType<Manager>();
    ASSERT_TRUE(manager);

    engine::AsyncOperationPtr unload = world.Scenes().UnloadSceneAsync(*game);
    ASSERT_TRUE(unload);
    // Although an operation is returned, the unload has already finished, and the scene's objects
    // are gone without a Step.
    EXPECT_TRUE(unload->IsDone());
    EXPECT_FALSE(manager);
    // The Scene object can still be asked about its state after it has been unloaded.
    EXPECT_FALSE(game->IsLoaded());
    EXPECT_EQ(world.Scenes().SceneCount(), 1);

    // The last scene stays.
    EXPECT_EQ(world.Scenes().UnloadSceneAsync(world.Scenes().GetActiveScene()), nullptr);
    EXPECT_EQ(world.Scenes().SceneCount(), 1);
}

TEST_F(SceneTest, UnknownScenesAreRefused) {
    EXPECT_EQ(world.Scenes().LoadSceneAsync(7), nullptr);
    EXPECT_EQ(world.Scenes().LoadScene("Nowhere"), nullptr);
    // One message per refused load. Capturing began in SetUp, so the count also shows that loading
    // Boot logged nothing.
    EXPECT_EQ(world.GetLogger().Captured().size(), 2u);
}

// Stores in Awake whether the speed and the parent were already in place at that moment.
struct Spinner : Behaviour {
    float Speed = 0.0f;
    float SpeedInAwake = -1.0f;
    bool ParentInAwake = false;
    void Awake() override {
        SpeedInAwake = Speed;
        ParentInAwake = GetTransform().Parent() != nullptr;
    }
};

class TemplateTest : public ::testing::Test {
protected:
    World world;
    // The reference returned by Register stays usable for later Instantiate calls. The world is
    // declared first because this initialiser needs it.
    const engine::Template& spinner = world.Templates().Register("Spinner", [](GameObject& root) {
        root.GetTransform().SetLocalPosition({1.0f, 0.0f, 0.0f});
        root.GetTransform().SetLocalScale(glm::vec3(2.0f));
        root.AddComponent<Spinner>()->Speed = 90.0f;
        GameObject* blade = GameObject::Create("Blade");
        blade->GetTransform().SetParent(&root.GetTransform(), false);
        blade->GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    });
};

bool Near(const glm::vec3& a, const glm::vec3& b) {
    return glm::all(glm::epsilonEqual(a, b, 1e-4f));
}

TEST_F(TemplateTest, InstancesCarryTheTemplatePoseAndValues) {
    GameObject* first = engine::Object::Instantiate(spinner);
    GameObject* second = engine::Object::Instantiate("Spinner");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The instance is named after the template with "(Clone)" appended.
    EXPECT_EQ(first->Name(), "Spinner(Clone)");
    EXPECT_TRUE(Near(first->GetTransform().Position(), {1.0f, 0.0f, 0.0f}));
    // The blade's local (0,1,0) is doubled by the root's scale and added to the root's position:
    // (1,0,0) + (0,2,0).
    EXPECT_TRUE(Near(first->GetTransform().Find("Blade")->Position(), {1.0f, 2.0f, 0.0f}));
    EXPECT_FLOAT_EQ(first->GetComponent<Spinner>()->SpeedInAwake, 90.0f);
    EXPECT_EQ(&first->GetScene(), &world.Scenes().GetActiveScene());
}

TEST_F(TemplateTest, ParentAndPoseOptions) {
    GameObject* holder = GameObject::Create("Holder");
    holder->GetTransform().SetPosition({0.0f, 10.0f, 0.0f});

    // Without the third argument the template's pose is taken as local to the parent, so (1,0,0)
    // ends up at (1,10,0) in the world.
    GameObject* local = engine::Object::Instantiate(spinner, &holder->GetTransform());
    EXPECT_TRUE(Near(local->GetTransform().LocalPosition(), {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Near(local->GetTransform().Position(), {1.0f, 10.0f, 0.0f}));
    // The parent is attached before Awake runs, so Awake can already rely on it.
    EXPECT_TRUE(local->GetComponent<Spinner>()->ParentInAwake);

    // With true the template's pose is taken as a world pose, and the holder's height of 10 has no
    // effect on it.
    GameObject* worldSpace = engine::Object::Instantiate(spinner, &holder->GetTransform(), true);
    EXPECT_TRUE(Near(worldSpace->GetTransform().Position(), {1.0f, 0.0f, 0.0f}));

    // The turn is about y, the axis the blade sits on, so it does not change where the blade is
    // expected.
    const glm::quat turned = engine::EulerToQuat({0.0f, 90.0f, 0.0f});
    // An explicit position is in world space even when a parent is given. The call returns the
    // requested component, not the object.
    Spinner* placed = engine::Object::InstantiateAs<Spinner>(spinner, glm::vec3(5.0f, 0.0f, 0.0f), turned,
                                                             &holder->GetTransform());
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(Near(placed->GetTransform().Position(), {5.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Near(placed->GetTransform().LossyScale(), glm::vec3(2.0f)));
    EXPECT_EQ(placed->GetTransform().Parent(), &holder->GetTransform());
    // Blade at local (0,1,0) under a scale of 2.
    EXPECT_TRUE(Near(placed->GetTransform().Find("Blade")->Position(), {5.0f, 2.0f, 0.0f}));
}

TEST_F(TemplateTest, UnknownNamesAreReported) {
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    EXPECT_EQ(engine::Object::Instantiate("Missing"), nullptr);
    ASSERT_EQ(world.GetLogger().Captured().size(), 1u);
    EXPECT_NE(world.GetLogger().Captured()[0].Text.find("Missing"), std::string::npos);
    // Find returns the very template that Register handed out, not a copy.
    EXPECT_EQ(world.Templates().Find("Spinner"), &spinner);
}

}  // namespace
