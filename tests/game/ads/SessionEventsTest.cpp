/*
 * Plays one level in a full game session that stores its data in a temporary folder, then opens
 * the outbox file separately and counts its rows by service and event name. The session lives in
 * an inner block, so the counts are taken only after it has been destroyed.
 */
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "game/flow/GameManager.h"
#include "game/scenes/GameSession.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/services/LocalServices.h"

namespace {

namespace fs = std::filesystem;

// A run that keeps its data: the game's level events reach the services and land in the outbox
// in the data folder, where the events tool reads them.
TEST(SessionEvents, APlayedLevelLandsInTheOutboxOfTheDataFolder) {
    const fs::path folder =
        fs::temp_directory_path() / ("zolvane-session-events-" + std::to_string(::getpid()));
    // Process ids are reused, so rows left by an aborted earlier run could upset the exact counts.
    fs::remove_all(folder);
    // Kept outside the block because the services that know the path are gone when the reader
    // needs it.
    fs::path outboxFile;
    {
        zolvane::SessionOptions options;
        options.DataFolder = folder;
        options.Seed = 7;
        options.DrawEachFrame = false;
        zolvane::GameSession session(options);
        session.World().GetLogger().SetEcho(false);
        ASSERT_NE(session.Services(), nullptr);
        outboxFile = session.Services()->EventOutbox.File();
        ASSERT_TRUE(session.StepUntil([&] { return session.IsStarted(); }, 10.0f));
        session.Step(180);
        session.Manager()->OnLevelWin();
        session.Step(300);
    }
    std::string error;
    auto reader = sdk::analytics::OutboxReader::Open(outboxFile, &error);
    ASSERT_TRUE(reader) << error;
    auto count = [&](std::string_view service, const std::string& name) {
        int n = 0;
        for (const sdk::analytics::OutboxRow& row : reader->Last(100000, service)) {
            n += row.Name == name ? 1 : 0;
        }
        return n;
    };
    // Exactly one row each: 0 would mean a lost event, 2 a repeated one. FirstLevelPassed is
    // expected at two services, so each is counted separately.
    EXPECT_EQ(count("game_analytics", "Start:0"), 1);
    EXPECT_EQ(count("game_analytics", "Complete:0"), 1);
    EXPECT_EQ(count("social", "fb_mobile_activate_app"), 1);
    EXPECT_EQ(count("social", "LevelPassed"), 1);
    EXPECT_EQ(count("analytics", "level_end"), 1);
    EXPECT_EQ(count("analytics", "FirstLevelPassed"), 1);
    EXPECT_EQ(count("social", "FirstLevelPassed"), 1);
    reader.reset();
    fs::remove_all(folder);
}

}  // namespace
