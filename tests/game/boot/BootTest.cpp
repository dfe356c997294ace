/*
 * Runs the loader and its boot steps in small worlds and checks when the game scene may take over,
 * what becomes of the boot scene and what the steps do with the outside services. BootWorld
 * registers a boot and a game scene and lets a test run frames until the loader allows activation.
 * ServiceWorld puts an analytics service and, on request, a remote config into the world's
 * KestroServices, which has to happen before a step that uses them runs. Results are read back
 * from the captured log, the outbox file and the objects the steps leave in the world.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/boot/FirebaseRemoteConfigABLoader.h"
#include "game/boot/KestroLoader.h"
#include "game/framework/KestroAB.h"
#include "game/framework/KestroFirebase.h"
#include "game/framework/KestroServices.h"
#include "game/framework/KestroTenjin.h"
#include "sdk/analytics/AnalyticsService.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/remoteconfig/RemoteConfig.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A step that takes `Seconds` of game time (or fails at once), noting when it finished.
class TimedStep : public Kestro::IKestroLoaderProcess {
public:
    explicit TimedStep(float seconds, bool fails = false) : Seconds(seconds), Fails(fails) {}
    engine::Task<void> Run() override {
        // The throw comes before any wait, and its text must turn up again in the error line of
        // the boot sequence.
        if (Fails) {
            throw std::runtime_error("step broke");
        }
        co_await engine::WaitForSeconds{Seconds};
        // Game time and not wall time, so the result depends on the frames run and not on the
        // speed of the machine.
        FinishedAt = engine::World::Current().GetClock().GameTime();
    }
    float Seconds;
    bool Fails;
    // Empty until the step has run to its end, which tells an unfinished or failed step from one
    // that finished at 0.
    std::optional<double> FinishedAt;
};

// A boot scene of only the loader (with two children to clear) and an empty game scene.
struct BootWorld {
    // The scene callback keeps this and fills in loader and children when the scene loads, so a
    // BootWorld must stay where it was made.
    BootWorld(std::vector<std::shared_ptr<TimedStep>> steps, float delay) {
        world.GetLogger().SetEcho(false);
        // Logged searches the captured entries, so capturing has to be on before anything runs.
        world.GetLogger().SetCapture(true);
        world.Scenes().Register(0, "Boot", [this, steps, delay](engine::Scene&) {
            engine::GameObject* object = engine::GameObject::Create("Loader");
            loader = object->AddComponent<Kestro::KestroLoader>();
            loader->GameSceneIndex = 1;
            // The loader shares the step objects with the test, which reads their FinishedAt
            // afterwards.
            loader->Loaders.assign(steps.begin(), steps.end());
            loader->DelaySceneLoad = delay;
            for (const char* name : {"Picture", "Bar"}) {
                engine::GameObject* child = engine::GameObject::Create(name);
                child->GetTransform().SetParent(&object->GetTransform(), false);
                children.emplace_back(child);
            }
        });
        world.Scenes().Register(1, "Game", [](engine::Scene&) { engine::GameObject::Create("Board"); });
        // Both scenes are registered first, since the loader will ask for scene 1 by its index.
        world.Scenes().LoadScene(0);
    }
    // Game seconds at the first frame that found activation allowed; none within `seconds`.
    std::optional<double> ActivationWithin(float seconds) {
        std::optional<double> at;
        world.RunUntil(
            [&] {
                // There is no operation until the loader has begun to load the game scene, hence
                // the check before it is asked. If the time runs out first, the result stays
                // empty.
                if (loader->Operation() && loader->Operation()->AllowSceneActivation()) {
                    at = world.GetClock().GameTime();
                    return true;
                }
                return false;
            },
            seconds);
        return at;
    }
    bool Logged(engine::LogLevel level, const std::string& part) {
        for (const engine::LogEntry& entry : world.GetLogger().Captured()) {
            if (entry.Level == level && entry.Text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    engine::World world;
    // Handles and not plain pointers: they turn false once their object is destroyed, and the
    // hand-over test relies on that.
    engine::Handle<Kestro::KestroLoader> loader;
    std::vector<engine::Handle<engine::GameObject>> children;
};

// ActivatedAt is in game seconds from the start of the world. TimeOutStopped says that the
// sequence got through by itself before the time-out.
struct TimingCase {
    const char* Name;
    std::vector<float> Steps;
    bool Fails;
    float Delay;
    double ActivatedAt;
    bool TimeOutStopped;
};

// gtest finds this by its name and prints the case's name in messages instead of the raw bytes of
// the struct.
void PrintTo(const TimingCase& c, std::ostream* out) {
    *out << c.Name;
}

class BootTimingTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(BootTimingTest, ActivationWaitsForTheStepsAndTheDelayButNoLongerThanTheTimeOut) {
    const TimingCase& c = GetParam();
    std::vector<std::shared_ptr<TimedStep>> steps;
    for (const float seconds : c.Steps) {
        steps.push_back(std::make_shared<TimedStep>(seconds, c.Fails));
    }
    BootWorld boot(steps, c.Delay);
    // The limit lies well above the latest expected moment of 5 seconds, so a late activation
    // shows up as a wrong time and not as none.
    const std::optional<double> at = boot.ActivationWithin(10.0f);
    ASSERT_TRUE(at);
    // Within a frame of the promised moment.
    EXPECT_NEAR(*at, c.ActivatedAt, 1.5 * engine::World::DefaultStep);
    // In every case the time-out is over at activation, either stopped by the finished sequence or
    // run out.
    EXPECT_EQ(!boot.loader->IsTimeOutRunning(), true);
    // A sequence that was cut off by the time-out, or broken by a failing step, does not count as
    // succeeded.
    EXPECT_EQ(boot.loader->Sequence().IsSucceeded(), c.TimeOutStopped);
    // Lets the 8-second step, still under way at the 5-second time-out, reach its end.
    boot.world.RunFrames(5 * 60);
    for (const auto& step : steps) {
        if (!c.Fails) {
            ASSERT_TRUE(step->FinishedAt) << "a step still running at the time-out goes on";
            // Each step ends at its own length, so they all start together: the second step of
            // StepsThenDelay ends at 2 seconds and not at 1 + 2 = 3.
            EXPECT_NEAR(*step->FinishedAt, step->Seconds, 1.5 * engine::World::DefaultStep);
        }
    }
    EXPECT_EQ(boot.Logged(engine::LogLevel::Error, "Unhandled error in the boot sequence: step broke"),
              c.Fails);
    // The game scene is added next to the boot scene, which is not unloaded.
    EXPECT_EQ(boot.world.Scenes().SceneCount(), 2);
}

// The steps of 1 and 2 seconds run side by side, so the longer one and the delay give 2 + 0.5 =
// 2.5. A step of 8 seconds is overtaken by the time-out at 5. With no steps and no delay
// activation comes at once, and a failed step never completes the sequence, so that case waits for
// the full 5 as well.
INSTANTIATE_TEST_SUITE_P(
    Loader, BootTimingTest,
    ::testing::Values(TimingCase{"StepsThenDelay", {1.0f, 2.0f}, false, 0.5f, 2.5, true},
                      TimingCase{"SlowStepMeetsTheTimeOut", {8.0f}, false, 0.0f, 5.0, false},
                      TimingCase{"NoStepsAtOnce", {}, false, 0.0f, 0.0, true},
                      TimingCase{"FailedStepWaitsForTheTimeOut", {1.0f}, true, 0.0f, 5.0, false}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST(BootHandOver, ChildrenHideAtTheHandOverAndGoASecondLaterWhileTheGameSceneBecomesActive) {
    BootWorld boot({}, 0.0f);
    ASSERT_TRUE(boot.world.RunUntil(
        [&] { return boot.loader->Operation() && boot.loader->Operation()->IsDone(); }, 1.0f));
    // One more frame after the load is done, so the loader gets its turn to make the new scene
    // active.
    boot.world.Step();
    EXPECT_EQ(&boot.world.Scenes().GetActiveScene(), boot.world.Scenes().GetSceneAt(1));
    for (const auto& child : boot.children) {
        // The children must still exist here and only be hidden.
        ASSERT_TRUE(child);
        EXPECT_FALSE(child->ActiveSelf());
    }
    // The condition is never true, so this simply lets 0.9 seconds pass. The children must outlast
    // it, and the further 0.2 seconds take the time past the one second after which they go.
    boot.world.RunUntil([] { return false; }, 0.9f);
    EXPECT_TRUE(boot.children[0] && boot.children[1]);
    boot.world.RunUntil([] { return false; }, 0.2f);
    EXPECT_FALSE(boot.children[0]);
    EXPECT_FALSE(boot.children[1]);
    EXPECT_TRUE(boot.loader) << "the loader itself stays with the boot scene";
}

// The outside services of one run, on the world's real clock, writing to an outbox in a folder of
// their own.
struct ServiceWorld {
    explicit ServiceWorld(bool available = true) {
        // The process id keeps test processes running side by side apart, and the counter does so
        // for several worlds within one process.
        static int counter = 0;
        folder = fs::temp_directory_path() /
                 ("zolvane-boot-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // A folder left by an earlier process with the same id would bring old rows into the
        // outbox.
        fs::remove_all(folder);
        fs::create_directories(folder);
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        outbox.Open(folder);
        // Set before the service is made, because the settings are handed to its constructor.
        settings.AnalyticsAvailable = available;
        service = std::make_unique<sdk::analytics::AnalyticsService>(
            outbox, [this] { return world.GetClock().RealTime(); }, settings);
        Kestro::KestroServices::Of(world).Analytics = service.get();
        // The service moves on only when ticked, so its start-up and sending need frames to run.
        ticker = world.AddFrameHook(engine::FrameHook::Input, [this] { service->Tick(); });
    }
    ~ServiceWorld() {
        // The remote config was given this folder, so it goes before the folder is deleted.
        remote.reset();
        fs::remove_all(folder);
    }
    void UseRemote(const std::string& source) {
        sdk::remoteconfig::RemoteConfigSettings config;
        config.Source = source;
        engine::World* target = &world;
        remote = std::make_unique<sdk::remoteconfig::RemoteConfig>(
            config, ZOLVANE_SOURCE_ASSETS, folder,
            [target](std::function<void()> work) { target->Post(std::move(work)); });
        Kestro::KestroServices::Of(world).RemoteConfig = remote.get();
    }
    std::vector<std::string> Rows(std::string_view serviceName) {
        // The rows are read back from the file, so everything still held in memory must be written
        // first.
        outbox.Flush();
        std::string error;
        auto reader = sdk::analytics::OutboxReader::Open(outbox.File(), &error);
        std::vector<std::string> rows;
        for (const auto& row :
             reader ? reader->Last(1000, serviceName) : std::vector<sdk::analytics::OutboxRow>{}) {
            rows.push_back(row.Name + " " + row.Parameters);
        }
        return rows;
    }
    // Errors get an "E " in front, and entries of every other level an "I ".
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const engine::LogEntry& entry : world.GetLogger().Captured()) {
            lines.push_back(std::string(entry.Level == engine::LogLevel::Error ? "E " : "I ") + entry.Text);
        }
        return lines;
    }
    // Runs frames (with a little wall time for the fetch thread) until the task is done.
    void Await(const engine::Task<void>& task, float seconds = 5.0f) {
        // Reaching the time limit is not reported here, so callers check the task themselves
        // afterwards.
        world.RunUntil(
            [&] {
                // Frames run much faster than real time; without half a millisecond of sleep in
                // each, the game seconds could be used up before the fetch thread has answered.
                usleep(500);
                return task.IsCompleted();
            },
            seconds);
    }

    fs::path folder;
    engine::World world;
    sdk::analytics::ServiceSettings settings;
    sdk::analytics::Outbox outbox;
    std::unique_ptr<sdk::analytics::AnalyticsService> service;
    std::unique_ptr<sdk::remoteconfig::RemoteConfig> remote;
    int ticker = 0;
};

TEST(KestroFirebaseTest, SendsOnlyTextsAndWholeNumbersOnceReadyAndTheBareEventForNoValue) {
    ServiceWorld run;
    auto* firebase = engine::GameObject::Create("KestroFirebase")->AddComponent<Kestro::KestroFirebase>();
    // An event sent before Init is refused and not kept for later: "early" is missing from the
    // rows at the end.
    EXPECT_FALSE(firebase->LogEvent("early"));
    engine::Task<void> init = firebase->Init();
    run.Await(init);
    ASSERT_TRUE(init.IsSucceeded());
    ASSERT_TRUE(firebase->IsInit());

    struct Send {
        const char* Event;
        std::optional<sdk::analytics::ParamValue> Value;
        bool Sent;
    };
    const std::vector<Send> sends = {
        {"bare", std::nullopt, true},
        {"text", sdk::analytics::ParamValue(std::string("gold")), true},
        {"int", sdk::analytics::ParamValue(std::int32_t{7}), true},
        {"long", sdk::analytics::ParamValue(std::int64_t{1} << 40), true},
        {"float", sdk::analytics::ParamValue(1.5f), false},
        {"double", sdk::analytics::ParamValue(2.5), false},
        {"bool", sdk::analytics::ParamValue(true), false},
    };
    for (const Send& send : sends) {
        // The parameter name is passed each time, but without a value it is dropped and the row
        // reads "bare {}".
        EXPECT_EQ(firebase->LogEvent(send.Event, std::string("p"), send.Value), send.Sent) << send.Event;
    }
    // The login row comes from the start-up and not from the table. The long value is 2 to the
    // power of 40, which does not fit 32 bits and so shows that it is not cut short.
    EXPECT_EQ(run.Rows("analytics"),
              (std::vector<std::string>{"login {}", "bare {}", "text {\"p\":\"gold\"}", "int {\"p\":7}",
                                        "long {\"p\":1099511627776}"}));
}

TEST(KestroFirebaseTest, AnUnavailableServiceStaysNotReadySendsNothingAndTheBootStillCompletes) {
    ServiceWorld run(false);
    run.world.Scenes().Register(0, "Boot", [](engine::Scene&) {
        auto* loader = engine::GameObject::Create("Loader")->AddComponent<Kestro::KestroLoader>();
        loader->Loaders = {std::make_shared<Kestro::FirebaseLoader>()};
    });
    run.world.Scenes().Register(1, "Game", [](engine::Scene&) {});
    run.world.Scenes().LoadScene(0);
    // The limit is longer than the loader's 5-second time-out, so a loader that wrongly waited for
    // it would still get here and then fail on the game time below.
    run.world.RunUntil([&] { return run.world.Scenes().SceneCount() == 2; }, 6.0f);
    // The check answers after its second: the loader does not wait for the time-out.
    EXPECT_EQ(run.world.Scenes().SceneCount(), 2);
    EXPECT_LT(run.world.GetClock().GameTime(), 1.5);
    // The test has not made this component; the loader's step did, and it stays in the world even
    // though the service could not start.
    auto* firebase = run.world.FindObjectOfType<Kestro::KestroFirebase>();
    ASSERT_NE(firebase, nullptr);
    EXPECT_FALSE(firebase->IsInit());
    EXPECT_FALSE(firebase->LogEvent("level_start", std::string("level"), sdk::analytics::ParamValue(3)));
    EXPECT_FALSE(firebase->LogEvent("bare"));
    EXPECT_TRUE(run.Rows("analytics").empty());
    EXPECT_THAT(
        run.Lines(),
        ::testing::Contains("E Analytics service could not start: dependency status UnavailableMissing"));
}

TEST(KestroTenjinTest, ConnectsOnceAtStartAndAgainOnEveryResumeButNotOnPause) {
    engine::World world;
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    sdk::attribution::AttributionSdk sdk;
    Kestro::KestroServices& services = Kestro::KestroServices::Of(world);
    services.Attribution = &sdk;
    services.AttributionKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    // The step is done as soon as Run returns, without a frame in between.
    ASSERT_TRUE(Kestro::TenjinLoader().Run().IsSucceeded());
    // The first connection is counted only after some frames, which give the new component time to
    // start.
    world.RunFrames(3);
    sdk::attribution::AttributionInstance* instance = Kestro::KestroTenjin::Instance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance, sdk.GetInstance(services.AttributionKey)) << "one instance per key, kept";
    EXPECT_EQ(instance->ConnectCount(), 1);
    world.SendApplicationPause(true);
    EXPECT_EQ(instance->ConnectCount(), 1);
    world.SendApplicationPause(false);
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    // One connection at the start and one for each of the two resumes make 3; the two pauses add
    // none.
    EXPECT_EQ(instance->ConnectCount(), 3);

    // A key that is not 32 upper-case letters and digits makes no instance, and is not written.
    EXPECT_EQ(sdk.GetInstance("abcdefghijklmnopqrstuvwxyz012345"), nullptr);
    const auto& captured = world.GetLogger().Captured();
    ASSERT_FALSE(captured.empty());
    EXPECT_THAT(captured.back().Text, HasSubstr("must be 32 upper-case letters and digits"));
    // The message states the rule but must not repeat the key, which does not belong in a log.
    EXPECT_THAT(captured.back().Text, ::testing::Not(HasSubstr("abcdefghij")));
}

struct RemoteCase {
    const char* Name;
    const char* Source;  // empty: a file written by the test
    bool Applied;
};

void PrintTo(const RemoteCase& c, std::ostream* out) {
    *out << c.Name;
}

class RemoteAbStepTest : public ::testing::TestWithParam<RemoteCase> {};

// Without a game manager the player's level is unknown (-1): the step says so and still applies the
// document, whose one group moves the interstitial interval off its default; a fetch that fails is
// logged and applies nothing, with the stored values kept.
TEST_P(RemoteAbStepTest, AppliesTheFetchedDocumentOrKeepsTheStoredState) {
    const RemoteCase& c = GetParam();
    ServiceWorld run;
    std::string source = c.Source;
    if (source.empty()) {
        source = (run.folder / "doc.json").string();
        // The value of "ab" is itself a JSON text inside a string, hence the escaped quotes. Its
        // single group takes a share of 1.0, so whichever player is drawn gets 45.
        std::ofstream(source) << R"({"ab": "[{\"type\": \"ad_freq\", \"name\": \"freq_boot\", )"
                                 R"(\"groups\": [{\"group\": \"A\", \"percent\": 1.0, )"
                                 R"(\"values\": {\"interstitial_delay\": 45}}]}]"})";
    }
    run.UseRemote(source);
    // A fresh object gives the value in force before the step. It must differ from 45, or the
    // check after the step would prove nothing.
    const int before = Kestro::KestroAB().GetInt("interstitial_delay");
    ASSERT_NE(before, 45);
    engine::Task<void> step = Kestro::FirebaseRemoteConfigABLoader().Run();
    run.Await(step);
    ASSERT_TRUE(step.IsSucceeded()) << "the step never fails";
    auto* ab = run.world.FindObjectOfType<Kestro::KestroAB>();
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->GetGameObject().Name(), "KestroAB");
    EXPECT_TRUE(ab->QueueEvent) << "the engine's events go to the hub's queue";
    // A failed fetch must leave the earlier value standing, not clear it.
    EXPECT_EQ(ab->GetInt("interstitial_delay"), c.Applied ? 45 : before);
    const std::vector<std::string> lines = run.Lines();
    // The lines are counted exactly, so a message written twice fails as well as a missing one.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "E SET USER LEVEL"), c.Applied ? 1 : 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "I Finished getting remote config."), c.Applied ? 1 : 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "I === Exception in FirebaseRemoteConfigABLoader =="),
              c.Applied ? 0 : 1);
    ASSERT_NE(run.world.FindObjectOfType<Kestro::KestroFirebase>(), nullptr);
    // The step brings up the analytics side on its own, and that must succeed even when the fetch
    // fails.
    EXPECT_TRUE(run.world.FindObjectOfType<Kestro::KestroFirebase>()->IsInit());
}

// The two failing sources go wrong in different ways, a file that is not there and a scheme that
// is refused, but must end in the same single log line.
INSTANTIATE_TEST_SUITE_P(Steps, RemoteAbStepTest,
                         ::testing::Values(RemoteCase{"DocumentAppliedAtLevelMinusOne", "", true},
                                           RemoteCase{"MissingFileFails", "/nonexistent/zolvane/doc.json",
                                                      false},
                                           RemoteCase{"RefusedScheme", "ftp://example.com/doc", false}),
                         [](const auto& param) { return std::string(param.param.Name); });

}  // namespace
