/*
 * Drives a World step by step and checks the order of behaviour hooks and the moment at which
 * destroyed objects go. In the table tests a script acts on a Fixture, its Recorders write their
 * hooks into a shared trace, and the trace is compared with one string. The later tests look at
 * build scopes, handles, delayed destruction, teardown, throwing hooks, long chains, statics and
 * application events. GameObject::Create is not given a world, so each test sets one up before it
 * creates objects.
 */
#include <functional>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"

namespace {

using engine::Behaviour;
using engine::GameObject;
using engine::Handle;
using engine::World;

// Writes every hook it receives, tagged with its name, into a shared trace.
class Recorder : public Behaviour {
public:
    // Left empty when a script has one recorder, so the entries stay bare hook names.
    std::string Tag;
    // Not owned, and null means that nothing is recorded. It must outlive the world, because
    // teardown still calls hooks.
    std::vector<std::string>* Trace = nullptr;
    // Runs after the "Update" entry is written, so whatever it causes comes later in the trace.
    std::function<void(Recorder&)> OnUpdateDo;

    void Awake() override { Write("Awake"); }
    void OnEnable() override { Write("OnEnable"); }
    void Start() override { Write("Start"); }
    void Update() override {
        Write("Update");
        if (OnUpdateDo) {
            OnUpdateDo(*this);
        }
    }
    void LateUpdate() override { Write("LateUpdate"); }
    void OnDisable() override { Write("OnDisable"); }
    void OnDestroy() override { Write("OnDestroy"); }

private:
    // With the tag "v" the hook Update becomes "v.Update".
    void Write(const char* hook) {
        if (Trace) {
            Trace->push_back(Tag.empty() ? hook : Tag + "." + hook);
        }
    }
};

struct Fixture {
    // Before the world: teardown hooks still write to it.
    std::vector<std::string> trace;
    World world;

    // Adds a recorder and gives it its trace and tag before its first hook can run.
    Recorder* Add(GameObject* object, std::string tag = {}) {
        // Created inactive-free: the trace pointer must be set before Awake, so build in a scope.
        World::BuildScope scope(world);
        auto* recorder = object->AddComponent<Recorder>();
        recorder->Trace = &trace;
        recorder->Tag = std::move(tag);
        // The scope closes on return and the held back hooks run then, so on an active object
        // "Awake OnEnable" are in the trace when the caller goes on.
        return recorder;
    }
    // Separates the stages of a script, which shows whether a hook ran inside a call or only in
    // the next step.
    void Mark() { trace.push_back("|"); }
    std::string Joined() const {
        std::string out;
        for (const auto& entry : trace) {
            out += out.empty() ? entry : " " + entry;
        }
        return out;
    }
};

struct LifecycleCase {
    const char* Name;
    std::function<void(Fixture&)> Script;
    // The trace as it stands when the script returns, with the world still alive.
    const char* Expected;
};

void PrintTo(const LifecycleCase& c, std::ostream* out) {
    *out << c.Name;
}

class LifecycleTest : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleTest, HooksComeInOrder) {
    Fixture f;
    GetParam().Script(f);
    // Compared before the fixture is destroyed, so the hooks of the world's teardown are not part
    // of the expected text.
    EXPECT_EQ(f.Joined(), GetParam().Expected);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(
    Scripts, LifecycleTest,
    ::testing::Values(
        LifecycleCase{"AddedToActiveObject",
                      [](Fixture& f) {
                          f.Add(GameObject::Create("a"));
                          f.Mark();
                          // Start waits for the first step and comes before that frame's Update;
                          // the second step shows that it is not repeated.
                          f.world.Step();
                          f.Mark();
                          f.world.Step();
                      },
                      "Awake OnEnable | Start Update LateUpdate | Update LateUpdate"},
        LifecycleCase{"AddedToInactiveObjectWaitsForActivation",
                      [](Fixture& f) {
                          GameObject* object = GameObject::Create("a");
                          // Set before the recorder is added, so neither Awake nor OnEnable runs,
                          // and the step that follows writes nothing before the first mark.
                          object->SetActive(false);
                          f.Add(object);
                          f.world.Step();
                          f.Mark();
                          // Awake and OnEnable run inside this call, as the marks around it show;
                          // Start still waits for the step.
                          object->SetActive(true);
                          f.Mark();
                          f.world.Step();
                      },
                      "| Awake OnEnable | Start Update LateUpdate"},
        LifecycleCase{"DisabledBehaviourIsAwakeButNotStarted",
                      [](Fixture& f) {
                          Recorder* r = f.Add(GameObject::Create("a"));
                          // OnDisable comes at once. Being disabled before the first step, the
                          // behaviour gets neither Start nor Update in it.
                          r->SetEnabled(false);
                          f.world.Step();
                          f.Mark();
                          // OnEnable runs a second time but Awake does not, and the delayed Start
                          // comes in the next step.
                          r->SetEnabled(true);
                          f.world.Step();
                      },
                      "Awake OnEnable OnDisable | OnEnable Start Update LateUpdate"},
        LifecycleCase{"DeactivatingAParentDisablesTheChildOnly",
                      [](Fixture& f) {
                          GameObject* parent = GameObject::Create("p");
                          GameObject* child = GameObject::Create("c");
                          child->GetTransform().SetParent(&parent->GetTransform());
                          f.Add(child, "c");
                          f.world.Step();
                          f.Mark();
                          // The child's own flag is unchanged; it becomes inactive through its
                          // parent, and the step after it adds no entries.
                          parent->SetActive(false);
                          f.world.Step();
                          f.Mark();
                          // The child was started earlier, so it gets OnEnable and then Update,
                          // without a second Start.
                          parent->SetActive(true);
                          f.world.Step();
                      },
                      "c.Awake c.OnEnable c.Start c.Update c.LateUpdate | c.OnDisable | c.OnEnable c.Update "
                      "c.LateUpdate"},
        LifecycleCase{"ReparentingUnderAnInactiveObjectDisables",
                      [](Fixture& f) {
                          GameObject* hidden = GameObject::Create("h");
                          hidden->SetActive(false);
                          GameObject* object = GameObject::Create("o");
                          f.Add(object);
                          f.Mark();
                          // The hooks follow from the change of parent alone, inside the call:
                          // this script takes no step at all.
                          object->GetTransform().SetParent(&hidden->GetTransform());
                          f.Mark();
                          // Without a parent only the object's own flag counts, so it is active
                          // again.
                          object->GetTransform().SetParent(nullptr);
                      },
                      "Awake OnEnable | OnDisable | OnEnable"},
        LifecycleCase{"DestroyTakesEffectAtTheEndOfTheFrame",
                      [](Fixture& f) {
                          GameObject* victim = GameObject::Create("v");
                          f.Add(victim, "v");
                          Recorder* killer = f.Add(GameObject::Create("k"), "k");
                          // Held as a Handle because the killer updates again in the second frame,
                          // when the victim is gone and a plain pointer would dangle.
                          killer->OnUpdateDo = [victim = Handle<GameObject>(victim)](Recorder&) {
                              engine::Object::Destroy(victim);
                          };
                          f.world.Step();
                          f.Mark();
                          f.world.Step();
                      },
                      // The victim still gets its LateUpdate in the frame it was destroyed in.
                      "v.Awake v.OnEnable k.Awake k.OnEnable v.Start k.Start v.Update k.Update v.LateUpdate "
                      "k.LateUpdate v.OnDisable v.OnDestroy | k.Update k.LateUpdate"},
        LifecycleCase{
            "DestroyingAParentDisablesAllBeforeDestroyingAny",
            [](Fixture& f) {
                GameObject* parent = GameObject::Create("p");
                GameObject* child = GameObject::Create("c");
                child->GetTransform().SetParent(&parent->GetTransform());
                f.Add(parent, "p");
                f.Add(child, "c");
                f.Mark();
                // Called between frames, so both objects still get a full frame before the flush.
                // The flush then disables parent and child first and destroys them afterwards.
                engine::Object::Destroy(parent);
                f.world.Step();
            },
            "p.Awake p.OnEnable c.Awake c.OnEnable | p.Start c.Start p.Update c.Update p.LateUpdate "
            "c.LateUpdate p.OnDisable c.OnDisable p.OnDestroy c.OnDestroy"},
        LifecycleCase{"NeverActiveObjectGetsNoOnDestroy",
                      [](Fixture& f) {
                          GameObject* object = GameObject::Create("a");
                          object->SetActive(false);
                          f.Add(object);
                          // The object was never active, so Awake did not run, and without Awake
                          // there is no OnDestroy either: the trace stays empty.
                          engine::Object::Destroy(object);
                          f.world.Step();
                      },
                      ""}),
    [](const ::testing::TestParamInfo<LifecycleCase>& param) { return param.param.Name; });

TEST(BuildScopeTest, AwakeSeesTheValuesTheBuildSet) {
    World world;
    struct Reader : Behaviour {
        int Value = 0;
        // -1 means that Awake has not run, which the default Value of 0 could not show.
        int SeenInAwake = -1;
        void Awake() override { SeenInAwake = Value; }
    };
    Reader* reader = nullptr;
    {
        World::BuildScope scope(world);
        reader = GameObject::Create("r")->AddComponent<Reader>();
        // Awake is held back until the scope closes, so it reads 7 and not 0.
        reader->Value = 7;
        EXPECT_EQ(reader->SeenInAwake, -1);
    }
    EXPECT_EQ(reader->SeenInAwake, 7);

    // Outside a build, AddComponent runs Awake before it returns.
    auto* immediate = GameObject::Create("i")->AddComponent<Reader>();
    // Awake has already run with the default value, so anything set on the component from here on
    // comes too late for it.
    EXPECT_EQ(immediate->SeenInAwake, 0);
}

TEST(DestroyTest, HandlesReadGoneOnlyAfterTheFlush) {
    World world;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->GetTransform().SetParent(&parent->GetTransform());
    auto* recorder = child->AddComponent<Recorder>();
    // Four handles cover the destroyed object, its child, a component and a transform: destroying
    // the parent must empty them all.
    Handle<GameObject> parentHandle = parent;
    Handle<GameObject> childHandle = child;
    Handle<Recorder> componentHandle = recorder;
    Handle<engine::Transform> transformHandle = &child->GetTransform();

    // Only marks the object. It can still be reached through its handle until the step below
    // flushes it.
    engine::Object::Destroy(parent);
    EXPECT_TRUE(parentHandle);
    EXPECT_TRUE(parentHandle->IsDestroyPending());
    world.Step();
    EXPECT_FALSE(parentHandle);
    EXPECT_FALSE(childHandle);
    EXPECT_FALSE(componentHandle);
    EXPECT_FALSE(transformHandle);
    EXPECT_EQ(componentHandle.Get(), nullptr);
    EXPECT_TRUE(componentHandle == nullptr);
    // The child was destroyed along with its parent, so the world holds no objects.
    EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST(DestroyTest, DelayedDestroyWaitsForGameTime) {
    World world;
    GameObject* object = GameObject::Create("o");
    Handle<GameObject> handle = object;
    // Two steps of 0.25 s reach the delay of 0.5 s, so the object survives the first and is gone
    // after the second.
    engine::Object::Destroy(object, 0.5f);
    world.Step(0.25f);
    EXPECT_TRUE(handle);
    world.Step(0.25f);
    EXPECT_FALSE(handle);
}

TEST(DestroyTest, DestroyingAComponentKeepsItsObject) {
    World world;
    GameObject* object = GameObject::Create("o");
    Handle<Recorder> recorder = object->AddComponent<Recorder>();
    // The object stays valid after the step, which is why it can be used through its plain pointer
    // below.
    engine::Object::Destroy(recorder.Get());
    world.Step();
    EXPECT_FALSE(recorder);
    EXPECT_EQ(object->GetComponent<Recorder>(), nullptr);
    // The one component left is the transform, which is in the list like the others.
    EXPECT_EQ(object->Components().size(), 1u);

    // A transform cannot go on its own.
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    engine::Object::Destroy(&object->GetTransform());
    world.Step();
    // The refused destroy is reported once, as an error, and the transform is still found on its
    // object.
    ASSERT_EQ(world.GetLogger().Captured().size(), 1u);
    EXPECT_EQ(world.GetLogger().Captured()[0].Level, engine::LogLevel::Error);
    EXPECT_EQ(object->GetComponent<engine::Transform>(), &object->GetTransform());
}

TEST(DestroyTest, WorldTeardownDestroysWithHooksAndFreesEverything) {
    // Declared outside the block because the recorder writes its last entries while the world is
    // being destroyed.
    std::vector<std::string> trace;
    {
        World world;
        auto* recorder = GameObject::Create("o")->AddComponent<Recorder>();
        recorder->Trace = &trace;
        world.Step();
    }
    ASSERT_FALSE(trace.empty());
    // No Destroy was called, so this entry comes from the teardown itself.
    EXPECT_EQ(trace.back(), "OnDestroy");
    // With its only world gone, the thread of the test has no current world left.
    EXPECT_EQ(World::TryCurrent(), nullptr);
}

TEST(HookErrorTest, AThrowingUpdateIsLoggedAndOthersStillRun) {
    World world;
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    struct Counter : Behaviour {
        int Updates = 0;
        void Update() override { ++Updates; }
    };
    GameObject::Create("t")->AddComponent<Thrower>();
    // Created after the thrower, so its updates would be lost if the exception ended the whole
    // pass.
    auto* counter = GameObject::Create("c")->AddComponent<Counter>();
    world.RunFrames(2);
    EXPECT_EQ(counter->Updates, 2);
    // One line for each of the two frames: a behaviour that throws is neither disabled nor
    // silenced.
    ASSERT_EQ(world.GetLogger().Captured().size(), 2u);
    EXPECT_NE(world.GetLogger().Captured()[0].Text.find("Update on 't': boom"), std::string::npos);
}

// A chain deeper than the round limit (100) is cut with a warning and goes on at the next start step
// or flush: nothing in it is lost. Deep enough to outlast both flushes of a frame.
TEST(CascadeTest, AChainPastTheRoundLimitIsLoggedAndFinishesLater) {
    // More than two passes of 100 rounds can handle, so the chain is still unfinished after the
    // first frame.
    constexpr int Depth = 250;
    struct StartChain : Behaviour {
        int Left = 0;
        int* Started = nullptr;
        void Start() override {
            ++*Started;
            if (Left > 0) {
                // Each Start adds the next behaviour, so the chain grows by one link per round and
                // cannot be started in a single one.
                auto* next = GetGameObject().AddComponent<StartChain>();
                next->Left = Left - 1;
                next->Started = Started;
            }
        }
    };
    struct DestroyChain : Behaviour {
        // Empty in the last link, which is where the cascade ends.
        Handle<GameObject> Next;
        int* Destroyed = nullptr;
        void OnDestroy() override {
            ++*Destroyed;
            if (Next) {
                engine::Object::Destroy(Next.Get());
            }
        }
    };
    // Begin sets up one kind of chain and has it add to count; Warning is the text expected in the
    // log when the chain is cut.
    struct Case {
        const char* Name;
        const char* Warning;
        std::function<void(int& count)> Begin;
    };
    const Case cases[] = {
        {"Start chain", "Starts still enabling behaviours after 100 rounds",
         [](int& count) {
             auto* first = GameObject::Create("start")->AddComponent<StartChain>();
             // The first behaviour counts itself too, so 249 left to add makes 250 starts in all.
             first->Left = Depth - 1;
             first->Started = &count;
         }},
        {"destroy cascade", "Destroys still cascading after 100 rounds",
         [](int& count) {
             Handle<GameObject> next;
             // Builds the chain from its tail: each new link points at the one made before it, so
             // after the loop next is the head, and destroying it sets off the others one by one.
             for (int i = 0; i < Depth; ++i) {
                 GameObject* object = GameObject::Create("link");
                 auto* link = object->AddComponent<DestroyChain>();
                 link->Next = next;
                 link->Destroyed = &count;
                 next = object;
             }
             engine::Object::Destroy(next.Get());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        World world;
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        int count = 0;
        c.Begin(count);
        world.Step();
        EXPECT_LT(count, Depth);
        ASSERT_FALSE(world.GetLogger().Captured().empty());
        // A step may cut the chain more than once, so the number of lines is left open, but each
        // has to be this warning.
        for (const auto& line : world.GetLogger().Captured()) {
            EXPECT_EQ(line.Level, engine::LogLevel::Warning);
            EXPECT_NE(line.Text.find(c.Warning), std::string::npos) << line.Text;
        }
        world.RunFrames(3);
        // An exact match: no link is lost where the chain was cut, and none is handled twice.
        EXPECT_EQ(count, Depth);
    }
}

TEST(StaticsTest, EachWorldHasItsOwn) {
    struct Registry {
        int Value = 0;
        Handle<GameObject> Instance;
    };
    {
        World world;
        world.Statics<Registry>().Value = 5;
        // The handle is kept in the world's own statics, so a new world starts with an empty one
        // instead of one that points into the old world.
        world.Statics<Registry>().Instance = GameObject::Create("singleton");
        EXPECT_EQ(World::Current().Statics<Registry>().Value, 5);
    }
    World fresh;
    // The same type asked of another world gives a new default value, not the 5 set before.
    EXPECT_EQ(fresh.Statics<Registry>().Value, 0);
    EXPECT_FALSE(fresh.Statics<Registry>().Instance);
}

TEST(ApplicationEventsTest, PauseAndFocusReachEnabledActiveBehaviours) {
    World world;
    struct Listener : Behaviour {
        std::vector<std::string> Seen;
        void OnApplicationPause(bool paused) override { Seen.push_back(paused ? "pause" : "resume"); }
        void OnApplicationFocus(bool focused) override { Seen.push_back(focused ? "focus" : "blur"); }
    };
    auto* active = GameObject::Create("a")->AddComponent<Listener>();
    auto* disabled = GameObject::Create("d")->AddComponent<Listener>();
    // Disabled before the first event is sent, so its list stays empty.
    disabled->SetEnabled(false);
    // Events are delivered inside the call; no step is taken before the lists are compared.
    world.SendApplicationPause(true);
    world.SendApplicationFocus(false);
    world.SendApplicationPause(false);
    // Both kinds of event arrive in the order they were sent, on a behaviour that has not been
    // through a frame yet.
    EXPECT_EQ(active->Seen, (std::vector<std::string>{"pause", "blur", "resume"}));
    EXPECT_TRUE(disabled->Seen.empty());
}

}  // namespace
