#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/DrawList.h"
#include "engine/render/TextMeasure.h"

struct SDL_Renderer;
struct SDL_Texture;
struct _TTF_Font;

namespace backends {

struct FontPaths {
    std::string Regular;
    std::string Bold;
};

// The DejaVu Sans files: from overridePath when given (its bold is the same file unless a
// "-Bold" sibling exists), else from the usual system folders. On failure, error says where it
// looked and how to point at a font.
bool FindFonts(const std::string& overridePath, FontPaths& out, std::string& error);
// Whether `path` is a font file SDL_ttf can open; else `problem` says why ("does not exist or is
// not a file", "is not a font SDL_ttf can read: ...").
bool IsUsableFontFile(const std::string& path, std::string& problem);

// Draws a DrawList with an SDL_Renderer (a window's or a software one): textures are uploaded by
// id and re-uploaded when their version changes, render textures become SDL target textures, and
// text is drawn with SDL_ttf from a cache of rendered lines. While it lives it is the engine's
// text measurer, so layout and drawing agree on every line break.
class SdlRenderer final : public engine::ITextMeasurer {
public:
    // Does not own the SDL renderer. Returns nullptr with error set when fonts cannot be opened.
    static std::unique_ptr<SdlRenderer> Create(SDL_Renderer* renderer, const std::string& fontPath,
                                               std::string& error);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Runs every pass in order; the screen pass ends on the renderer's default target.
    void Draw(const engine::DrawList& list);

    float LineWidth(std::string_view line, float pixelSize, bool bold) override;
    float LineHeight(float pixelSize, bool bold) override;

    // After the device was reset (phones may drop the GPU context in the background) every
    // texture is gone: forget them all so the next frame uploads them again.
    void ForgetDeviceTextures();

    std::size_t CachedTextCount() const { return _text.size(); }
    std::size_t CachedTextureCount() const { return _textures.size(); }

private:
    struct TextureEntry {
        SDL_Texture* Handle = nullptr;
        std::uint64_t Version = 0;
        std::weak_ptr<engine::Texture> Owner;
    };
    struct TargetEntry {
        SDL_Texture* Handle = nullptr;
        int Width = 0;
        int Height = 0;
        std::weak_ptr<engine::RenderTexture> Owner;
    };
    struct TextEntry {
        SDL_Texture* Handle = nullptr;
        int Width = 0;
        int Height = 0;
        std::uint64_t LastFrame = 0;
    };

    SdlRenderer(SDL_Renderer* renderer, FontPaths fonts);
    _TTF_Font* Font(float pixelSize, bool bold);
    void SyncTextures(const engine::DrawList& list);
    SDL_Texture* Lookup(engine::TextureId id);
    void DrawBatch(const engine::TriangleBatch& batch);
    void DrawImage(const engine::ImageItem& image);
    void DrawText(const engine::TextItem& text);
    const TextEntry* TextLine(const std::string& line, int size, bool bold);
    void SweepText();

    SDL_Renderer* _renderer;
    FontPaths _fontPaths;
    std::unordered_map<int, _TTF_Font*> _fonts;  // key: pixel size × 2 + bold
    std::unordered_map<engine::TextureId, TextureEntry> _textures;
    std::unordered_map<engine::TextureId, TargetEntry> _targets;
    std::unordered_map<std::string, TextEntry> _text;
    std::uint64_t _frame = 0;
};

}  // namespace backends
