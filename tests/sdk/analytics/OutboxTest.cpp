/*
 * Exercises the analytics outbox, a queue in memory that is written in batches to an SQLite file
 * and read back through a separate reader. Events go in with Append, wait as pending, and reach
 * the file on Flush, on a successful Open or in the destructor. The tests look at the result
 * through OutboxReader or a raw sqlite3 connection, so they see what another program would see.
 * Besides the normal path they cover the row limit, killed processes, damaged files, used-up row
 * ids, locked files and folders that cannot be opened. Each test works in a temporary folder of
 * its own, and the log is captured because several promises are about what gets reported.
 */
#include "sdk/analytics/Outbox.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <fstream>
#include <thread>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "sdk/analytics/EventParameters.h"

namespace sdk::analytics {
namespace {

namespace fs = std::filesystem;

class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log().SetEcho(false);
        engine::Log().SetCapture(true);
        engine::Log().ClearCaptured();
        // The process id and the test name together keep tests that run at the same time in
        // different processes out of each other's files.
        _folder =
            fs::temp_directory_path() / ("zolvane-outbox-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, and process ids come round again, so
        // leftovers are cleared before the test as well as after it.
        fs::remove_all(_folder);
    }
    void TearDown() override {
        engine::Log().SetCapture(false);
        engine::Log().SetEcho(true);
        fs::remove_all(_folder);
    }

    // Rows as another program (the sqlite3 shell, the events tool) sees them now.
    std::vector<OutboxRow> Stored() {
        std::string error;
        // The reader opens the file by itself, so rows still queued in the Outbox do not show up
        // here. A file that cannot be opened fails the test but still returns an empty list.
        auto reader = OutboxReader::Open(_folder / Outbox::FileName, &error);
        EXPECT_TRUE(reader) << error;
        // Returns at most 1000 rows; tests that write more use CountNow or a reader of their own.
        return reader ? reader->Last(1000) : std::vector<OutboxRow>{};
    }

    static void FixedClock(Outbox& outbox) {
        // 2026-12-24T16:31:41.123Z
        outbox.SetWallClock(
            [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1798129901123)); });
    }

    // How many rows a reader sees now; 0 while the file is still being made by another process.
    std::size_t CountNow() {
        // The reason for a failure is not asked for, because a file that is not ready yet is an
        // expected state while CountNow is being polled.
        auto reader = OutboxReader::Open(_folder / Outbox::FileName, nullptr);
        return reader ? reader->Last(1000000).size() : 0;
    }

    fs::path _folder;
};

TEST_F(OutboxTest, RowsReachTheFileOnlyWhenABatchIsFlushedAndSurviveAReopen) {
    {
        Outbox outbox;
        FixedClock(outbox);
        ASSERT_TRUE(outbox.Open(_folder));
        // The two level parameters differ in integer width, 32 and 64 bits. The first must come
        // back as the plain JSON number 4.
        outbox.Append("social", "LevelPassed", ParametersJson({{"level", std::int32_t{4}}}));
        outbox.Append("analytics", "level_end", ParametersJson({{"level", std::int64_t{4}}}));
        // Stored also expects the file to open, so this shows that Open has already made a
        // readable outbox while the two events are still in memory.
        EXPECT_TRUE(Stored().empty()) << "nothing is written before the flush";
        ASSERT_TRUE(outbox.Flush());
        EXPECT_EQ(outbox.PendingCount(), 0u);
        // No Flush follows, so this row can reach the file only through the destructor at the end
        // of the block.
        outbox.Append("game_analytics", "Complete:4", R"({"status":"Complete","progression01":"4"})");
    }  // the destructor flushes the last batch
    Outbox reopened;
    ASSERT_TRUE(reopened.Open(_folder));
    const std::vector<OutboxRow> rows = Stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Service, "social");
    EXPECT_EQ(rows[0].Time, "2026-12-24T16:31:41.123Z");
    EXPECT_EQ(rows[0].Name, "LevelPassed");
    EXPECT_EQ(rows[0].Parameters, R"({"level":4})");
    EXPECT_EQ(rows[1].Name, "level_end");
    EXPECT_EQ(rows[2].Name, "Complete:4");
    EXPECT_LT(rows[0].Id, rows[1].Id);
}

// Nothing ever takes the rows away, so the file keeps only the newest: it must not grow for as long
// as the game is played. A file written before the bound, with more rows, keeps its newest rows,
// their ids and their order.
TEST_F(OutboxTest, KeepsTheNewestRowsAndStopsGrowing) {
    // Starts 5000 rows above the limit, as a file from before the limit would.
    constexpr int OldRows = static_cast<int>(Outbox::MaxRows) + 5000;
    Outbox outbox;
    ASSERT_TRUE(outbox.Open(_folder)) << outbox.LastError();
    // This second connection stays open for the whole test: it fills the table behind the outbox's
    // back and later measures the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((_folder / Outbox::FileName).c_str(), &db), SQLITE_OK);
    // The recursive query counts from 1 to OldRows and inserts them in one statement. The table is
    // empty before it, so row i gets id i and the name "old" followed by i, which lets the checks
    // below work out names from ids.
    const std::string fill = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(OldRows) +
                             ") INSERT INTO outbox (service, time, name, parameters)"
                             " SELECT 'analytics', 't', 'old' || i, '{}' FROM n";
    ASSERT_EQ(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Gives the size of the database in pages, or -1 when the query fails; the ASSERT_GT below
    // turns that -1 into a failure. Finalizing a null statement does nothing, so the failure path
    // needs no branch.
    const auto pages = [&] {
        sqlite3_stmt* statement = nullptr;
        std::int64_t count = -1;
        if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        return count;
    };

    // A single new row must be enough to trim the whole excess, 5001 rows, not just one row per
    // insert.
    outbox.Append("social", "new", "{}");
    ASSERT_TRUE(outbox.Flush()) << outbox.LastError();
    EXPECT_EQ(CountNow(), static_cast<std::size_t>(Outbox::MaxRows));
    {
        auto reader = OutboxReader::Open(_folder / Outbox::FileName, nullptr);
        ASSERT_TRUE(reader);
        const std::vector<OutboxRow> kept = reader->Last(static_cast<int>(Outbox::MaxRows));
        ASSERT_EQ(kept.size(), static_cast<std::size_t>(Outbox::MaxRows));
        EXPECT_EQ(kept.back().Name, "new");
        EXPECT_EQ(kept.back().Id, OldRows + 1);
        // The new row has id OldRows + 1, and MaxRows consecutive ids ending there begin at
        // OldRows + 2 - MaxRows. With OldRows at MaxRows + 5000 that is 5002, so old1 to old5001
        // are gone.
        EXPECT_EQ(kept.front().Id, OldRows + 2 - Outbox::MaxRows);
        EXPECT_EQ(kept.front().Name, "old" + std::to_string(OldRows + 2 - Outbox::MaxRows));
    }

    // Batches the size of a frame's, until every row has been replaced twice over.
    constexpr int Batch = 500;
    // Twice MaxRows events in batches of 500. Halfway through, as many new rows have been written
    // as the table holds, so the page count taken there is that of a file already replaced once.
    const int rounds = static_cast<int>(2 * Outbox::MaxRows / Batch);
    std::int64_t pagesReplacedOnce = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < Batch; ++i) {
            outbox.Append("analytics", "level_end", R"({"level":1234})");
        }
        ASSERT_TRUE(outbox.Flush()) << outbox.LastError();
        if (round == rounds / 2) {
            pagesReplacedOnce = pages();
        }
    }
    EXPECT_EQ(CountNow(), static_cast<std::size_t>(Outbox::MaxRows));
    ASSERT_GT(pagesReplacedOnce, 0);
    // Pages of deleted rows must be used again. The second replacement may add at most a twentieth
    // to the file; without reuse it would grow far more.
    EXPECT_LE(pages(), pagesReplacedOnce + pagesReplacedOnce / 20) << "the file keeps growing";
    sqlite3_close(db);
}

TEST_F(OutboxTest, HostileNamesAndParametersAreStoredAsText) {
    // The quote and bracket would end an INSERT statement that was glued together from text, and
    // the rest would then drop the table.
    const std::string name = "x'); DROP TABLE outbox; --";
    const std::string value = "\"quoted\" 'single' \\ \n new line; DELETE FROM outbox";
    {
        Outbox outbox;
        ASSERT_TRUE(outbox.Open(_folder));
        outbox.Append("social", name,
                      ParametersJson({{"it's", value}, {"bad utf8", std::string("\xff\xfe")}}));
        ASSERT_TRUE(outbox.Flush());
    }
    const std::vector<OutboxRow> rows = Stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, name);
    // parse throws on malformed JSON, so reaching the next line already shows that the invalid
    // bytes did not spoil the document. What they were turned into is left open; just the key is
    // checked.
    const auto parameters = nlohmann::json::parse(rows[0].Parameters);
    EXPECT_EQ(parameters["it's"], value);
    EXPECT_TRUE(parameters.contains("bad utf8"));
}

TEST_F(OutboxTest, AKilledProcessKeepsEveryFlushedBatchAndNoHalfBatch) {
    constexpr int BatchSize = 100;
    fs::create_directories(_folder);
    for (int round = 0; round < 3; ++round) {
        // The three rounds share one file, so each counts from the rows that earlier rounds left
        // behind.
        const std::size_t before = CountNow();
        // The child is a copy of the test process. It must never return into the test framework,
        // which is why it leaves by _exit or by being killed.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // Writes batches until it is killed; the kill lands at any point of a flush.
            Outbox outbox;
            // Exit code 3 stands for a failed Open. The parent sees a normal exit instead of a
            // signal and prints the code.
            if (!outbox.Open(_folder)) {
                ::_exit(3);
            }
            // Up to two million rows, far more than the parent waits for; the pause after the loop
            // keeps the child alive in case it finishes first.
            for (int batch = 0; batch < 20000; ++batch) {
                for (int i = 0; i < BatchSize; ++i) {
                    // The index inside the batch goes into the parameters, so the last row of a
                    // complete batch can be recognised by i = 99.
                    outbox.Append("social", "batch" + std::to_string(batch),
                                  R"({"i":)" + std::to_string(i) + "}");
                }
                outbox.Flush();
            }
            ::pause();
        }
        // Kill it once some batches are in.
        for (int wait = 0; wait < 10000 && CountNow() < before + 3 * BatchSize; ++wait) {
            ::usleep(1000);
        }
        ::usleep(static_cast<useconds_t>(1000 * (round + 1)));
        // The sleep before this grows from 1 to 3 milliseconds over the rounds, which moves the
        // point where the kill lands. SIGKILL cannot be caught, so no destructor gets to flush a
        // last batch.
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Makes sure the child died from the signal; a child that left by itself would prove
        // nothing about interrupted writes.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
        std::string error;
        auto reader = OutboxReader::Open(_folder / Outbox::FileName, &error);
        ASSERT_TRUE(reader) << error;
        const std::vector<OutboxRow> rows = reader->Last(1000000);
        ASSERT_GE(rows.size(), before + 3 * BatchSize);
        // Each round may add whole batches only, so the total stays a multiple of 100 even with
        // the rows of earlier rounds in it.
        EXPECT_EQ(rows.size() % BatchSize, 0u) << "a batch was cut in " << rows.size() << " rows";
        EXPECT_EQ(rows.back().Parameters, R"({"i":99})");
    }
    // The next run goes on appending after the rows that survived.
    const std::size_t survived = CountNow();
    // Opening after the last kill must neither lose the surviving rows nor set the file aside: the
    // count grows by exactly one.
    Outbox outbox;
    ASSERT_TRUE(outbox.Open(_folder));
    outbox.Append("social", "after", "{}");
    ASSERT_TRUE(outbox.Flush());
    EXPECT_EQ(CountNow(), survived + 1);
}

TEST_F(OutboxTest, AFileThatIsNoOutboxIsKeptAsideAndReplaced) {
    struct Case {
        const char* What;
        // Writes the unusable file to the path it is given, before the outbox opens that path.
        std::function<void(const fs::path&)> Spoil;
    };
    const Case cases[] = {
        {"not a database",
         [](const fs::path& file) {
             std::ofstream(file) << "this is not SQLite, it only has the name of it......";
         }},
        {"another table of the same name",
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             // A valid database with a table of the right name but the wrong columns; checking
             // that the table exists would not be enough.
             sqlite3_exec(db, "CREATE TABLE outbox (id INTEGER, what TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"an outbox whose row ids are used up",
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             // The id is the largest signed 64-bit integer. An AUTOINCREMENT table never goes back
             // to lower ids, so SQLite refuses further inserts with automatic ids although the
             // table holds a single row.
             sqlite3_exec(db,
                          "CREATE TABLE outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, service TEXT NOT NULL,"
                          " time TEXT NOT NULL, name TEXT NOT NULL, parameters TEXT NOT NULL DEFAULT '{}');"
                          "INSERT INTO outbox VALUES (9223372036854775807, 'social', 't', 'last', '{}')",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, so the file counted below as set aside comes from this case and
        // not from the one before.
        fs::remove_all(_folder);
        fs::create_directories(_folder);
        c.Spoil(_folder / Outbox::FileName);
        engine::Log().ClearCaptured();
        Outbox outbox;
        ASSERT_TRUE(outbox.Open(_folder)) << c.What << ": " << outbox.LastError();
        outbox.Append("social", "fresh", "{}");
        ASSERT_TRUE(outbox.Flush()) << c.What;
        // One row means the new file starts empty: the old outbox's row "last" is not carried
        // over.
        EXPECT_EQ(Stored().size(), 1u) << c.What;
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(_folder)) {
            aside += entry.path().filename().string().starts_with("outbox.sqlite.damaged-") ? 1 : 0;
        }
        EXPECT_EQ(aside, 1) << c.What;
        ASSERT_FALSE(engine::Log().Captured().empty()) << c.What;
        // The first captured line must be the one about the damage, with the full path in it, so
        // the log has to be cleared before Open.
        const std::string& logged = engine::Log().Captured().front().Text;
        EXPECT_NE(logged.find((_folder / Outbox::FileName).string()), std::string::npos) << logged;
        EXPECT_NE(logged.find("kept aside"), std::string::npos) << logged;
    }
}

TEST_F(OutboxTest, RowIdsRunningOutWhileOpenSetTheFileAsideAndTheQueueIsWritten) {
    Outbox outbox;
    ASSERT_TRUE(outbox.Open(_folder)) << outbox.LastError();
    outbox.Append("social", "before", "{}");
    ASSERT_TRUE(outbox.Flush());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((_folder / Outbox::FileName).c_str(), &db), SQLITE_OK);
    // Uses up the ids after the outbox has been opened, so a check made at opening time cannot
    // notice it; Flush has to deal with the refused insert.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO outbox VALUES (9223372036854775807, 'social', 't', 'last', '{}')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    engine::Log().ClearCaptured();
    outbox.Append("social", "after", "{}");
    ASSERT_TRUE(outbox.Flush()) << outbox.LastError();
    EXPECT_EQ(outbox.PendingCount(), 0u);
    const std::vector<OutboxRow> rows = Stored();
    // "before" went aside together with the old file, and "after" was written to the new one by
    // the same Flush, without a second call.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "after");
    ASSERT_FALSE(engine::Log().Captured().empty());
    EXPECT_NE(engine::Log().Captured().front().Text.find("its row ids are used up; kept aside"),
              std::string::npos)
        << engine::Log().Captured().front().Text;
}

TEST_F(OutboxTest, TheQueueOfAnUnwritableFileDropsItsOldestAndCountsThem) {
    fs::create_directories(_folder);
    // A plain file where a folder is expected makes Open fail for every user, while removed write
    // permission would not stop a test running as root.
    const fs::path blocker = _folder / "not-a-folder";
    std::ofstream(blocker) << "x";
    Outbox outbox;
    EXPECT_FALSE(outbox.Open(blocker));
    // Five more than fit: e0 to e4 are pushed out one after another, and e5 becomes the oldest
    // event left.
    for (std::size_t i = 0; i < Outbox::MaxPending + 5; ++i) {
        outbox.Append("social", "e" + std::to_string(i), "{}");
    }
    EXPECT_EQ(outbox.PendingCount(), Outbox::MaxPending);
    EXPECT_EQ(outbox.DroppedCount(), 5u);
    engine::Log().ClearCaptured();
    // No Flush follows: a successful Open writes the queue that piled up while there was no file.
    ASSERT_TRUE(outbox.Open(_folder));
    const auto reader = OutboxReader::Open(_folder / Outbox::FileName, nullptr);
    ASSERT_TRUE(reader);
    // Asks for twice as many rows as expected, so a surplus would show up instead of being cut off
    // by the limit.
    const std::vector<OutboxRow> rows = reader->Last(2 * static_cast<int>(Outbox::MaxPending));
    ASSERT_EQ(rows.size(), Outbox::MaxPending);
    EXPECT_EQ(rows.front().Name, "e5");
    // The number of lost events has to be logged during this Open, since the log was cleared just
    // before it.
    bool counted = false;
    for (const engine::LogEntry& entry : engine::Log().Captured()) {
        counted = counted || entry.Text.find("5 of the oldest events were dropped") != std::string::npos;
    }
    EXPECT_TRUE(counted);
}

TEST_F(OutboxTest, OpeningWaitsForAReaderThatHoldsTheFileBriefly) {
    fs::create_directories(_folder);
    const fs::path file = _folder / Outbox::FileName;
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
    // BEGIN by itself takes no lock; the SELECT after it takes the read lock, and the open
    // transaction then holds it until COMMIT.
    ASSERT_EQ(sqlite3_exec(reader,
                           "CREATE TABLE outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, service TEXT NOT NULL,"
                           " time TEXT NOT NULL, name TEXT NOT NULL, parameters TEXT NOT NULL DEFAULT '{}');"
                           "BEGIN; SELECT count(*) FROM outbox;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Someone reading the table when the game starts: their read lock goes a moment later.
    std::thread release([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    });
    Outbox outbox;
    // The result is kept and asserted after the join. A fatal assertion here would return with the
    // thread still joinable, and destroying such a thread ends the process.
    const bool opened = outbox.Open(_folder);
    release.join();
    sqlite3_close(reader);
    ASSERT_TRUE(opened) << outbox.LastError();
    outbox.Append("social", "after the reader", "{}");
    ASSERT_TRUE(outbox.Flush());
    EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(OutboxTest, AnUnusableFolderKeepsRowsQueuedAndSaysWhere) {
    fs::create_directories(_folder);
    const fs::path blocker = _folder / "not-a-folder";
    std::ofstream(blocker) << "x";
    Outbox outbox;
    EXPECT_FALSE(outbox.Open(blocker));
    EXPECT_NE(outbox.LastError().find((blocker / Outbox::FileName).string()), std::string::npos)
        << outbox.LastError();
    outbox.Append("social", "kept", "{}");
    // A failed Flush must leave the row in the queue, or it would be lost before a usable folder
    // turns up.
    EXPECT_FALSE(outbox.Flush());
    EXPECT_EQ(outbox.PendingCount(), 1u);
    // Once a usable folder is opened, the queued rows go there.
    ASSERT_TRUE(outbox.Open(_folder));
    EXPECT_EQ(outbox.PendingCount(), 0u);
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(Stored()[0].Name, "kept");
}

TEST_F(OutboxTest, ReaderSelectsTheLastRowsAndBuildsTheFunnelInLevelOrder) {
    {
        Outbox outbox;
        ASSERT_TRUE(outbox.Open(_folder));
        // Builds a progression event with the status and level both in the name and in the JSON,
        // for example "Start:2" with status Start and progression01 2.
        const auto progression = [&](const char* status, const char* level) {
            outbox.Append("game_analytics", std::string(status) + ":" + level,
                          std::string(R"({"status":")") + status + R"(","progression01":")" + level + "\"}");
        };
        progression("Start", "0");
        progression("Complete", "0");
        progression("Start", "10");
        progression("Start", "2");
        progression("Fail", "2");
        progression("Start", "2");
        progression("Complete", "2");
        progression("Start", "bonus");
        // The next three rows must not become funnel levels: a name that is no progression, a row
        // of another service, and a progression whose parameters cannot be parsed. The last of
        // them alone counts as skipped.
        outbox.Append("game_analytics", "WinRewardClaim:Gift_Gem500", "{}");  // a design event
        outbox.Append("social", "LevelStarted", R"({"level":7})");            // another service
        outbox.Append("game_analytics", "Start:3", "{not json");
        ASSERT_TRUE(outbox.Flush());
    }
    std::string error;
    auto reader = OutboxReader::Open(_folder / Outbox::FileName, &error);
    ASSERT_TRUE(reader) << error;
    int skipped = 0;
    const std::vector<FunnelRow> funnel = reader->Funnel(&skipped);
    ASSERT_EQ(funnel.size(), 4u);
    // Level, starts, passes, fails. Numbers sort by value, so 2 comes before 10, where a text sort
    // would reverse them; a level that is no number comes last. Level 2 was started twice, failed
    // once and passed once.
    const std::tuple<std::string, int, int, int> expected[] = {
        {"0", 1, 1, 0}, {"2", 2, 1, 1}, {"10", 1, 0, 0}, {"bonus", 1, 0, 0}};
    for (std::size_t i = 0; i < funnel.size(); ++i) {
        EXPECT_EQ(std::tie(funnel[i].Level, funnel[i].Starts, funnel[i].Passes, funnel[i].Fails), expected[i])
            << i;
    }
    EXPECT_EQ(skipped, 1);

    const std::vector<OutboxRow> last = reader->Last(3);
    ASSERT_EQ(last.size(), 3u);
    // The newest three rows come back oldest first, so the last one appended is at the end.
    EXPECT_EQ(last[0].Name, "WinRewardClaim:Gift_Gem500");
    EXPECT_EQ(last[2].Name, "Start:3");
    // The service filter applies before the limit: the one social row is found although it is not
    // the newest row in the file.
    const std::vector<OutboxRow> social = reader->Last(5, "social");
    ASSERT_EQ(social.size(), 1u);
    EXPECT_EQ(social[0].Name, "LevelStarted");

    EXPECT_FALSE(OutboxReader::Open(_folder / "missing.sqlite", &error));
    EXPECT_NE(error.find("missing.sqlite: no such file"), std::string::npos) << error;
}

}  // namespace
}  // namespace sdk::analytics
