/*
 * Checks the key-value store for preferences, which keeps its values in an SQLite file, by writing
 * through one Preferences object and reading back through another opened on the same folder.
 * Values are served from memory and writes are gathered until CommitFrame, Save or the object's
 * destruction puts them on disk; many tests use an inner scope for that last step. Other tests
 * damage the file between two opens, by raw bytes or by direct SQL, and check what Open reports
 * and what it salvages. The fixture provides the folder and installs a capturing logger as the
 * current one, so reported errors can be compared as text. The last test kills a writing process
 * again and again to show that a frame is stored whole or not at all.
 */
#include "engine/prefs/Preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "engine/log/Logger.h"

namespace {

namespace fs = std::filesystem;
using engine::Preferences;
using engine::PrefsOpenStatus;
using testing::HasSubstr;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content of the file. The temporary stream is closed at the end of the
// statement, so the bytes are in place when this returns.
void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs SQL on a store file directly, as another program (or a broken disk) would.
void RawSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // Creates the file if there is none, which lets a test build a store from nothing with its own
    // schema.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // One call runs all the statements in the text, separated by semicolons. The error text is
    // allocated by SQLite and has to go back through sqlite3_free, which accepts null.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// A fresh folder per test and a quiet logger whose lines the test can read.
class PreferencesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zolvane-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _dir = pattern;
        _file = _dir / "prefs.sqlite";
        _log.SetEcho(false);
        _log.SetCapture(true);
        // From here on the errors reported by the store land in _log, where Errors() finds them.
        engine::SetCurrentLogger(&_log);
    }
    void TearDown() override {
        // _log is destroyed with the fixture, so the process must stop pointing to it first.
        engine::SetCurrentLogger(nullptr);
        std::error_code ec;
        // A folder without write permission could not be emptied, so the owner's rights are added
        // back before the removal. The error code overload keeps a failure here from throwing.
        fs::permissions(_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(_dir);
    }

    // Returns the texts of the captured Error lines in the order they were logged, leaving out
    // other levels, so tests can compare the complete list.
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (const engine::LogEntry& e : _log.Captured()) {
            if (e.Level == engine::LogLevel::Error) {
                errors.push_back(e.Text);
            }
        }
        return errors;
    }

    // Finds the stores that were set aside, by their name prefix. SQLite's -wal and -shm
    // companions are skipped so that each damaged store counts once, and sorting is needed because
    // directory iteration has no defined order.
    std::vector<fs::path> DamagedCopies() const {
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(_dir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("prefs.sqlite.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos) {
                copies.push_back(entry.path());
            }
        }
        std::sort(copies.begin(), copies.end());
        return copies;
    }

    fs::path _dir;
    fs::path _file;
    engine::Logger _log;
};

TEST_F(PreferencesTest, EveryTypeReadsBackTheSameAndSurvivesReopen) {
    // The explicit length keeps the bytes after the NUL; without it the string would end at "a".
    const std::string nul("a\0b", 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        Preferences prefs;
        EXPECT_EQ(prefs.Open(_dir).Status, PrefsOpenStatus::Created);
        prefs.SetInt("LevelKey", 41);
        prefs.SetInt("min", std::numeric_limits<int>::min());
        prefs.SetInt("max", std::numeric_limits<int>::max());
        prefs.SetFloat("ad_freq", 0.1f);
        prefs.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        prefs.SetFloat("inf", -std::numeric_limits<float>::infinity());
        prefs.SetFloat("nan", nan);
        prefs.SetString("ThemeKey", "Neon ✨");
        prefs.SetString("empty", "");
        prefs.SetString("nul", nul);
        prefs.SetString(nul, "key with a NUL");
        EXPECT_EQ(prefs.GetInt("LevelKey"), 41);
        ASSERT_TRUE(prefs.Save());
        // Set after the Save and never saved explicitly: reading 42 below shows that closing the
        // object writes what is still pending.
        prefs.SetInt("LevelKey", 42);
    }
    Preferences prefs;
    const engine::PrefsOpenResult result = prefs.Open(_dir);
    EXPECT_EQ(result.Status, PrefsOpenStatus::Opened);
    EXPECT_EQ(result.File, _file);
    EXPECT_TRUE(result.Message.empty()) << result.Message;
    EXPECT_EQ(prefs.GetInt("LevelKey"), 42);
    EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs.GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(prefs.GetFloat("ad_freq"), 0.1f);
    EXPECT_EQ(prefs.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(prefs.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    // NaN compares unequal even to itself, so an equality check would fail on a correct value.
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan")));
    EXPECT_EQ(prefs.GetString("ThemeKey"), "Neon ✨");
    EXPECT_TRUE(prefs.HasKey("empty"));
    // An empty string is a stored value and not a missing key, so the default must not replace it.
    EXPECT_EQ(prefs.GetString("empty", "def"), "");
    EXPECT_EQ(prefs.GetString("nul"), nul);
    EXPECT_EQ(prefs.GetString(nul), "key with a NUL");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PreferencesTest, MissingKeysAndOtherTypesGiveTheDefault) {
    Preferences prefs;
    prefs.Open(_dir);
    prefs.SetInt("i", 7);
    prefs.SetFloat("f", 2.5f);
    prefs.SetString("s", "text");
    struct Case {
        const char* Key;
        int Int;
        float Float;
        std::string String;
    };
    // Each row lists what the three getters return for one key. Nothing is converted: the int 7
    // read as a float gives the default -1.0, not 7.0.
    const Case cases[] = {
        {"i", 7, -1.0f, "def"},
        {"f", -1, 2.5f, "def"},
        {"s", -1, -1.0f, "text"},
        {"missing", -1, -1.0f, "def"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prefs.GetInt(c.Key, -1), c.Int) << c.Key;
        EXPECT_EQ(prefs.GetFloat(c.Key, -1.0f), c.Float) << c.Key;
        EXPECT_EQ(prefs.GetString(c.Key, "def"), c.String) << c.Key;
    }
    EXPECT_EQ(prefs.GetInt("missing"), 0);
    EXPECT_EQ(prefs.GetFloat("missing"), 0.0f);
    EXPECT_EQ(prefs.GetString("missing"), "");
    EXPECT_FALSE(prefs.HasKey("missing"));

    // Writing another type replaces the key's type, also on disk.
    prefs.SetString("i", "now text");
    prefs.Save();
    // The first object is still open, so the new type must have come from the file that Save wrote
    // and not from its destructor.
    Preferences reopened;
    reopened.Open(_dir);
    EXPECT_EQ(reopened.GetInt("i", -1), -1);
    EXPECT_EQ(reopened.GetString("i"), "now text");
}

TEST_F(PreferencesTest, DeletesLandOnDiskInOrderWithinAFrame) {
    {
        Preferences prefs;
        prefs.Open(_dir);
        for (const char* key : {"a", "b", "c"}) {
            prefs.SetInt(key, 1);
        }
        prefs.CommitFrame();
        prefs.DeleteKey("a");
        // Set and deleted within one frame: if the two were applied in the wrong order, b would
        // come back with the value 2 at the next open.
        prefs.SetInt("b", 2);
        prefs.DeleteKey("b");
        // Deleting a key that does not exist must do no harm to the rest of the frame.
        prefs.DeleteKey("never-set");
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_FALSE(prefs.HasKey("b"));
        prefs.CommitFrame();
    }
    {
        Preferences prefs;
        prefs.Open(_dir);
        EXPECT_EQ(prefs.Keys(), std::vector<std::string>{"c"});
        // Keys set after DeleteAll in the same frame survive it.
        prefs.SetInt("before", 1);
        // Removes c from the earlier session as well as the pending "before", while "after"
        // follows it and stays. The check after the reopen shows that the file went through the
        // same order.
        prefs.DeleteAll();
        prefs.SetInt("after", 2);
        prefs.DeleteKey("c");
        EXPECT_EQ(prefs.Keys(), std::vector<std::string>{"after"});
    }
    Preferences prefs;
    prefs.Open(_dir);
    EXPECT_EQ(prefs.Keys(), std::vector<std::string>{"after"});
    EXPECT_EQ(prefs.GetInt("after"), 2);
}

TEST_F(PreferencesTest, KeysAndValuesThatLookLikeSqlAreStoredVerbatim) {
    // Quotes, semicolons, comment marks and wildcards serve both as keys and as values, so each
    // text passes through both columns.
    const std::vector<std::string> texts{
        "O'Brien",     "\"quoted\"",
        "a;b",         "x'); DROP TABLE prefs; --",
        "' OR '1'='1", "key = 1; DELETE FROM prefs",
        "%_*?[]",      "SkinUnlock_Hoop_'; --",
    };
    {
        Preferences prefs;
        prefs.Open(_dir);
        for (const std::string& text : texts) {
            prefs.SetString(text, text);
        }
        // Matches no key. Were the text pasted into the statement, its OR 1=1 would hold for each
        // row and empty the table.
        prefs.DeleteKey("x' OR 1=1 --");
        ASSERT_TRUE(prefs.Save());
    }
    Preferences prefs;
    ASSERT_EQ(prefs.Open(_dir).Status, PrefsOpenStatus::Opened);
    // Keys() returns the keys in sorted order, so the expected list is sorted too.
    std::vector<std::string> sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(prefs.Keys(), sorted);
    for (const std::string& text : texts) {
        EXPECT_EQ(prefs.GetString(text), text);
    }
}

// Nothing of a frame reaches the file before CommitFrame, and all of it does after; reads are
// served from the values loaded at open.
TEST_F(PreferencesTest, AFramesWritesLandTogetherAtCommit) {
    Preferences writer;
    writer.Open(_dir);
    writer.SetInt("GemKey", 250);
    writer.SetString("ThemeKey", "neon");
    writer.SetFloat("ratio", 0.5f);
    EXPECT_TRUE(writer.HasPendingWrites());
    {
        // A second object on the same folder sees only what is in the file, so it finds nothing
        // while the three writes are pending.
        Preferences other;
        other.Open(_dir);
        EXPECT_TRUE(other.Keys().empty());
    }
    EXPECT_TRUE(writer.CommitFrame());
    EXPECT_FALSE(writer.HasPendingWrites());
    Preferences reader;
    reader.Open(_dir);
    // The order is by bytes, so capitals come before small letters and "ratio" is last.
    EXPECT_EQ(reader.Keys(), (std::vector<std::string>{"GemKey", "ThemeKey", "ratio"}));

    writer.SetInt("GemKey", 500);
    writer.CommitFrame();
    // The reader loaded 250 when it opened and does not look at the file again, so the later
    // commit of 500 does not show.
    EXPECT_EQ(reader.GetInt("GemKey"), 250);
}

TEST_F(PreferencesTest, DamagedStoreIsKeptAsideReportedAndReplaced) {
    struct Case {
        const char* Name;
        // Receives the path where the store file belongs and leaves something there that Open
        // cannot use.
        std::function<void(const fs::path&)> Damage;
        const char* Problem;
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& f) { WriteAll(f, std::string(3000, 'x') + "not a database"); },
         "not a database"},
        {"foreign schema", [](const fs::path& f) { RawSql(f, "CREATE TABLE scores(n INTEGER);"); },
         "unexpected schema"},
        {"newer schema",
         [](const fs::path& f) {
             // The table has the expected name, but the version number is not the one a valid
             // store carries, and the message must name it.
             RawSql(f,
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, value); PRAGMA user_version=9;");
         },
         "unexpected schema version 9"},
        {"table without its key constraint",
         [](const fs::path& f) {
             // Version and columns look right here; only the key's constraint is missing, without
             // which the same key could occur in two rows.
             RawSql(f,
                    "CREATE TABLE prefs(key TEXT, type INTEGER, value); PRAGMA user_version=1;"
                    "INSERT INTO prefs VALUES('LevelKey', 0, 7);");
         },
         "unexpected schema"},
        // A trigger passes every other check and would wipe the progress at a later write.
        {"trigger on the prefs table",
         [](const fs::path& f) {
             RawSql(f,
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT "
                    "ROWID;"
                    "PRAGMA user_version=1; INSERT INTO prefs VALUES('LevelKey', 0, 105);"
                    "CREATE TRIGGER wipe AFTER UPDATE ON prefs BEGIN DELETE FROM prefs; END;");
         },
         "unexpected schema: trigger \"wipe\""},
        {"view beside the prefs table",
         [](const fs::path& f) {
             RawSql(f,
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT "
                    "ROWID;"
                    "PRAGMA user_version=1; CREATE VIEW v AS SELECT * FROM prefs;");
         },
         "unexpected schema: view \"v\""},
        {"index of its own",
         [](const fs::path& f) {
             RawSql(f,
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT "
                    "ROWID;"
                    "PRAGMA user_version=1; CREATE INDEX byvalue ON prefs(value);");
         },
         "unexpected schema: index \"byvalue\""},
        {"broken page",
         [](const fs::path& f) {
             {
                 // Destroyed at the end of this block, so the values are written and the database
                 // closed before its bytes are read and changed.
                 Preferences p;
                 p.Open(f.parent_path());
                 for (int i = 0; i < 400; ++i) {
                     p.SetString("key" + std::to_string(i), std::string(40, 'v'));
                 }
             }
             std::string bytes = ReadAll(f);
             // The 400 values of 40 bytes make 16000 bytes on their own, more than the 12288 asked
             // for here, so the overwritten block lies well inside the file.
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Spares the first 4096 bytes, which hold the SQLite header, so the file still looks
             // like a database and the damage shows only further in.
             std::memset(bytes.data() + 4096, 0x5A, 4096);
             WriteAll(f, bytes);
         },
         ""},
        {"directory in its place",
         [](const fs::path& f) {
             // The file inside lets the test show that a directory is moved aside with its
             // contents.
             fs::create_directories(f);
             WriteAll(f / "inside.txt", "keep me");
         },
         "it is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts each case with an empty folder; a copy left by the case before would be counted
        // by DamagedCopies().
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        c.Damage(_file);
        // Has to be asked before Open, which moves the damaged item away and puts a new store in
        // its place.
        const bool wasDirectory = fs::is_directory(_file);
        const std::string before = wasDirectory ? ReadAll(_file / "inside.txt") : ReadAll(_file);
        // Drops whatever preparing the damage may have logged, so that Errors() below holds the
        // lines from Open alone.
        _log.ClearCaptured();

        Preferences prefs;
        const engine::PrefsOpenResult result = prefs.Open(_dir);
        EXPECT_EQ(result.Status, PrefsOpenStatus::Recovered);
        EXPECT_TRUE(prefs.IsPersistent());
        // Exactly one copy may exist, and it must be the one named in the result.
        ASSERT_EQ(DamagedCopies(), std::vector<fs::path>{result.DamagedCopy});
        EXPECT_THAT(result.DamagedCopy.filename().string(),
                    testing::MatchesRegex("prefs\\.sqlite\\.damaged-[0-9]{8}-[0-9]{6}"));
        // The copy must equal the damaged original byte for byte: setting it aside may not repair
        // or alter it.
        EXPECT_EQ(wasDirectory ? ReadAll(result.DamagedCopy / "inside.txt") : ReadAll(result.DamagedCopy),
                  before);
        EXPECT_THAT(result.Message, HasSubstr(c.Problem));
        EXPECT_THAT(result.Message, HasSubstr(result.DamagedCopy.string()));
        EXPECT_EQ(Errors(), std::vector<std::string>{result.Message});
        EXPECT_TRUE(prefs.Keys().empty());

        // The replacement has to be a working store: it takes a value, saves it and opens normally
        // the next time.
        prefs.SetInt("LevelKey", 1);
        ASSERT_TRUE(prefs.Save());
        Preferences reopened;
        EXPECT_EQ(reopened.Open(_dir).Status, PrefsOpenStatus::Opened);
        EXPECT_EQ(reopened.GetInt("LevelKey"), 1);
    }
}

// A value this code could not have written costs that key alone: the player's other values stay.
TEST_F(PreferencesTest, AnUnusableValueIsDroppedForItsKeyAlone) {
    struct Case {
        const char* Name;
        const char* Sql;
        const char* Problem;
    };
    // The first number is far above the int range, and the second is just one below the smallest
    // int, -2147483648. The last two cases break the value and the type column in turn; type 0
    // stands for an int.
    const Case cases[] = {
        {"int beyond 32 bits", "UPDATE prefs SET value = 1099511627776 WHERE key = 'GemKey';",
         "key \"GemKey\": int value 1099511627776 is outside the 32-bit range"},
        {"int below 32 bits", "UPDATE prefs SET value = -2147483649 WHERE key = 'GemKey';",
         "key \"GemKey\": int value -2147483649 is outside the 32-bit range"},
        {"value of the wrong type", "UPDATE prefs SET value = 'three' WHERE key = 'GemKey';",
         "key \"GemKey\": value does not match its type 0"},
        {"type that is no number", "UPDATE prefs SET type = 'int' WHERE key = 'GemKey';",
         "key \"GemKey\": type is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        {
            Preferences p;
            p.Open(_dir);
            p.SetInt("LevelKey", 41);
            p.SetInt("GemKey", 250);
            p.SetString("ThemeKey", "Paper");
        }
        // Runs after the block above has closed its store, so the changed row is what the next
        // Open loads.
        RawSql(_file, c.Sql);
        _log.ClearCaptured();

        Preferences prefs;
        const engine::PrefsOpenResult result = prefs.Open(_dir);
        // One bad row does not count as a damaged store: the status stays Opened and no copy is
        // set aside.
        EXPECT_EQ(result.Status, PrefsOpenStatus::Opened);
        EXPECT_TRUE(DamagedCopies().empty());
        EXPECT_EQ(result.DroppedValues, std::vector<std::string>{c.Problem});
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_THAT(Errors()[0], HasSubstr(c.Problem));
        EXPECT_EQ(prefs.GetInt("LevelKey"), 41);
        EXPECT_EQ(prefs.GetString("ThemeKey"), "Paper");
        EXPECT_FALSE(prefs.HasKey("GemKey"));
        // The dropped key behaves like one that was never set, so the caller's default applies.
        EXPECT_EQ(prefs.GetInt("GemKey", 7), 7);
        ASSERT_TRUE(prefs.Save());

        // The bad row is gone from the file, so the next start has nothing to report.
        _log.ClearCaptured();
        Preferences reopened;
        EXPECT_TRUE(reopened.Open(_dir).DroppedValues.empty());
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(reopened.GetInt("LevelKey"), 41);
        EXPECT_FALSE(reopened.HasKey("GemKey"));
    }
}

TEST_F(PreferencesTest, AStoreWithTheKeyIndexOfARowidTableIsOpened) {
    // Without WITHOUT ROWID, SQLite adds an index of its own for the text primary key. That
    // automatic index must be accepted, although an index somebody created makes the store count
    // as damaged.
    RawSql(_file,
           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
           "PRAGMA user_version=1; INSERT INTO prefs VALUES('LevelKey', 0, 12);");
    Preferences prefs;
    EXPECT_EQ(prefs.Open(_dir).Status, PrefsOpenStatus::Opened);
    EXPECT_EQ(prefs.GetInt("LevelKey"), 12);
}

TEST_F(PreferencesTest, AValueOfAnotherTypeWhereAnIntBelongsIsReportedAndReplaced) {
    struct Case {
        std::string Key;
        // Puts a value of the wrong type under the key, so that the later read as an int has
        // something to report.
        std::function<void(Preferences&, const std::string&)> Store;
        const char* Reported;
    };
    const Case cases[] = {
        {"LevelKey", [](Preferences& p, const std::string& k) { p.SetString(k, "105"); },
         "Preferences: key \"LevelKey\" holds a text, not an int; it is replaced by 0"},
        {"LevelKey", [](Preferences& p, const std::string& k) { p.SetFloat(k, 105.0f); },
         "Preferences: key \"LevelKey\" holds a float, not an int; it is replaced by 0"},
        // A key is outside text too: it cannot break the line or reach the terminal raw.
        {"Level\nE: x\x1b", [](Preferences& p, const std::string& k) { p.SetString(k, "1"); },
         "Preferences: key \"Level\\nE: x\\x1b\" holds a text, not an int; it is replaced by 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reported);
        Preferences prefs;
        prefs.Open(_dir);
        c.Store(prefs, c.Key);
        _log.ClearCaptured();
        const std::string& key = c.Key;
        // The arguments after the key are the default, the lowest and the highest value allowed.
        EXPECT_EQ(prefs.GetIntInRange(key, 0, 0, std::numeric_limits<int>::max()), 0);
        EXPECT_EQ(Errors(), std::vector<std::string>{c.Reported});
        // The default passed here is 9, so getting 0 proves that the replacement was stored and
        // not merely returned.
        EXPECT_EQ(prefs.GetInt(key, 9), 0);
        _log.ClearCaptured();
        // The key now holds a valid int, so a second read finds nothing to report.
        EXPECT_EQ(prefs.GetIntInRange(key, 0, 0, std::numeric_limits<int>::max()), 0);
        EXPECT_TRUE(Errors().empty()) << "reported once";
    }
}

TEST_F(PreferencesTest, AnIntOutsideItsRangeIsReportedAndReplacedByTheDefault) {
    Preferences prefs;
    prefs.Open(_dir);
    prefs.SetInt("LevelKey", -4);
    prefs.SetInt("GemKey", 500);
    _log.ClearCaptured();

    EXPECT_EQ(prefs.GetIntInRange("GemKey", 0, 0, std::numeric_limits<int>::max()), 500);
    // A missing key gives the default without a report; only a value that is present and out of
    // range counts as an error.
    EXPECT_EQ(prefs.GetIntInRange("Missing", 3, 0, 10), 3);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(prefs.GetIntInRange("LevelKey", 0, 0, std::numeric_limits<int>::max()), 0);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{
                  "Preferences: key \"LevelKey\" holds -4, outside 0 to 2147483647; it is replaced by 0"});
    // Replaced in the store too: reported once, and gone after a restart.
    EXPECT_EQ(prefs.GetInt("LevelKey", 9), 0);
    ASSERT_TRUE(prefs.Save());
    Preferences reopened;
    reopened.Open(_dir);
    EXPECT_EQ(reopened.GetInt("LevelKey", 9), 0);
    EXPECT_EQ(reopened.GetInt("GemKey"), 500);
}

TEST(SaturatingAdd, HoldsAtTheIntLimits) {
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    // Sums beyond either limit stay at that limit, so Max + 250 gives Max. Max + Min is -1, which
    // fits, and must not be clamped just because both operands are extreme.
    const struct {
        int A, B, Sum;
    } cases[] = {{1, 2, 3},      {Max, 1, Max}, {Max - 1, 1, Max}, {Max, 250, Max},
                 {Min, -1, Min}, {-5, 3, -2},   {Max, Min, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine::SaturatingAdd(c.A, c.B), c.Sum) << c.A << " + " << c.B;
    }
}

// Copies are named by date and time down to the second, so two recoveries in quick succession
// would want the same name. The second must get a different one instead of overwriting the first.
TEST_F(PreferencesTest, SecondDamageInTheSameSecondKeepsBothCopies) {
    for (const char* garbage : {"first garbage, long enough to be read as a header......................",
                                "second garbage, long enough to be read as a header....................."}) {
        // Overwrites the fresh store made by the previous round, whose Preferences object has been
        // destroyed by then.
        WriteAll(_file, std::string(garbage) + std::string(1000, '!'));
        Preferences prefs;
        EXPECT_EQ(prefs.Open(_dir).Status, PrefsOpenStatus::Recovered);
    }
    const std::vector<fs::path> copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents{ReadAll(copies[0]).substr(0, 5), ReadAll(copies[1]).substr(0, 5)};
    // Which copy sorts first by name is not fixed here, so the contents are compared in sorted
    // order.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "secon"}));
}

TEST_F(PreferencesTest, UnusableFolderGivesAStoreInMemory) {
    WriteAll(_dir / "plain-file", "x");
    // The parent is a regular file, so this folder cannot be created whatever rights the user has.
    const fs::path folder = _dir / "plain-file" / "data";
    Preferences prefs;
    const engine::PrefsOpenResult result = prefs.Open(folder);
    EXPECT_EQ(result.Status, PrefsOpenStatus::InMemory);
    EXPECT_FALSE(prefs.IsPersistent());
    EXPECT_THAT(result.Message, HasSubstr(folder.string()));
    EXPECT_THAT(result.Message, HasSubstr("will not be saved"));
    EXPECT_EQ(Errors(), std::vector<std::string>{result.Message});

    prefs.SetInt("GemKey", 5);
    EXPECT_EQ(prefs.GetInt("GemKey"), 5);
    // Reading and writing values goes on in memory, but Save has to say that nothing reached a
    // disk.
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(ReadAll(_dir / "plain-file"), "x");
}

// Needs a user whose permissions are enforced, so it cannot run as root.
TEST_F(PreferencesTest, ReadOnlyFolderKeepsTheStoreAndItsValues) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root ignores file permissions";
    }
    {
        Preferences prefs;
        prefs.Open(_dir);
        prefs.SetInt("LevelKey", 12);
    }
    const std::string before = ReadAll(_file);
    fs::permissions(_file, fs::perms::owner_read, fs::perm_options::replace);
    // Read and execute still allow listing the folder and reaching the file, while new files, such
    // as a damaged copy or a journal, cannot be created.
    fs::permissions(_dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    Preferences prefs;
    const engine::PrefsOpenResult result = prefs.Open(_dir);
    EXPECT_EQ(result.Status, PrefsOpenStatus::InMemory);
    EXPECT_THAT(result.Message, HasSubstr("will not be saved"));
    // Being unable to write is no reason to lose the values: they are loaded from the file
    // although changes will not be saved.
    EXPECT_EQ(prefs.GetInt("LevelKey"), 12) << result.Message;
    EXPECT_TRUE(DamagedCopies().empty());
    // Both permissions are restored before the final comparison, which shows that the failed
    // attempt left the file's bytes unchanged.
    fs::permissions(_dir, fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(_file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_EQ(ReadAll(_file), before);
}

// A writer process is killed at random moments while it commits frame after frame (frame i
// sets a = i, c = "i", b = i). After every kill the store must open cleanly and hold one whole
// frame, no older than the last frame the writer reported committed.
TEST_F(PreferencesTest, KilledWriterLeavesAWholeFrame) {
    // The fixed seed repeats the same frame counts and delays on each run, although the exact
    // moment of a kill still depends on scheduling.
    std::mt19937 rng(20190915);
    // The value of a found after the previous round. The store is kept between rounds, so a may
    // never fall below it.
    int lastA = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // No Preferences object is open in the parent at this point, which matters because an
        // SQLite connection must not be carried across a fork.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            engine::Logger quiet;
            quiet.SetEcho(false);
            engine::SetCurrentLogger(&quiet);
            Preferences prefs;
            const PrefsOpenStatus opened = prefs.Open(_dir).Status;
            if (opened != PrefsOpenStatus::Opened && opened != PrefsOpenStatus::Created) {
                // _exit ends the child without running destructors or the test framework's exit
                // handlers. The different codes show up in the parent's failure message and tell
                // which step failed.
                _exit(2);
            }
            // Continues after the last stored frame, so the numbers keep rising over all the
            // rounds.
            for (int i = prefs.GetInt("a") + 1;; ++i) {
                prefs.SetInt("a", i);
                prefs.SetString("c", std::to_string(i));
                prefs.SetInt("b", i);
                if (!prefs.CommitFrame()) {
                    _exit(3);
                }
                // Sent only after the commit has returned, so any number the parent reads belongs
                // to a frame that must be in the file.
                if (write(fds[1], &i, sizeof i) != sizeof i) {
                    _exit(4);
                }
            }
        }
        // The parent's copy of the write end has to be closed, or the draining loop below would
        // wait forever instead of seeing the end of the pipe.
        close(fds[1]);
        // Some rounds kill during open, the rest after a random number of frames.
        const int frames = std::uniform_int_distribution<int>(0, 60)(rng) - 10;
        int committed = 0;
        for (int seen = 0; seen < frames; ++seen) {
            ASSERT_EQ(read(fds[0], &committed, sizeof committed), static_cast<ssize_t>(sizeof committed));
        }
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 3000)(rng)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A writer that ended by itself has hit one of its error exits, so only death by the
        // signal is accepted.
        EXPECT_TRUE(WIFSIGNALED(status)) << "writer exited with " << WEXITSTATUS(status);
        // Reads the numbers still waiting in the pipe, so that committed becomes the last frame
        // reported before the kill.
        for (int value = 0; read(fds[0], &value, sizeof value) == sizeof value;) {
            committed = value;
        }
        close(fds[0]);

        Preferences prefs;
        const PrefsOpenStatus opened = prefs.Open(_dir).Status;
        // Created is acceptable only as long as no round has left a frame; after that it would
        // mean the store was lost.
        EXPECT_TRUE(opened == PrefsOpenStatus::Opened || (opened == PrefsOpenStatus::Created && lastA == 0));
        const int a = prefs.GetInt("a");
        // If a is present, b and c must come from the same frame, which rules out a half-written
        // one. If it is absent, no other key may be there either.
        if (prefs.HasKey("a")) {
            EXPECT_EQ(prefs.GetInt("b", -1), a);
            EXPECT_EQ(prefs.GetString("c", "missing"), std::to_string(a));
        } else {
            EXPECT_TRUE(prefs.Keys().empty());
        }
        // The file may be ahead of the report, since the kill can fall between a commit and the
        // write to the pipe, but it may not be behind.
        EXPECT_GE(a, committed);
        EXPECT_GE(a, lastA);
        lastA = a;
        ASSERT_TRUE(DamagedCopies().empty());
    }
    // Guards against a run that proves nothing: the writers must have got through more frames than
    // there were rounds.
    EXPECT_GT(lastA, 30);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
