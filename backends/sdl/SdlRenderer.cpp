/*
 * Finds font files and draws DrawLists through an SDL_Renderer. Each Draw first brings the SDL
 * textures in line with the list, then runs its passes, handing items to DrawBatch, DrawImage or
 * DrawText, which get their textures from Lookup or TextLine. The caches hold raw SDL handles, so
 * whoever removes an entry must destroy its texture first. Create starts SDL_ttf and the
 * destructor stops it, after the fonts are closed. The frame counter stamps cached text lines so
 * that SweepText can drop those long unused.
 */
#include "backends/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace backends {

namespace {

// Searched in this order; the first folder holding the regular face wins, even if it has no bold
// one.
constexpr const char* SystemFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu/",
    "/usr/share/fonts/TTF/",
    "/usr/share/fonts/dejavu/",
    "/usr/local/share/fonts/",
};

// Lines that have not been drawn for this many frames are dropped from the cache.
constexpr std::uint64_t TextKeepFrames = 240;

// The error_code overload makes an unreadable path count as not a file instead of throwing.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

SDL_Rect ToSdl(const engine::ClipRect& c) {
    return {c.X, c.Y, c.Width, c.Height};
}

// One buffer shared by every batch, so its capacity is reused and not allocated per draw. Its
// contents last only until the next batch overwrites them.
std::vector<SDL_Vertex>& ScratchVertices() {
    static std::vector<SDL_Vertex> vertices;
    return vertices;
}

}  // namespace

// Tries the file by opening it at size 16. Each successful TTF_Init here is paired with the
// TTF_Quit at the end, whether or not the font opened.
bool IsUsableFontFile(const std::string& path, std::string& problem) {
    if (!IsFile(path)) {
        problem = "does not exist or is not a file";
        return false;
    }
    // SDL_ttf counts its starts, so this probe leaves a running renderer's fonts alone.
    if (TTF_Init() != 0) {
        problem = std::string("cannot be tried: SDL_ttf failed to start: ") + TTF_GetError();
        return false;
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), 16);
    if (font == nullptr) {
        problem = std::string("is not a font SDL_ttf can read: ") + TTF_GetError();
    } else {
        TTF_CloseFont(font);
    }
    TTF_Quit();
    return font != nullptr;
}

// An override that fails ends the search with an error; the system folders are not tried as a
// fallback, so a bad setting is noticed.
bool FindFonts(const std::string& overridePath, FontPaths& out, std::string& error) {
    if (!overridePath.empty()) {
        std::string problem;
        if (!IsUsableFontFile(overridePath, problem)) {
            error = "font file \"" + overridePath + "\" (FontPath setting) " + problem;
            return false;
        }
        out.Regular = overridePath;
        std::string bold = overridePath;
        // "fonts/My.ttf" leads to "fonts/My-Bold.ttf". Without ".ttf" in the path the name stays
        // unchanged, so bold and regular share one file.
        const std::size_t dot = bold.rfind(".ttf");
        if (dot != std::string::npos) {
            bold.insert(dot, "-Bold");
        }
        out.Bold = IsFile(bold) ? bold : overridePath;
        return true;
    }
    std::string looked;
    for (const char* folder : SystemFontFolders) {
        const std::string regular = std::string(folder) + "DejaVuSans.ttf";
        looked += (looked.empty() ? "" : ", ") + regular;
        if (IsFile(regular)) {
            const std::string bold = std::string(folder) + "DejaVuSans-Bold.ttf";
            out.Regular = regular;
            out.Bold = IsFile(bold) ? bold : regular;
            return true;
        }
    }
    error =
        "no font found: looked for " + looked + "; install fonts-dejavu-core or set FontPath to a .ttf file";
    return false;
}

// On success the SDL_ttf start is handed over to the new object, whose destructor undoes it; a
// failure after TTF_Init must call TTF_Quit itself.
std::unique_ptr<SdlRenderer> SdlRenderer::Create(SDL_Renderer* renderer, const std::string& fontPath,
                                                 std::string& error) {
    FontPaths fonts;
    if (!FindFonts(fontPath, fonts, error)) {
        return nullptr;
    }
    if (TTF_Init() != 0) {
        error = std::string("SDL_ttf failed to start: ") + TTF_GetError();
        return nullptr;
    }
    // Opening once up front turns a broken font file into an error now rather than blank text later.
    TTF_Font* probe = TTF_OpenFont(fonts.Regular.c_str(), 16);
    if (!probe) {
        error = "font file \"" + fonts.Regular + "\" could not be opened: " + TTF_GetError();
        TTF_Quit();
        return nullptr;
    }
    TTF_CloseFont(probe);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, std::move(fonts)));
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, FontPaths fonts)
    : _renderer(renderer), _fontPaths(std::move(fonts)) {
    engine::SetTextMeasurer(this);
}

SdlRenderer::~SdlRenderer() {
    // Another renderer may have registered itself since; unregistering only when this one is
    // current leaves that one in place.
    if (&engine::CurrentTextMeasurer() == this) {
        engine::SetTextMeasurer(nullptr);
    }
    ForgetDeviceTextures();
    for (auto& [key, font] : _fonts) {
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

// Opened fonts stay, since they do not live on the device. With the entries gone, SyncTextures and
// TextLine find no handle and build each texture again on next use.
void SdlRenderer::ForgetDeviceTextures() {
    // SDL keeps the texture objects, only their contents are lost: free them and start over.
    for (auto& [id, e] : _textures) {
        SDL_DestroyTexture(e.Handle);
    }
    for (auto& [id, e] : _targets) {
        SDL_DestroyTexture(e.Handle);
    }
    for (auto& [key, e] : _text) {
        SDL_DestroyTexture(e.Handle);
    }
    _textures.clear();
    _targets.clear();
    _text.clear();
}

// Sizes are rounded and kept within 1 to 512, so 12.4 shares the font of 12. Size 16 has key 32
// for regular and 33 for bold. A font that fails to open is cached as null too, so the file is not
// tried again on each call.
TTF_Font* SdlRenderer::Font(float pixelSize, bool bold) {
    const int size = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, 512);
    const int key = size * 2 + (bold ? 1 : 0);
    if (const auto it = _fonts.find(key); it != _fonts.end()) {
        return it->second;
    }
    TTF_Font* font = TTF_OpenFont((bold ? _fontPaths.Bold : _fontPaths.Regular).c_str(), size);
    if (font) {
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    }
    _fonts.emplace(key, font);
    return font;
}

// Fonts exist only in whole sizes, so the width is measured at the rounded size and scaled: at
// 12.4 a line measuring 60 in the size 12 font reports 62. Returns 0 for an empty line, a missing
// font or text SDL_ttf cannot measure.
float SdlRenderer::LineWidth(std::string_view line, float pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    if (!font || line.empty()) {
        return 0.0f;
    }
    int w = 0;
    int h = 0;
    const std::string text(line);
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) {
        return 0.0f;
    }
    const float size = static_cast<float>(std::max(1L, std::lround(pixelSize)));
    return static_cast<float>(w) * pixelSize / size;
}

float SdlRenderer::LineHeight(float pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    if (!font) {
        // Without a font, layout still gets a plausible height: 20 pixels give 23.4.
        return pixelSize * 1.17f;
    }
    const float size = static_cast<float>(std::max(1L, std::lround(pixelSize)));
    return static_cast<float>(TTF_FontLineSkip(font)) * pixelSize / size;
}

// Runs before any pass is drawn, because a pass may use textures and targets that have to exist by
// then. Entries are made on first sight of an id and keep only a weak reference to the engine's
// object, so the cache never prolongs its life.
void SdlRenderer::SyncTextures(const engine::DrawList& list) {
    for (const auto& [id, texture] : list.Textures()) {
        TextureEntry& e = _textures[id];
        // Asks SDL for the real size of the existing texture, since the entry does not store it.
        const bool sizeChanged = e.Handle && [&] {
            int w = 0;
            int h = 0;
            SDL_QueryTexture(e.Handle, nullptr, nullptr, &w, &h);
            return w != texture->Width() || h != texture->Height();
        }();
        // The handle is tested as well as the version: an entry that is new, or whose creation
        // failed earlier, has none and must go on to the upload.
        if (e.Handle && e.Version == texture->Version()) {
            continue;
        }
        // An SDL texture cannot be resized, so a new size needs a new texture; with the size
        // unchanged the old one is just refilled.
        if (sizeChanged) {
            SDL_DestroyTexture(e.Handle);
            e.Handle = nullptr;
        }
        // A texture with no area gets no handle, and items using it are then skipped.
        if (!e.Handle && texture->Width() > 0 && texture->Height() > 0) {
            e.Handle = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                         texture->Width(), texture->Height());
            if (e.Handle) {
                SDL_SetTextureBlendMode(e.Handle, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(e.Handle, texture->Filter() == engine::TextureFilter::Linear
                                                      ? SDL_ScaleModeLinear
                                                      : SDL_ScaleModeNearest);
            }
        }
        if (e.Handle) {
            // The pitch is in bytes, four for each RGBA pixel: 100 pixels wide means 400. The
            // pixel rows must therefore be packed without padding.
            SDL_UpdateTexture(e.Handle, nullptr, texture->Pixels().Pixels.data(), texture->Width() * 4);
        }
        e.Version = texture->Version();
        e.Owner = texture;
    }
    for (const engine::RenderPass& pass : list.Passes()) {
        const auto& target = pass.Target();
        if (!target) {
            continue;
        }
        TargetEntry& e = _targets[target->Id()];
        if (e.Handle && (e.Width != target->Width() || e.Height != target->Height())) {
            SDL_DestroyTexture(e.Handle);
            e.Handle = nullptr;
        }
        if (!e.Handle) {
            // Drawn into by passes and not filled from pixels, so there is no version to compare;
            // only a change of size replaces it.
            e.Handle = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                                         target->Width(), target->Height());
            e.Width = target->Width();
            e.Height = target->Height();
            if (e.Handle) {
                SDL_SetTextureBlendMode(e.Handle, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(e.Handle, SDL_ScaleModeLinear);
            }
        }
        e.Owner = target;
    }
    // Whatever the game no longer holds is freed, so a finished level leaves no textures behind.
    std::erase_if(_textures, [](auto& kv) {
        // An expired owner means the engine's object is gone. The entry holds a plain pointer, so
        // the SDL texture is destroyed before the entry is erased.
        if (kv.second.Owner.expired()) {
            SDL_DestroyTexture(kv.second.Handle);
            return true;
        }
        return false;
    });
    std::erase_if(_targets, [](auto& kv) {
        if (kv.second.Owner.expired()) {
            SDL_DestroyTexture(kv.second.Handle);
            return true;
        }
        return false;
    });
}

// Textures and render targets are both found by id, so an item can show what an earlier pass drew.
// Null means no texture, an unknown id or one whose SDL texture could not be made.
SDL_Texture* SdlRenderer::Lookup(engine::TextureId id) {
    if (id == engine::NoTexture) {
        return nullptr;
    }
    if (const auto it = _textures.find(id); it != _textures.end()) {
        return it->second.Handle;
    }
    if (const auto it = _targets.find(id); it != _targets.end()) {
        return it->second.Handle;
    }
    return nullptr;
}

void SdlRenderer::Draw(const engine::DrawList& list) {
    // Counted before anything is drawn, so text lines used in this call carry the current number.
    ++_frame;
    SyncTextures(list);
    for (const engine::RenderPass& pass : list.Passes()) {
        SDL_Texture* target = pass.Target() ? Lookup(pass.Target()->Id()) : nullptr;
        // To SDL a null target is the screen. A pass whose target is missing is skipped, or its
        // contents would land there.
        if (pass.Target() && !target) {
            continue;
        }
        SDL_SetRenderTarget(_renderer, target);
        SDL_RenderSetClipRect(_renderer, nullptr);
        if (pass.ClearColor()) {
            const engine::Rgba8 c = pass.ClearColor()->ToRgba8();
            SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(_renderer, c.R, c.G, c.B, c.A);
            SDL_RenderClear(_renderer);
        }
        // Untextured geometry blends with the renderer's draw mode.
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
        // Mirrors the clip SDL has now, which was just cleared, so SDL is called only when an
        // item's clip differs from the one before. Both must start out as no clip.
        std::optional<engine::ClipRect> clip;
        for (const engine::DrawItem& item : pass.Items()) {
            if (item.Clip != clip) {
                clip = item.Clip;
                if (clip) {
                    const SDL_Rect r = ToSdl(*clip);
                    SDL_RenderSetClipRect(_renderer, &r);
                } else {
                    SDL_RenderSetClipRect(_renderer, nullptr);
                }
            }
            if (const auto* batch = std::get_if<engine::TriangleBatch>(&item.Content)) {
                DrawBatch(*batch);
            } else if (const auto* image = std::get_if<engine::ImageItem>(&item.Content)) {
                DrawImage(*image);
            } else if (const auto* text = std::get_if<engine::TextItem>(&item.Content)) {
                DrawText(*text);
            }
        }
        SDL_RenderSetClipRect(_renderer, nullptr);
    }
    SDL_SetRenderTarget(_renderer, nullptr);
    // Sweeping every 60th frame is enough: with the limit of 240, an unused line goes 241 to 300
    // frames after its last use.
    if (_frame % 60 == 0) {
        SweepText();
    }
}

void SdlRenderer::DrawBatch(const engine::TriangleBatch& batch) {
    if (batch.Vertices.empty() || batch.Indices.empty()) {
        return;
    }
    SDL_Texture* texture = Lookup(batch.Texture);
    // SDL would draw the triangles in plain vertex colours if given null, so a batch whose texture
    // is missing is left out. A batch that asks for no texture goes on.
    if (batch.Texture != engine::NoTexture && !texture) {
        return;
    }
    if (texture) {
        // Modulation and blend mode stay on a texture between draws, and DrawImage may have left a
        // tint or blending turned off. Here the tint comes from the vertices alone.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    std::vector<SDL_Vertex>& v = ScratchVertices();
    v.resize(batch.Vertices.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const engine::Vertex& s = batch.Vertices[i];
        v[i] = {{s.Position.x, s.Position.y}, {s.Tint.R, s.Tint.G, s.Tint.B, s.Tint.A}, {s.Uv.x, s.Uv.y}};
    }
    SDL_RenderGeometry(_renderer, texture, v.data(), static_cast<int>(v.size()), batch.Indices.data(),
                       static_cast<int>(batch.Indices.size()));
}

// Unlike a batch, an image needs a texture: with none, or with an empty destination, nothing is
// drawn.
void SdlRenderer::DrawImage(const engine::ImageItem& image) {
    SDL_Texture* texture = Lookup(image.Texture);
    if (!texture || image.Dest.Empty()) {
        return;
    }
    const engine::Rgba8 c = image.Tint.ToRgba8();
    SDL_SetTextureColorMod(texture, c.R, c.G, c.B);
    SDL_SetTextureAlphaMod(texture, c.A);
    SDL_SetTextureBlendMode(texture, image.Blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    const SDL_FRect dest{image.Dest.X, image.Dest.Y, image.Dest.Width, image.Dest.Height};
    // An empty source rectangle stands for the whole texture. Otherwise its values are cut to
    // whole texels, 10.9 becoming 10.
    if (image.Source.Empty()) {
        SDL_RenderCopyF(_renderer, texture, nullptr, &dest);
    } else {
        const SDL_Rect src{static_cast<int>(image.Source.X), static_cast<int>(image.Source.Y),
                           static_cast<int>(image.Source.Width), static_cast<int>(image.Source.Height)};
        SDL_RenderCopyF(_renderer, texture, &src, &dest);
    }
}

// Returns null if the line cannot be rendered; failures are not cached, so the next call tries
// again. The pointer survives later insertions, as unordered_map does not move its elements, but
// not removal by SweepText or ForgetDeviceTextures.
const SdlRenderer::TextEntry* SdlRenderer::TextLine(const std::string& line, int size, bool bold) {
    std::string key = line;
    // The separator keeps text and size apart: without it "Lv1" at size 16 and "Lv" at size 116
    // would both give "Lv116r".
    key += '\x1f';
    key += std::to_string(size);
    key += bold ? 'b' : 'r';
    if (auto it = _text.find(key); it != _text.end()) {
        // Refreshing the stamp on each use is what keeps a visible line from being swept.
        it->second.LastFrame = _frame;
        return &it->second;
    }
    TTF_Font* font = Font(static_cast<float>(size), bold);
    if (!font) {
        return nullptr;
    }
    // Rendered white; the item's colour is applied as a modulation, so a fading label reuses it.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) {
        return nullptr;
    }
    TextEntry e;
    e.Handle = SDL_CreateTextureFromSurface(_renderer, surface);
    // The size has to be read before the surface is freed below.
    e.Width = surface->w;
    e.Height = surface->h;
    e.LastFrame = _frame;
    SDL_FreeSurface(surface);
    if (!e.Handle) {
        return nullptr;
    }
    SDL_SetTextureBlendMode(e.Handle, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.Handle, SDL_ScaleModeLinear);
    return &_text.emplace(std::move(key), e).first->second;
}

void SdlRenderer::DrawText(const engine::TextItem& text) {
    if (text.Text.empty() || text.Tint.A <= 0.0f) {
        return;
    }
    // Rounds and limits the size as Font does. The remainder becomes a stretch of the finished
    // texture: 12.4 uses size 12 and a scale of about 1.033.
    const int size = std::clamp(static_cast<int>(std::lround(text.PixelSize)), 1, 512);
    const float scale = text.PixelSize / static_cast<float>(size);
    // Passing this renderer as the measurer makes the line breaks depend on the same fonts that
    // draw the lines.
    const std::vector<std::string> lines =
        engine::BreakLines(text.Text, text.WrapWidth, text.PixelSize, text.Bold, *this);
    const float lineHeight = LineHeight(text.PixelSize, text.Bold);
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    float y = text.Position.y;
    // y is the top of the whole block. With y at 100 and three lines of 20, Center starts at 70
    // and End at 40.
    if (text.VerticalAlign == engine::TextAlign::Center) {
        y -= blockHeight * 0.5f;
    } else if (text.VerticalAlign == engine::TextAlign::End) {
        y -= blockHeight;
    }
    const engine::Rgba8 c = text.Tint.ToRgba8();
    for (const std::string& line : lines) {
        // An empty line draws nothing but still moves y down, so blank lines keep their space.
        if (!line.empty()) {
            if (const TextEntry* e = TextLine(line, size, text.Bold)) {
                const float w = static_cast<float>(e->Width) * scale;
                const float h = static_cast<float>(e->Height) * scale;
                float x = text.Position.x;
                // Each line is aligned by its own width: with x at 100 and a width of 40, Center
                // starts at 80 and End at 60.
                if (text.HorizontalAlign == engine::TextAlign::Center) {
                    x -= w * 0.5f;
                } else if (text.HorizontalAlign == engine::TextAlign::End) {
                    x -= w;
                }
                // Whole pixels keep unscaled glyphs crisp.
                const SDL_FRect dest{scale == 1.0f ? std::round(x) : x, scale == 1.0f ? std::round(y) : y, w,
                                     h};
                // The cached texture may be shared by labels of different colours, so the tint is
                // set before each copy.
                SDL_SetTextureColorMod(e->Handle, c.R, c.G, c.B);
                SDL_SetTextureAlphaMod(e->Handle, c.A);
                SDL_RenderCopyF(_renderer, e->Handle, nullptr, &dest);
            }
        }
        y += lineHeight;
    }
}

// No stamp is later than the current frame, so the unsigned subtraction cannot wrap. Draw calls
// this after its passes, when no entry pointer is in use.
void SdlRenderer::SweepText() {
    std::erase_if(_text, [&](auto& kv) {
        if (_frame - kv.second.LastFrame > TextKeepFrames) {
            SDL_DestroyTexture(kv.second.Handle);
            return true;
        }
        return false;
    });
}

}  // namespace backends
