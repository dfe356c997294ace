// Resident memory of the game over a long autoplay: the bot plays through the real scenes, headless,
// with the progress kept in a fresh data folder, and the RSS is read after given levels. Each run is a
// child process of its own, so no run inherits another's heap. Prints each run, then the minimum and
// median at every point and of the growth from the first point to the last. Run from a Release build:
//   rss_bench [--levels 100,1000,3000] [--runs 5] [--jobs 1] [--theme NAME]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "game/scenes/Autoplay.h"
#include "game/scenes/GameSession.h"

namespace {

using namespace zolvane;

// The second field of /proc/self/statm is the resident set in pages, so it is scaled by the page
// size: 51200 pages of 4096 bytes give 200.0. A failed open or parse returns -1, which no real
// reading can be.
double ResidentMegabytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) {
        return -1.0;
    }
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    if (read != 2) {
        return -1.0;
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One run in this process: the RSS after each of `points` levels, or a message on failure.
bool PlayAndMeasure(const std::vector<int>& points, const std::string& theme, std::vector<double>& rss,
                    std::string& problem) {
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folderTemplate[] = "/tmp/zolvane-rss-XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        problem = "cannot make a data folder in /tmp";
        return false;
    }
    const std::filesystem::path folder = folderTemplate;
    bool ok = true;
    {
        // The inner scope destroys the bot and the session before their data folder is removed
        // below.
        SessionOptions options;
        options.DataFolder = folder;
        options.Theme = theme;
        options.Seed = 1;
        // As `zolvane --headless --autoplay` runs: no frame is drawn.
        options.DrawEachFrame = false;
        GameSession session(options);
        if (!session.StepUntil([&] { return session.IsStarted(); }, 10.0f) ||
            !session.StartupError().empty()) {
            problem = "the game did not start: " + session.StartupError();
            ok = false;
        } else {
            std::size_t next = 0;
            int played = 0;
            Autoplay bot(session);
            const AutoplayResult result = bot.Play(points.back(), [&](const AutoplayLevelReport&) {
                ++played;
                // `next` is the first point not yet measured. It moves only on an exact match, so
                // the points must be strictly ascending.
                if (next < points.size() && played == points[next]) {
                    rss.push_back(ResidentMegabytes());
                    ++next;
                }
            });
            // The bot reports a level once it has led on from it; the last one it only wins.
            if (result.Ok && rss.size() + 1 == points.size()) {
                // With points 100, 1000 and 3000 the callback has stored two figures by now, and 2
                // + 1 == 3 lets the third be read here. Had the callback already stored the last
                // one, the sizes would differ and nothing would be added twice.
                rss.push_back(ResidentMegabytes());
            }
            if (!result.Ok || rss.size() != points.size()) {
                problem = "autoplay stopped: " + result.Problem;
                ok = false;
            }
        }
    }
    std::error_code ignored;
    // The error_code overload keeps a failed clean-up from throwing or changing the run's result.
    std::filesystem::remove_all(folder, ignored);
    return ok;
}

// Takes a copy because it sorts. An even count averages the middle pair: 200, 204, 206, 210 gives
// 205. The list must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The parent's handle on a run: the process to reap and the read end of its pipe. The -1 defaults
// mean the run could not be started, and such a child must not reach FinishRun.
struct Child {
    pid_t Pid = -1;
    int Fd = -1;
};

// Forks a child that plays one run and sends a single line of text through a pipe: the figures
// separated by spaces, or "error" and the reason. A run that fails in an orderly way still exits
// with 0, so its message reaches the parent.
Child StartRun(const std::vector<int>& points, const std::string& theme) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::vector<double> rss;
        std::string problem;
        std::ostringstream line;
        if (PlayAndMeasure(points, theme, rss, problem)) {
            for (const double value : rss) {
                line << value << ' ';
            }
        } else {
            line << "error " << problem;
        }
        const std::string text = line.str();
        const ssize_t written = write(fds[1], text.data(), text.size());
        close(fds[1]);
        // _exit skips the exit handlers and stream flushing inherited from the parent, so output
        // still buffered there is not printed a second time. A short write becomes status 1.
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    // The parent must drop its copy of the write end, or read in FinishRun would never see end of
    // file. It also keeps children forked later from inheriting it.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return {};
    }
    return {pid, fds[0]};
}

// The child's figures, or an error line.
std::string FinishRun(const Child& child) {
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    // The pipe is drained before waitpid, so a child blocked on a full pipe can finish and exit.
    while ((n = read(child.Fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(child.Fd);
    int status = 0;
    waitpid(child.Pid, &status, 0);
    // After a crash or a non-zero exit the text may be incomplete, so it is dropped in favour of
    // an error line.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "error the run ended abnormally (status " + std::to_string(status) + ")";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Resident memory of the game over a long headless autoplay", "rss_bench"};
    std::vector<int> points{100, 1000, 3000};
    int runs = 5;
    int jobs = 1;
    std::string theme;
    app.add_option("--levels", points, "Levels after which the RSS is read, ascending")
        ->delimiter(',')
        ->check(CLI::Range(1, 100000));
    app.add_option("--runs", runs, "Runs, each in a process of its own")->check(CLI::Range(1, 100));
    app.add_option("--jobs", jobs, "Runs at a time")->check(CLI::Range(1, 16));
    app.add_option("--theme", theme, "Play in this theme");
    CLI11_PARSE(app, argc, argv);
    // With 100,100,200 the second 100 would never match, since the next report is already level
    // 101, and 200 would not be reached either. front() and back() also need at least one point.
    if (points.empty() || !std::is_sorted(points.begin(), points.end()) ||
        std::adjacent_find(points.begin(), points.end()) != points.end()) {
        std::cerr << "rss_bench: --levels must be ascending and distinct\n";
        return 2;
    }
    std::vector<std::vector<double>> figures;
    int failures = 0;
    std::cout << std::fixed << std::setprecision(1);
    // Each batch is read to its end before the next starts: 5 runs with 2 jobs go as 2, 2 and 1.
    for (int started = 0; started < runs;) {
        std::vector<Child> batch;
        for (int j = 0; j < jobs && started < runs; ++j, ++started) {
            batch.push_back(StartRun(points, theme));
        }
        for (const Child& child : batch) {
            const std::string text = child.Pid > 0 ? FinishRun(child) : "error cannot start a run";
            // Every finished run has raised one of the two counts, so after one success and one
            // failure this is run 3.
            const int run = static_cast<int>(figures.size()) + failures + 1;
            if (text.rfind("error", 0) == 0) {
                std::cout << "run " << run << ": " << text << '\n';
                ++failures;
                continue;
            }
            std::istringstream in(text);
            std::vector<double> rss;
            for (double value = 0.0; in >> value;) {
                rss.push_back(value);
            }
            std::cout << "run " << run << ':';
            for (std::size_t i = 0; i < rss.size(); ++i) {
                std::cout << " level " << points[i] << ' ' << rss[i] << " MB"
                          << (i + 1 < rss.size() ? "," : "");
            }
            std::cout << "; growth " << rss.back() - rss.front() << " MB" << std::endl;
            figures.push_back(std::move(rss));
        }
    }
    // The minimum and the median below need at least one successful run.
    if (figures.empty()) {
        return 1;
    }
    auto summary = [&](const std::string& label, auto pick) {
        std::vector<double> values;
        for (const std::vector<double>& rss : figures) {
            values.push_back(pick(rss));
        }
        std::cout << label << ": min " << *std::min_element(values.begin(), values.end()) << " MB, median "
                  << Median(values) << " MB (" << values.size() << " runs)\n";
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        summary("RSS after level " + std::to_string(points[i]),
                [i](const std::vector<double>& rss) { return rss[i]; });
    }
    // Growth is taken within each run and then summarised. Runs of 100 to 110, 120 to 121 and 90
    // to 130 have a median growth of 10, while the medians of their ends differ by 21.
    summary("growth from level " + std::to_string(points.front()) + " to " + std::to_string(points.back()),
            [](const std::vector<double>& rss) { return rss.back() - rss.front(); });
    // One failed run makes the exit status 1, even though the summary of the others was printed.
    return failures == 0 ? 0 : 1;
}
