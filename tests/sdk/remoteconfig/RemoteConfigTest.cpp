/*
 * Tests the remote configuration client against a real HTTP server running on a thread inside the
 * test process. A fetch works in the background and posts its completion to a World, so the
 * fixture has to step that world for a task to finish; fetched values become visible only after
 * Activate. Values of a good fetch are also stored in a folder, from which a later RemoteConfig
 * starts. The tests go through this chain with working, failing and slow servers, files, damaged
 * stores and hostile documents, and check the log as closely as the values.
 */
#include "sdk/remoteconfig/RemoteConfig.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"
#include "sdk/remoteconfig/RemoteDocument.h"

namespace {

namespace fs = std::filesystem;
using sdk::remoteconfig::RemoteConfig;
using sdk::remoteconfig::RemoteConfigSettings;
using ::testing::HasSubstr;

// A small HTTP/1.0 server on the loopback interface, on a port the system picks. Each path answers
// in its own way; the server counts the requests it has read.
class LoopbackServer {
public:
    LoopbackServer() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free one; getsockname below reads back which, and Url
        // builds addresses from it. Tests running side by side therefore do not fight over a port.
        address.sin_port = 0;
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        // Started last, when the socket is listening and the port is known, because Serve accepts
        // on it at once.
        _thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        // The order matters: the flag ends a slow answer and the loop, shutdown wakes an accept
        // that is still blocked, and the join waits for the thread, which uses the members until
        // it returns.
        _stop = true;
        ::shutdown(_listener, SHUT_RDWR);
        ::close(_listener);
        _thread.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    int Requests() const { return _requests; }
    void SetDocument(std::string document) {
        // The test sets the document while the server thread may be reading it for an answer.
        std::lock_guard<std::mutex> lock(_mutex);
        _document = std::move(document);
    }

private:
    // Handles one connection at a time, so a slow answer holds up later requests until it is
    // finished.
    void Serve() {
        while (!_stop) {
            const int client = ::accept(_listener, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            std::string request;
            char buffer[1024];
            // A request may arrive in pieces; the blank line marks the end of its headers. A
            // client that hangs up early ends the reading as well.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(got));
            }
            // Counted before the answer goes out, so a test whose fetch has succeeded reads a
            // number that includes that fetch.
            ++_requests;
            // Cuts the path out of the request line. In "GET /doc HTTP/1.1" the first space is at
            // 3, so start is 4; the next is at 8, which leaves the four characters "/doc".
            const std::size_t start = request.find(' ') + 1;
            Answer(client, request.substr(start, request.find(' ', start) - start));
            ::close(client);
        }
    }
    void Send(int client, const std::string& text) {
        std::size_t sent = 0;
        while (sent < text.size()) {
            // send may take just part of the text, hence the loop. MSG_NOSIGNAL matters when the
            // client gives up on a huge or slow answer: writing to the closed connection would
            // otherwise raise SIGPIPE and end the test process.
            const ssize_t n = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    void Reply(int client, const std::string& status, const std::string& body, bool withLength = true,
               const std::string& extra = {}) {
        std::string head = "HTTP/1.0 " + status + "\r\nContent-Type: application/json\r\n" + extra;
        // Without the length, an HTTP/1.0 client learns where the body ends from the closing of
        // the connection.
        if (withLength) {
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        }
        Send(client, head + "\r\n" + body);
    }
    void Answer(int client, const std::string& path) {
        std::string document;
        {
            // Copies the text and lets go of the lock, so SetDocument is not blocked while an
            // answer sleeps or is being sent.
            std::lock_guard<std::mutex> lock(_mutex);
            document = _document;
        }
        if (path == "/doc") {
            Reply(client, "200 OK", document);
        } else if (path == "/slow") {
            // Longer than the client's total time-out, and never longer than the test.
            for (int i = 0; i < 40 && !_stop; ++i) {
                // Forty naps of 50 milliseconds make two seconds, against the 0.5 seconds that
                // Make allows by default. Looking at the flag between naps keeps the destructor
                // from waiting for the rest.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            Reply(client, "200 OK", document);
        } else if (path == "/huge") {
            // A little over 1048576 bytes against the default limit of 65536, with the size
            // announced in the header.
            Reply(client, "200 OK", "{\"ab\": \"" + std::string(1 << 20, 'x') + "\"}");
        } else if (path == "/huge-unannounced") {
            // The same body without a length: the client cannot refuse it from the header and has
            // to count the bytes as they arrive.
            Reply(client, "200 OK", "{\"ab\": \"" + std::string(1 << 20, 'x') + "\"}", false);
        } else if (path == "/broken") {
            // The announced length fits the cut-off text, so the transfer itself succeeds and the
            // fault shows up in parsing.
            Reply(client, "200 OK", "{\"ab\": \"[1, 2");
        } else if (path == "/array") {
            Reply(client, "200 OK", "[\"ab\"]");
        } else if (path == "/error") {
            Reply(client, "500 Internal Server Error", "{}");
        } else if (path == "/to-file") {
            // A server must not be able to steer the client from HTTP to a file on the player's
            // machine.
            Reply(client, "302 Found", "", true, "Location: file:///etc/hostname\r\n");
        } else if (path == "/to-doc") {
            // Costs two requests per fetch, which the request counts in the tests allow for.
            Reply(client, "302 Found", "", true, "Location: /doc\r\n");
        } else {
            Reply(client, "404 Not Found", "");
        }
    }

    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _requests{0};
    std::mutex _mutex;
    // The value of "ab" is itself JSON, but carried as a text; members whose value is not a text
    // are left out by the client.
    std::string _document = R"({"ab": "[{\"type\": \"ad_freq\"}]", "other": "7"})";
    std::thread _thread;
};

// A world to run the posted completions, and a data folder of its own.
class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.GetLogger().SetEcho(false);
        world.GetLogger().SetCapture(true);
        folder =
            fs::temp_directory_path() / ("zolvane-remoteconfig-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::unique_ptr<RemoteConfig> Make(const std::string& source, double totalTimeout = 0.5,
                                       std::uint64_t maxBytes = 65536) {
        RemoteConfigSettings settings;
        settings.Source = source;
        settings.ConnectTimeout = 0.5;
        settings.TotalTimeout = totalTimeout;
        settings.MaxBytes = maxBytes;
        engine::World* target = &world;
        // The last argument is how the client hands work to the main thread: it gets a function
        // that posts to the world. That function keeps a plain pointer, so the world has to
        // outlive the client.
        return std::make_unique<RemoteConfig>(
            settings, ZOLVANE_SOURCE_ASSETS, folder,
            [target](std::function<void()> work) { target->Post(std::move(work)); });
    }
    // Runs frames until the fetch is done (at most five seconds of wall time).
    engine::Task<void> Fetch(RemoteConfig& config, double cacheExpiration = 2.0) {
        // The completion arrives as posted work, so without the Step calls the task would never
        // complete. After five seconds the task is returned as it is, and callers have to check
        // its state.
        engine::Task<void> task = config.FetchAsync(cacheExpiration);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return task;
    }
    std::string Errors() {
        std::string text;
        for (const engine::LogEntry& entry : world.GetLogger().Captured()) {
            // Leaves out the Info lines, so what remains are the reports of something wrong.
            if (entry.Level != engine::LogLevel::Info) {
                text += entry.Text + "\n";
            }
        }
        return text;
    }

    engine::World world;
    fs::path folder;
    LoopbackServer server;
};

struct FailingFetch {
    const char* Name;
    const char* Path;
    const char* Problem;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in messages instead
// of the raw bytes of the struct.
void PrintTo(const FailingFetch& c, std::ostream* out) {
    *out << c.Name;
}

class FailingFetchTest : public RemoteConfigTest, public ::testing::WithParamInterface<FailingFetch> {};

// Every way a server can let the game down fails the fetch with a line that says how, and the values
// of the last good fetch stay in force, in memory and for the next start.
TEST_P(FailingFetchTest, FailsTheFetchSaysWhyAndKeepsTheStoredValues) {
    const FailingFetch& c = GetParam();
    {
        // This client is gone before the next one is made, so what the second one knows can come
        // only from the folder they share.
        auto good = Make(server.Url("/doc"));
        ASSERT_TRUE(Fetch(*good).IsSucceeded());
        ASSERT_TRUE(good->Activate());
    }
    auto config = Make(server.Url(c.Path));
    // Read before any fetch: the stored values are in force from construction on.
    EXPECT_EQ(config->GetString("other"), "7");
    world.GetLogger().ClearCaptured();
    // No cache window: the failing server is asked.
    engine::Task<void> task = Fetch(*config, 0.0);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_THAT(task.ErrorMessage(), HasSubstr(c.Problem));
    EXPECT_THAT(Errors(), HasSubstr(c.Problem));
    // The address is a setting and never reaches the log.
    EXPECT_THAT(Errors(), ::testing::Not(HasSubstr("127.0.0.1")));
    // The failed fetch has left nothing to activate, so the call says no and the values stay as
    // they were.
    EXPECT_FALSE(config->Activate());
    EXPECT_EQ(config->GetString("ab"), R"([{"type": "ad_freq"}])");
    // A third client shows that the failure did not overwrite or delete the store either.
    EXPECT_EQ(Make(server.Url(c.Path))->GetString("other"), "7");
}

// 65536 is the default limit in Make, and the messages must quote it. The names become part of the
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Servers, FailingFetchTest,
    ::testing::Values(FailingFetch{"Slow", "/slow", "timed out"},
                      FailingFetch{"Huge", "/huge", "larger than 65536 bytes"},
                      FailingFetch{"HugeWithoutLength", "/huge-unannounced", "larger than 65536 bytes"},
                      FailingFetch{"Broken", "/broken", "not JSON"},
                      FailingFetch{"NotAnObject", "/array", "not an object"},
                      FailingFetch{"ServerError", "/error", "HTTP status 500"},
                      FailingFetch{"RedirectToFile", "/to-file", "scheme other than http or https"}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST_F(RemoteConfigTest, AGoodDocumentIsFetchedOffTheMainThreadAndSeenOnlyAfterActivation) {
    auto config = Make(server.Url("/to-doc"));
    engine::Task<void> task = config->FetchAsync(2.0);
    // The answer comes back through a posted frame step, never inside the call.
    EXPECT_FALSE(task.IsCompleted());
    task = Fetch(*config);
    ASSERT_TRUE(task.IsSucceeded()) << task.ErrorMessage();
    // The fetch has succeeded, yet the value is still empty: new values wait for Activate, so they
    // do not change in the middle of a game's use of them.
    EXPECT_EQ(config->GetString("other"), "");
    EXPECT_TRUE(config->Activate());
    EXPECT_EQ(config->GetString("other"), "7");
    EXPECT_EQ(config->GetString("missing"), "");

    // Within the cache window the server is not asked again, and its new text waits.
    server.SetDocument(R"({"other": "8"})");
    // Taken after the first fetches, so the differences below belong to the later ones alone.
    const int asked = server.Requests();
    ASSERT_TRUE(Fetch(*config, 2.0).IsSucceeded());
    EXPECT_EQ(server.Requests(), asked);
    config->Activate();
    EXPECT_EQ(config->GetString("other"), "7");
    ASSERT_TRUE(Fetch(*config, 0.0).IsSucceeded());
    // The redirect and the document.
    EXPECT_EQ(server.Requests(), asked + 2);
    config->Activate();
    EXPECT_EQ(config->GetString("other"), "8");
    // The new document has no "ab", and the old value is gone with it: activation replaces the
    // whole set instead of merging into it.
    EXPECT_EQ(config->GetString("ab"), "");
}

TEST_F(RemoteConfigTest, MembersThatAreNotTextsAreLeftOutOneByOneWithALineEach) {
    server.SetDocument(
        R"({"ab": "[]", "count": 3, "flag": true, "nested": {"a": "b"}, "": "x", "bad\nkey": 1})");
    auto config = Make(server.Url("/doc"));
    ASSERT_TRUE(Fetch(*config).IsSucceeded());
    config->Activate();
    // One bad member does not cost the good ones; the single text with a proper key survives.
    EXPECT_EQ(config->ActiveValues(), (RemoteConfig::Values{{"ab", "[]"}}));
    const std::string errors = Errors();
    EXPECT_THAT(errors, HasSubstr("key \"count\": the value is a JSON number, not a text"));
    EXPECT_THAT(errors, HasSubstr("key \"flag\": the value is a JSON boolean"));
    EXPECT_THAT(errors, HasSubstr("key \"nested\": the value is a JSON object"));
    EXPECT_THAT(errors, HasSubstr("a key of 0 bytes"));
    // A key cannot break a log line.
    EXPECT_THAT(errors, HasSubstr("key \"bad\\nkey\""));
}

TEST_F(RemoteConfigTest, TheShippedDocumentAndFileAddressesAreReadAndOtherSchemesRefused) {
    auto shipped = Make("RemoteConfig");
    ASSERT_TRUE(Fetch(*shipped).IsSucceeded());
    shipped->Activate();
    EXPECT_EQ(shipped->GetString("ab"), "[]");

    const fs::path file = folder / "doc.json";
    std::ofstream(file) << R"({"ab": "from a file"})";
    // A plain absolute path and the same path as a file address must lead to the same document.
    for (const std::string& address : {file.string(), "file://" + file.string()}) {
        auto config = Make(address);
        ASSERT_TRUE(Fetch(*config).IsSucceeded()) << address;
        config->Activate();
        EXPECT_EQ(config->GetString("ab"), "from a file");
    }

    using sdk::remoteconfig::ClassifySource;
    EXPECT_THAT(ClassifySource("ftp://example.com/doc").Problem, HasSubstr("scheme other than"));
    EXPECT_THAT(ClassifySource("file://relative/doc").Problem, HasSubstr("absolute path"));
    EXPECT_THAT(ClassifySource("../outside").Problem, ::testing::Not(::testing::IsEmpty()));
    // The scheme is recognised whatever its case.
    EXPECT_EQ(ClassifySource("HTTPS://example.com/doc").Kind, sdk::remoteconfig::SourceKind::Http);
    auto refused = Make("gopher://example.com/");
    // A refused address does not fail in the constructor; it comes out as the error of the fetch.
    EXPECT_THAT(Fetch(*refused).ErrorMessage(), HasSubstr("scheme other than"));
}

TEST_F(RemoteConfigTest, ADamagedStoreIsReportedAndStartsWithoutValues) {
    // Deep enough that printing or walking the parsed tree once per level would overflow the stack.
    const std::string deep = std::string(80000, '[') + std::string(80000, ']');
    struct Case {
        std::string Text;
        std::string Reported;
    };
    const std::vector<Case> cases = {
        {"{\"values\": {\"ab\": ", ": not JSON"},
        {"{\"values\": {\"ab\": " + deep + "}}", ": nests deeper than 64 levels"},
        {"{\"values\": " + deep + "}", ": nests deeper than 64 levels"},
        {"[1, 2]", ": has no \"values\" object"},
        {"{\"values\": \"ab\"}", ": has no \"values\" object"},
    };
    const std::string file = (folder / RemoteConfig::CacheFileName).string();
    for (const Case& c : cases) {
        // Replaces the text of the case before. The temporary stream closes at the end of the
        // statement, so the file is complete when Make reads it.
        std::ofstream(folder / RemoteConfig::CacheFileName, std::ios::trunc) << c.Text;
        world.GetLogger().ClearCaptured();
        // The deep cases are a little over 160000 bytes. The limit is raised to 262144 so that the
        // nesting is what gets them refused, not the size. No fetch is run: the store is read on
        // construction.
        auto config = Make(server.Url("/doc"), 0.5, 262144);
        EXPECT_TRUE(config->ActiveValues().empty()) << c.Reported;
        // Two reports are expected, one with the cause and one with the consequence, both naming
        // the file.
        EXPECT_THAT(Errors(), HasSubstr(file + c.Reported));
        EXPECT_THAT(Errors(), HasSubstr(file + ": the stored remote configuration is not used"));
    }
}

TEST_F(RemoteConfigTest, ADeeplyNestedDocumentOrAHugeNumberIsRefusedWhole) {
    // 65 arrays inside the object are past the limit of 64. Unlike a member of the wrong type,
    // this costs the whole document, including the good "ab".
    const auto parsed = sdk::remoteconfig::ParseDocument(
        R"({"ab": "[]", "x": )" + std::string(65, '[') + std::string(65, ']') + "}", "doc");
    EXPECT_FALSE(parsed.Values);
    ASSERT_EQ(parsed.Problems.size(), 1u);
    EXPECT_THAT(parsed.Problems[0], HasSubstr("doc: nests deeper than 64 levels"));
    // A number beyond every number type is no syntax error, but refused all the same.
    const auto huge = sdk::remoteconfig::ParseDocument(R"({"ab": "[]", "n": 1e99999})", "doc");
    EXPECT_FALSE(huge.Values);
    ASSERT_EQ(huge.Problems.size(), 1u);
    EXPECT_EQ(huge.Problems[0], "doc: holds a number out of range; document refused");
    // Brackets inside texts are not nesting.
    const auto texts =
        sdk::remoteconfig::ParseDocument(R"({"ab": ")" + std::string(100, '[') + R"("})", "doc");
    // A hundred brackets would be too deep if they were counted without regard to quotes.
    ASSERT_TRUE(texts.Values);
    EXPECT_EQ(texts.Values->at("ab"), std::string(100, '['));
}

TEST_F(RemoteConfigTest, ClosingDuringASlowFetchStopsAtOnceAndPostsNothing) {
    // The client would wait 30 seconds and the server about two, so a quick return can come only
    // from the fetch being broken off.
    auto config = Make(server.Url("/slow"), 30.0);
    engine::Task<void> task = config->FetchAsync(0.0);
    // Gives the fetch time to get under way, so the client is destroyed in the middle of it and
    // not before it starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = std::chrono::steady_clock::now();
    config.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    // Runs whatever had been posted. The task staying incomplete shows that no completion came
    // from the destroyed client.
    world.Step();
    EXPECT_FALSE(task.IsCompleted());
}

}  // namespace
