#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// The fuzz targets: each runs one reader on one input and aborts when a promise of its result is
// broken. Each is shared by its libFuzzer binary and its corpus replay test.
int FuzzLevelFile(const std::uint8_t* data, size_t size);
// The settings file, then `--set` arguments (the input's NUL-separated pieces after the first).
int FuzzSettings(const std::uint8_t* data, size_t size);
// The first-level tutorial record, and the template it registers.
int FuzzTutorialRecord(const std::uint8_t* data, size_t size);
// A theme record, and the tower, hoop and preview templates it registers.
int FuzzThemeRecord(const std::uint8_t* data, size_t size);
// A preference store file made from the input, opened, read, written and opened again.
int FuzzPrefsStore(const std::uint8_t* data, size_t size);
// The level tool's plan file.
int FuzzLevelPlan(const std::uint8_t* data, size_t size);
// The URL check, and the mail links built from the input's NUL-separated pieces.
int FuzzUrls(const std::uint8_t* data, size_t size);
// The A/B document, one start of the game per NUL-separated piece, on one store.
int FuzzAbDocument(const std::uint8_t* data, size_t size);
// The remote-configuration document as fetched, and as the stored copy a start reads.
int FuzzRemoteConfig(const std::uint8_t* data, size_t size);
// A skin record, and the skin pages of a folder of records (the input's NUL-separated pieces).
int FuzzSkinRecord(const std::uint8_t* data, size_t size);
// An analytics outbox made from the input, read as the events tool does, then written to.
int FuzzOutbox(const std::uint8_t* data, size_t size);

namespace fuzz {

// Aborts, naming the target and the broken promise, when `condition` is false.
void Require(bool condition, std::string_view target, std::string_view what);

// The input's pieces between NUL bytes.
std::vector<std::string_view> SplitAtNul(std::string_view text);

// A folder of this process's own for the files a target makes, on a RAM disk when there is one
// (they are made and opened thousands of times a second), created on first use and removed at exit.
const std::filesystem::path& ScratchFolder(std::string_view target);
// Empties the target's scratch folder.
void ClearScratchFolder(std::string_view target);

}  // namespace fuzz
