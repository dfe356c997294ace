// Bad input for the level file, settings and number readers, each case's verdict and messages
// printed one per line. Built for the desktop and for the browser (run in node); WebReadersTest
// compares the two outputs, so the browser's C++ library gaps (engine/Compat.h) cannot change
// what is refused or how it is reported.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/log/Logger.h"
#include "engine/settings/BuildSettings.h"
#include "engine/settings/ParseWhole.h"
#include "game/ads/VideoAdRules.h"
#include "game/core/LevelFile.h"

using namespace zolvane;

namespace {

// Parses one level text under fixed limits and prints the level count, the fatal flag and then
// each error and warning. The name is printed with an explicit length because a string_view need
// not end in a NUL.
void Levels(std::string_view name, std::string_view text) {
    const LevelFileResult result =
        LevelFile::Parse(text, "Levels.json", {.MaxHeight = 6, .KindCount = 12, .RequireMove = true});
    std::printf("levels %.*s: %zu levels, fatal %d\n", static_cast<int>(name.size()), name.data(),
                result.Levels.size(), result.Fatal ? 1 : 0);
    for (const LevelFileError& error : result.Errors) {
        std::printf("  error %s\n", error.Format().c_str());
    }
    for (const LevelFileError& warning : result.Warnings) {
        std::printf("  warning %s\n", warning.Format().c_str());
    }
}

// Prints the parsed value or "refused" for one text read as T. The formatted string is a temporary
// that lives until printf returns, so its c_str() stays valid for the call.
template <class T>
void Number(const char* type, std::string_view text) {
    T value{};
    const bool ok = engine::ParseWhole(text, value);
    std::printf("number %s \"%.*s\": %s\n", type, static_cast<int>(text.size()), text.data(),
                ok ? zolvane::FormatNumber(value).c_str() : "refused");
}

}  // namespace

int main() {
    engine::Log().SetEcho(false);
    Levels("good", R"([{"no": 1, "data": [[1,1,2],[2,2,0],[1,0,0]]}])");
    Levels("hoop above a gap", R"([{"no": 1, "data": [[1,0,1],[2,2,0],[1,2,0]]}])");
    Levels("duplicate key", R"([{"no": 1, "no": 2, "data": [[1,1,2],[2,2,0],[1,0,0]]}])");
    // The first object lacks "no" and the second lacks "data", so both gaps are met in one text.
    Levels("no number", R"([{"data": [[1,1,2],[2,2,0],[1,0,0]]}, {"no": 2}])");
    Levels("not an array", R"({"no": 1})");
    Levels("empty", "[]");
    Levels("not json", "[{");
    // The length is given because a view built from the pointer alone would stop at the NUL and
    // hold just "[".
    Levels("nul byte", std::string_view("[\0]", 3));
    // Both inner arrays have seven entries, one more than the MaxHeight of 6 set in Levels.
    Levels("too tall", R"([{"no": 1, "data": [[1,1,1,1,1,1,1],[0,0,0,0,0,0,0]]}])");
    Levels("won already", R"([{"no": 1, "data": [[1,1],[2,2]]}])");
    // Here the number repeats across two objects, while "duplicate key" above repeats it inside
    // one.
    Levels("same number twice", R"([{"no": 1, "data": [[1,1,2],[2,2,0],[1,0,0]]},
                                    {"no": 1, "data": [[1,1,2],[2,2,0],[1,0,0]]}])");

    for (const std::string_view text : {"{\"ProductName\": 3}", "{\"A\": \"1\", \"A\": \"2\"}", "[1]", "{"}) {
        // A new object for each text keeps one case's values and error out of the next.
        engine::BuildSettings settings;
        const bool ok = settings.LoadText(text, "settings.json");
        std::printf("settings %.*s: %s %s\n", static_cast<int>(text.size()), text.data(),
                    ok ? "ok" : "refused", settings.LastError().c_str());
    }
    for (const std::string_view text : {"key=value", "=value", "novalue", "key="}) {
        std::string problem;
        const auto parsed = engine::BuildSettings::ParseAssignment(text, &problem);
        std::printf("--set %.*s: %s\n", static_cast<int>(text.size()), text.data(),
                    parsed ? (parsed->first + " = " + parsed->second).c_str() : problem.c_str());
    }

    // Each text is read at both widths because the ranges differ: 1e40 is beyond the largest
    // float, about 3.4e38, and 1e-50 is below the smallest one above zero, yet a double holds
    // both.
    for (const std::string_view text : {"1.5", "-0.25", "+1", " 1", "1 ", "1e40", "1e-50", "nan", "inf",
                                        "0x10", "1.5x", "", ".5", "5.", "3.4028235e38", "0.1"}) {
        Number<float>("float", text);
        Number<double>("double", text);
    }
    // The first two texts are the largest 32-bit int and the number one past it.
    for (const std::string_view text : {"2147483647", "2147483648", "-12", "12.0", "+3"}) {
        int value = 0;
        const bool ok = engine::ParseWhole(text, value);
        std::printf("number int \"%.*s\": %s\n", static_cast<int>(text.size()), text.data(),
                    ok ? std::to_string(value).c_str() : "refused");
    }
    // Refusals do not change the exit code; the printed lines are the result to compare.
    return 0;
}
