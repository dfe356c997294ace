/*
 * Parses the input as a plan and checks each step: a refused one must say where and why, a kept
 * one must validate. It then writes a smaller plan from the first few steps, generates levels from
 * that, and expects the formatted level file to read back without errors and with the same number
 * of levels.
 */
#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzTargets.h"
#include "game/core/LevelFile.h"
#include "tools/levels/LevelTool.h"

using namespace zolvane;

namespace {

constexpr std::string_view Target = "level plan";

void Require(bool condition, std::string_view what) {
    fuzz::Require(condition, Target, what);
}

bool StartsWithLineTag(const std::string& text) {
    // "plan.txt:<line>: "
    if (!text.starts_with("plan.txt:")) {
        return false;
    }
    // Nine is the length of "plan.txt:". For "plan.txt:12: x" the loop stops at 11, where ": " has
    // to follow; "plan.txt:: x" fails for want of a digit.
    std::size_t i = 9;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    // When the text ends with the digits, i equals its size, which compare accepts, so the answer
    // is false and nothing is thrown.
    return i > digits && text.compare(i, 2, ": ") == 0;
}

}  // namespace

int FuzzLevelPlan(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<PlanStep> steps = LevelTool::ParsePlan(text, "plan.txt");
    for (const PlanStep& step : steps) {
        Require(StartsWithLineTag(step.Where), "every step names the plan and its line");
        if (!step.Error.empty()) {
            Require(step.Error.starts_with(step.Where) && step.Error.size() > step.Where.size(),
                    "a refused line says where and why");
            continue;
        }
        if (step.Curve) {
            continue;
        }
        if (step.Fixed) {
            Require(!LevelFile::ValidateLevel(step.Fixed->ToJson()).has_value(),
                    "a fixed level is well formed");
            continue;
        }
        Require(!LevelTool::ValidateRequest(step.Request).has_value(), "a request that is kept is valid");
    }

    // Generation on a small budget, so that every input is judged in a moment: the first few
    // steps only, every request becomes at most one level from a few deals, and no search goes far.
    constexpr std::size_t GeneratedSteps = 4;
    std::string small;
    // The limit counts steps looked at, not steps used: a refused or curve step among the first
    // four takes up a place.
    for (std::size_t i = 0; i < steps.size() && i < GeneratedSteps; ++i) {
        const PlanStep& step = steps[i];
        if (!step.Error.empty() || step.Curve) {
            continue;
        }
        if (step.Fixed) {
            // A fixed level's search has no state limit of its own, so only small ones are solved.
            if (step.Fixed->Towers.size() * step.Fixed->Towers.front().size() <= 12) {
                small += "level " + step.Fixed->ToJson()["data"].dump() + "\n";
            }
            continue;
        }
        const GenerateRequest& r = step.Request;
        // Six towers of height 4 make 24 slots and are kept, seven make 28 and are left out.
        // Count, tries and states are replaced by small fixed numbers; the other settings are the
        // step's own.
        if (r.Towers * r.Height <= 24) {
            small += "towers=" + std::to_string(r.Towers) + " height=" + std::to_string(r.Height) +
                     " kinds=" + std::to_string(r.Kinds) + " empty=" + std::to_string(r.EmptyTowers) +
                     " seed=" + std::to_string(r.Seed) + " count=1 min=" + std::to_string(r.MinMoves) +
                     " max=" + std::to_string(r.MaxMoves) + " tries=3 states=3000\n";
        }
    }
    const GenerateReport report = LevelTool::GeneratePlan(small, "plan.txt", 12, 1);
    // Errors are allowed here, as a request may find no level in three tries. They only have to
    // carry the line tag.
    for (const std::string& error : report.Errors) {
        Require(StartsWithLineTag(error), "every generation problem names the plan and its line");
    }
    // A file without levels is a fatal result for the reader, so the read-back below needs at
    // least one.
    if (report.Levels.empty()) {
        return 0;
    }
    const std::string file = LevelTool::FormatLevelFile(report.Levels, 1);
    const LevelFileResult read = LevelFile::Parse(file, "Levels.json");
    Require(!read.HasErrors() && read.Levels.size() == report.Levels.size(), "generated levels read back");
    return 0;
}
