/*
 * Turns an engine draw list into device calls, one frame per Draw. Sync first brings textures and
 * render targets up to date; then each pass draws its world items, its 2D items go on top, and
 * overlays come last. World sprites and 2D quads share one pending batch, so it has to be flushed
 * before the clip, depth mode, target or a directly drawn mesh changes. Meshes upload when first
 * drawn, and opaque ones that stay unchanged from frame to frame are joined by material into fewer
 * draws. Caches are keyed by id or hash and stamped with a version or frame number, which decides
 * when an entry is rebuilt or freed. The object also serves as the engine's text measurer, so
 * wrapping and drawing use the same fonts.
 */
#include "backends/gl/GpuRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/log/Logger.h"

namespace backends {

namespace {

// Lines that have not been drawn for this many frames are dropped from the cache.
constexpr std::uint64_t TextKeepFrames = 240;
// How often that is checked: a second at 60 fps keeps the sweep off most frames.
constexpr std::uint64_t TextSweepFrames = 60;
// Largest font size opened, in pixels: each size is a font of its own in the cache, and a text
// larger than any screen needs nothing bigger.
constexpr int MaxFontPixels = 512;
// The largest specular exponent a material may ask for: the highlight is a pinpoint by then, and
// the clamp keeps an odd record value out of the shader's pow.
constexpr float MaxShininess = 512.0f;
// Indices are 16-bit, the one size every GL ES 2 device takes.
constexpr std::size_t MaxBatchVertices = 65532;

// A joined mesh keeps 16-bit indices, which every device takes.
constexpr std::size_t MaxMergedVertices = 65535;

// FNV-1a over the bytes of each value, for keys of items and materials.
class Hasher {
public:
    // Values are hashed by their raw bytes, so a type with padding would bring in bytes that are
    // not part of its value; pass such a type field by field, as AddMaterial does with the colour.
    // Equal floats of different bits, such as 0.0f and -0.0f, hash differently.
    template <typename T>
    Hasher& Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (const unsigned char b : bytes) {
            // Xor before multiply is what makes this the 1a variant; the product wraps modulo 2^64
            // by design.
            _hash = (_hash ^ b) * 1099511628211ULL;
        }
        return *this;
    }
    std::uint64_t Value() const { return _hash; }

private:
    std::uint64_t _hash = 14695981039346656037ULL;
};

// The transform is left out, so items that differ only in Model can share a group. The raw figures
// go in, not the clamped ones: shininess 600 and 900 are both drawn at 512 yet land in separate
// groups, which costs a draw but does not change the picture.
Hasher& AddMaterial(Hasher& h, const engine::MeshItem& m) {
    return h.Add(m.BaseColor.R)
        .Add(m.BaseColor.G)
        .Add(m.BaseColor.B)
        .Add(m.BaseColor.A)
        .Add(m.Shading)
        .Add(m.Specular)
        .Add(m.Shininess);
}

// Covers all that decides how a mesh item looks: geometry, its version, transform and material. A
// change to one of them gives a new key, so a moving item looks new each frame and stays out of
// the joined meshes. Geometry must not be null.
std::uint64_t ItemKey(const engine::MeshItem& m) {
    Hasher h;
    h.Add(m.Geometry->Id()).Add(m.Geometry->Version()).Add(m.Model);
    return AddMaterial(h, m).Value();
}

// A mesh item's material with its lighting figures held to what the shader takes; the model
// transform is the caller's.
MeshMaterial MaterialOf(const engine::MeshItem& m) {
    MeshMaterial material;
    material.BaseColor = m.BaseColor;
    material.Lit = m.Shading == engine::ShadingMode::Lit;
    // The finite test comes first because max and clamp let a NaN through: their comparisons with
    // it are false. An infinite shininess becomes 1, not MaxShininess.
    material.Specular = std::isfinite(m.Specular) ? std::max(m.Specular, 0.0f) : 0.0f;
    material.Shininess = std::isfinite(m.Shininess) ? std::clamp(m.Shininess, 1.0f, MaxShininess) : 1.0f;
    return material;
}

bool FiniteVertex(const glm::vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

// Returns null with the reason in error when no font is found, SDL_ttf does not start or the
// regular font does not open. The bold file is not tried here; Font opens it on first use. Once
// TTF_Init has succeeded it needs a matching TTF_Quit: the probe's failure path calls it here, and
// after construction the destructor does.
std::unique_ptr<GpuRenderer> GpuRenderer::Create(IGpuDevice& device, const std::string& fontPath,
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
    return std::unique_ptr<GpuRenderer>(new GpuRenderer(device, std::move(fonts)));
}

// The device is held by reference and must outlive the renderer, whose destructor still frees
// objects through it.
GpuRenderer::GpuRenderer(IGpuDevice& device, FontPaths fonts)
    : _device(device), _fontPaths(std::move(fonts)) {
    engine::SetTextMeasurer(this);
}

// Frees each device object the caches own, so the device's context must still be alive, or
// ForgetDeviceTextures must have been called first.
GpuRenderer::~GpuRenderer() {
    // Unregisters only itself: if another measurer has been set since, that one stays in place.
    if (&engine::CurrentTextMeasurer() == this) {
        engine::SetTextMeasurer(nullptr);
    }
    for (auto& [id, e] : _textures) {
        _device.DeleteTexture(e.Handle);
    }
    for (auto& [id, e] : _meshes) {
        _device.DeleteMesh(e.Handle);
    }
    for (auto& [id, e] : _targets) {
        _device.DeleteTarget(e.Handle);
    }
    for (auto& [key, e] : _merged) {
        // One material group can own several meshes, since DrawMerged splits at the vertex limit.
        for (const GpuHandle handle : e.Handles) {
            _device.DeleteMesh(handle);
        }
    }
    for (auto& [key, e] : _text) {
        _device.DeleteTexture(e.Handle);
    }
    _device.DeleteTexture(_white);
    // Fonts belong to SDL_ttf, so they are closed before the library shuts down.
    for (auto& [key, font] : _fonts) {
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

// For use after the context is lost. The next Draw starts from empty caches and uploads again what
// it needs. Fonts live in ordinary memory and stay open, and _seenItems is kept, so meshes that
// were still can be joined again in the very next frame.
void GpuRenderer::ForgetDeviceTextures() {
    // The objects died with the context: nothing to free, only to forget.
    _textures.clear();
    _meshes.clear();
    _targets.clear();
    _merged.clear();
    _text.clear();
    _white = 0;
}

// Reads LastError at the moment of the call, so call it straight after the device method that
// failed, before another call can replace the text.
void GpuRenderer::Fail(const std::string& what) {
    engine::Log().Error(what + ": " + _device.LastError());
}

// Opens a font at a whole pixel size and keeps it until the renderer goes. A size of 15.6 rounds
// to 16, and a size that is not finite counts as 16.
_TTF_Font* GpuRenderer::Font(float pixelSize, bool bold) {
    const int size = std::clamp(static_cast<int>(std::lround(std::isfinite(pixelSize) ? pixelSize : 16.0f)),
                                1, MaxFontPixels);
    // The lowest bit holds the weight, so no two pairs collide: 16 regular is 32, 16 bold is 33
    // and 17 regular is 34.
    const int key = size * 2 + (bold ? 1 : 0);
    if (const auto it = _fonts.find(key); it != _fonts.end()) {
        return it->second;
    }
    TTF_Font* font = TTF_OpenFont((bold ? _fontPaths.Bold : _fontPaths.Regular).c_str(), size);
    if (font) {
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    }
    // A null font is stored too, so a file that fails to open is tried once per size and weight,
    // not on each measurement. Callers must check for null.
    _fonts.emplace(key, font);
    return font;
}

// The font exists only at whole sizes, so the width is measured there and scaled to the size asked
// for: at 12.4 the 12 pixel font is measured, and a width of 60 becomes 60 * 12.4 / 12 = 62.
// DrawText scales its textures by the same ratio, so measured and drawn widths agree.
float GpuRenderer::LineWidth(std::string_view line, float pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    if (!font || line.empty()) {
        return 0.0f;
    }
    int w = 0;
    int h = 0;
    // A string_view need not end in a zero byte, which TTF_SizeUTF8 relies on, hence the copy.
    const std::string text(line);
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) {
        return 0.0f;
    }
    const float size = static_cast<float>(std::max(1L, std::lround(pixelSize)));
    return static_cast<float>(w) * pixelSize / size;
}

// Scaled from the whole-size font as in LineWidth. Without a font it still returns a height from
// the fallback spacing, so text layout keeps its shape.
float GpuRenderer::LineHeight(float pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    if (!font) {
        return pixelSize * engine::FallbackLineSpacing;
    }
    const float size = static_cast<float>(std::max(1L, std::lround(pixelSize)));
    return static_cast<float>(TTF_FontLineSkip(font)) * pixelSize / size;
}

// Has to run before the passes: Lookup and Draw find only the textures and targets entered here.
// Meshes are merely freed here; MeshHandle uploads them when they are drawn.
void GpuRenderer::Sync(const engine::DrawList& list) {
    const int maxSize = _device.MaxTextureSize();
    for (const auto& [id, texture] : list.Textures()) {
        TextureEntry& e = _textures[id];
        // The entry watches its owner without keeping it alive; the sweeps below free the device
        // object once the owner has expired.
        e.Owner = texture;
        if (e.Version == texture->Version()) {
            continue;  // uploaded, or failed, at this version
        }
        // Recorded before the upload is tried, so a texture that fails is logged once per version
        // instead of every frame.
        e.Version = texture->Version();
        const engine::Image& image = texture->Pixels();
        if (image.Empty() || image.Width > maxSize || image.Height > maxSize) {
            engine::Log().Error("texture " + std::to_string(id) + " of " + std::to_string(image.Width) + "x" +
                                std::to_string(image.Height) + " pixels cannot go on the GPU (at most " +
                                std::to_string(maxSize) + " a side); it is not drawn");
            _device.DeleteTexture(e.Handle);
            e.Handle = 0;
            continue;
        }
        // Pixels are replaced in place when the size is unchanged. If the device refuses the
        // update, control falls through and the texture is made anew.
        if (e.Handle && e.Width == image.Width && e.Height == image.Height &&
            _device.UpdateTexture(e.Handle, image)) {
            continue;
        }
        _device.DeleteTexture(e.Handle);
        e.Handle = _device.CreateTexture(image, texture->Filter() == engine::TextureFilter::Linear);
        e.Width = image.Width;
        e.Height = image.Height;
        if (!e.Handle) {
            Fail("texture " + std::to_string(id) + " could not be made");
        }
    }
    for (const engine::RenderPass& pass : list.Passes()) {
        const auto& target = pass.Target();
        if (!target) {
            continue;
        }
        TargetEntry& e = _targets[target->Id()];
        e.Owner = target;
        // The size is held to what the device takes: with a limit of 4096, a request for 0 by 5000
        // becomes 1 by 4096. Draw and Draw2D use this stored size rather than the requested one.
        const int w = std::clamp(target->Width(), 1, maxSize);
        const int h = std::clamp(target->Height(), 1, maxSize);
        if (e.Handle && (e.Width != w || e.Height != h)) {
            _device.DeleteTarget(e.Handle);
            e.Handle = 0;
        }
        // The old size is still stored after the deletion above, so a resize reaches this branch.
        // After a failed creation the new size is stored with handle 0, and no retry or second log
        // line follows until the requested size changes.
        if (!e.Handle && (e.Width != w || e.Height != h)) {
            e.Handle = _device.CreateTarget(w, h);
            e.Width = w;
            e.Height = h;
            if (!e.Handle) {
                Fail("render texture " + std::to_string(target->Id()) + " could not be made");
            }
        }
    }
    // Whatever the game no longer holds is freed, so a finished level leaves nothing behind.
    std::erase_if(_textures, [&](auto& kv) {
        if (kv.second.Owner.expired()) {
            _device.DeleteTexture(kv.second.Handle);
            return true;
        }
        return false;
    });
    std::erase_if(_targets, [&](auto& kv) {
        if (kv.second.Owner.expired()) {
            _device.DeleteTarget(kv.second.Handle);
            return true;
        }
        return false;
    });
    std::erase_if(_meshes, [&](auto& kv) {
        if (kv.second.Owner.expired()) {
            _device.DeleteMesh(kv.second.Handle);
            return true;
        }
        return false;
    });
    // Stands in for "no texture", so plain coloured triangles go through the same textured draw
    // and show their tint unaltered. Made on the first frame, and again after
    // ForgetDeviceTextures.
    if (!_white) {
        _white = _device.CreateTexture(engine::Image(1, 1, {255, 255, 255, 255}), false);
    }
}

// Returns 0 for what cannot be drawn: an unknown id, or a texture or target whose creation failed.
// Callers skip the item then. Textures are searched before targets, and Draw2D keeps the same
// order when it looks up sizes.
GpuHandle GpuRenderer::Lookup(engine::TextureId id) const {
    if (id == engine::NoTexture) {
        return _white;
    }
    if (const auto it = _textures.find(id); it != _textures.end()) {
        return it->second.Handle;
    }
    if (const auto it = _targets.find(id); it != _targets.end()) {
        return it->second.Handle ? _device.TargetTexture(it->second.Handle) : 0;
    }
    return 0;
}

// Uploads on first use and whenever the version differs, so a mesh edited without a version change
// keeps drawing its old shape. The version is stored even if creation fails; later calls then
// return 0 without trying or logging again.
GpuHandle GpuRenderer::MeshHandle(const std::shared_ptr<const engine::Mesh>& mesh) {
    MeshEntry& e = _meshes[mesh->Id()];
    if (e.Version == mesh->Version()) {
        return e.Handle;
    }
    _device.DeleteMesh(e.Handle);
    e.Owner = mesh;
    e.Version = mesh->Version();
    e.Handle = _device.CreateMesh(*mesh);
    if (!e.Handle) {
        Fail("mesh " + std::to_string(mesh->Id()) + " of " + std::to_string(mesh->Positions.size()) +
             " vertices could not be made; it is not drawn");
    }
    return e.Handle;
}

// Draws one frame. The counter goes up first because the caches stamp their entries with it, and
// the sweeps run last, once everything drawn has been stamped.
void GpuRenderer::Draw(const engine::DrawList& list) {
    ++_frame;
    Sync(list);
    _passIndex = 0;
    for (const engine::RenderPass& pass : list.Passes()) {
        // Counted even for a pass that is skipped below, so the later passes keep their numbers
        // and, with them, the keys of their joined meshes.
        ++_passIndex;
        GpuHandle target = _device.ScreenTarget();
        int width = list.ScreenWidth();
        int height = list.ScreenHeight();
        if (pass.Target()) {
            const auto it = _targets.find(pass.Target()->Id());
            // Without its target the pass is dropped; otherwise its contents would land on the
            // screen.
            if (it == _targets.end() || !it->second.Handle) {
                continue;
            }
            target = it->second.Handle;
            width = it->second.Width;
            height = it->second.Height;
        }
        _device.BeginPass(target, width, height, pass.ClearColor());
        _device.SetClip(std::nullopt);
        if (pass.View() && !pass.WorldItems().empty()) {
            DrawWorld(pass);
        }
        // Starts equal to the clip just set on the device, so leading items without a clip cause
        // no flush.
        std::optional<engine::ClipRect> clip;
        for (const engine::DrawItem& item : pass.Items()) {
            if (item.Clip != clip) {
                // Quads already queued belong to the old clip and must be drawn before it changes.
                Flush2D();
                clip = item.Clip;
                _device.SetClip(clip);
            }
            Draw2D(item);
        }
        // Nothing may stay queued past the end of a pass, or it would be drawn into the next
        // target.
        Flush2D();
        _device.SetClip(std::nullopt);
    }
    DrawOverlays(list);
    _device.EndFrame();
    SweepMerged();
    if (_frame % TextSweepFrames == 0) {
        SweepText();
    }
}

// Draws overlays above everything else, each with its own clip and draw call. It borrows the
// shared batch vectors, which Draw has flushed by now.
void GpuRenderer::DrawOverlays(const engine::DrawList& list) {
    if (list.Overlays().empty()) {
        return;
    }
    // If the last pass drew to the screen, its pass simply continues. Otherwise the screen is
    // bound again, with no clear colour so that the picture already there survives.
    if (list.Passes().empty() || list.Passes().back().Target()) {
        _device.BeginPass(_device.ScreenTarget(), list.ScreenWidth(), list.ScreenHeight(), std::nullopt);
    }
    for (const engine::OverlayTriangles& overlay : list.Overlays()) {
        const GpuHandle texture = Lookup(overlay.Texture);
        if (!texture || overlay.Clip.Width <= 0 || overlay.Clip.Height <= 0 ||
            overlay.Vertices.size() > MaxBatchVertices) {
            continue;
        }
        _batchVertices.clear();
        _batchIndices.clear();
        for (const engine::Vertex& v : overlay.Vertices) {
            _batchVertices.push_back({{v.Position.x, v.Position.y, 0.0f}, v.Uv, v.Tint});
        }
        const std::size_t n = overlay.Vertices.size();
        // An incomplete triangle at the end is ignored: 7 indices give two triangles.
        for (std::size_t i = 0; i + 2 < overlay.Indices.size(); i += 3) {
            const std::uint16_t* t = &overlay.Indices[i];
            // A triangle that points past the vertex list is dropped whole, so the device is never
            // handed an index outside the batch.
            if (t[0] < n && t[1] < n && t[2] < n) {
                _batchIndices.insert(_batchIndices.end(), t, t + 3);
            }
        }
        if (!_batchIndices.empty()) {
            _device.SetClip(overlay.Clip);
            _device.DrawSprites(_batchVertices.data(), _batchVertices.size(), _batchIndices.data(),
                                _batchIndices.size(), texture, {.In = SpriteMode::Space::Screen});
        }
    }
    _batchVertices.clear();
    _batchIndices.clear();
    _batchTexture = 0;
    _device.SetClip(std::nullopt);
}

// False when the target has not been through Sync in a pass, could not be made, or cannot be read.
bool GpuRenderer::ReadBack(const engine::RenderTexture& target, engine::Image& out) {
    const auto it = _targets.find(target.Id());
    return it != _targets.end() && it->second.Handle && _device.ReadTarget(it->second.Handle, out);
}

// Draws the items layer by layer, each layer in three steps by SortOrder: below 0 without depth, 0
// with depth, above 0 without depth again. The pass must have a view.
void GpuRenderer::DrawWorld(const engine::RenderPass& pass) {
    _device.SetWorldView(*pass.View());
    _order.clear();
    for (const engine::WorldItem& item : pass.WorldItems()) {
        // Pointers into the pass's own list, so the list must not change while _order is in use.
        _order.push_back(&item);
    }
    // Stable, so items of equal keys keep the order they were added in and never swap.
    std::stable_sort(
        _order.begin(), _order.end(),
        [](const engine::WorldItem* a, const engine::WorldItem* b) { return a->SortKey() < b->SortKey(); });
    bool firstLayer = true;
    std::size_t i = 0;
    // Relies on SortKey placing items of one SortLayer next to each other, and those with a
    // negative SortOrder first within the layer; the loop below for items under the meshes stops
    // at the first that is not negative.
    while (i < _order.size()) {
        const int layer = _order[i]->SortLayer;
        std::size_t end = i;
        while (end < _order.size() && _order[end]->SortLayer == layer) {
            ++end;
        }
        // A layer lies over the ones below whatever their depth.
        if (!firstLayer) {
            _device.ClearDepth();
        }
        firstLayer = false;
        // Under the meshes, back to front.
        for (std::size_t k = i; k < end && _order[k]->SortOrder < 0; ++k) {
            DrawWorldItem(*_order[k], DepthMode::Off);
        }
        // Flushed with the depth mode the sprites were queued for, before the next step switches
        // to another.
        FlushSprites(DepthMode::Off);
        // The opaque meshes in the depth buffer, then what shows through, back to front.
        DrawOpaqueMeshes(i, end);
        // Runs after the opaque items have filled the depth buffer, so translucent items are
        // hidden behind them.
        for (std::size_t k = i; k < end; ++k) {
            if (_order[k]->SortOrder == 0 && _order[k]->Translucent) {
                DrawWorldItem(*_order[k], DepthMode::Test);
            }
        }
        FlushSprites(DepthMode::Test);
        // Over the meshes, in order.
        for (std::size_t k = i; k < end; ++k) {
            if (_order[k]->SortOrder > 0) {
                DrawWorldItem(*_order[k], DepthMode::Off);
            }
        }
        // Must come before the next layer clears depth and draws, so this layer's sprites stay
        // underneath.
        FlushSprites(DepthMode::Off);
        i = end;
    }
}

// Draws the opaque items of order 0 within _order[begin, end). Sprites and meshes that are new or
// changed are drawn one at a time; meshes whose ItemKey was also seen last frame are gathered by
// material and handed to DrawMerged. The depth buffer settles what lies in front, so the groups
// can wait until after the others.
void GpuRenderer::DrawOpaqueMeshes(std::size_t begin, std::size_t end) {
    // Groups by material in the order first met, so the draws keep a fixed order frame to frame.
    struct Group {
        std::uint64_t Key = 0;
        std::vector<const engine::MeshItem*> Items;
        Hasher Signature;
    };
    std::vector<Group> groups;
    for (std::size_t k = begin; k < end; ++k) {
        const engine::WorldItem& item = *_order[k];
        if (item.SortOrder != 0 || item.Translucent) {
            continue;
        }
        const auto* mesh = std::get_if<engine::MeshItem>(&item.Content);
        bool still = false;
        std::uint64_t itemKey = 0;
        // Meshes too big to join, or that the device did not take, go the single way;
        // DrawWorldItem skips the latter.
        if (mesh && mesh->Geometry->Positions.size() <= MaxMergedVertices && MeshHandle(mesh->Geometry)) {
            itemKey = ItemKey(*mesh);
            auto [seen, added] = _seenItems.try_emplace(itemKey, _frame);
            // True when the key was met last frame or earlier in this one. In frame 10 a stamp of
            // 9 gives 10 >= 10 and counts as still, while a key just added does not. Waiting a
            // frame keeps moving meshes from being joined afresh each time.
            still = !added && seen->second + 1 >= _frame;
            seen->second = _frame;
        }
        if (!still) {
            DrawWorldItem(item, DepthMode::TestWrite);
            continue;
        }
        Hasher h;
        // Pass and layer are part of the key, so the same material in two layers keeps two joined
        // meshes and is not drawn across the depth clear between them.
        h.Add(_passIndex).Add(item.SortLayer);
        const std::uint64_t key = AddMaterial(h, *mesh).Value();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.Key == key; });
        if (group == groups.end()) {
            groups.emplace_back();
            groups.back().Key = key;
            group = groups.end() - 1;
        }
        group->Items.push_back(mesh);
        // Item keys are hashed in order, so adding, removing, changing or reordering an item
        // changes the signature and makes DrawMerged rebuild.
        group->Signature.Add(itemKey);
    }
    // Opaque sprites still queued are drawn here, before DrawMerged goes to the device directly.
    FlushSprites(DepthMode::TestWrite);
    for (const Group& group : groups) {
        DrawMerged(group.Key, group.Items, group.Signature.Value());
    }
}

// Draws a group of still meshes that share a material. The joined meshes are kept under
// materialKey and rebuilt only when the signature differs. The list must not be empty.
void GpuRenderer::DrawMerged(std::uint64_t materialKey, const std::vector<const engine::MeshItem*>& items,
                             std::uint64_t signature) {
    const engine::MeshItem& first = *items.front();
    MeshMaterial material = MaterialOf(first);
    // Nothing to join, so the mesh's own upload is used. The cache entry is not stamped, and one
    // left from a larger group is freed by SweepMerged this frame.
    if (items.size() == 1) {
        material.Model = first.Model;
        _device.DrawMesh(MeshHandle(first.Geometry), material, DepthMode::TestWrite);
        return;
    }
    MergedEntry& e = _merged[materialKey];
    e.LastFrame = _frame;
    if (e.Signature != signature) {
        for (const GpuHandle handle : e.Handles) {
            _device.DeleteMesh(handle);
        }
        e.Handles.clear();
        // Stored before the uploads, so a join the device refuses is not attempted again every
        // frame.
        e.Signature = signature;
        // The model transform done here once, rather than by the GPU every frame: the same
        // arithmetic, so the picture stays as it was.
        engine::Mesh joined;
        // Sends what has been joined so far and starts over with an empty mesh, so a large group
        // becomes several meshes.
        const auto upload = [&] {
            if (joined.Indices.empty()) {
                return;
            }
            if (const GpuHandle handle = _device.CreateMesh(joined)) {
                e.Handles.push_back(handle);
            } else {
                Fail("a joined mesh of " + std::to_string(joined.Positions.size()) +
                     " vertices could not be made");
            }
            joined = engine::Mesh();
        };
        for (const engine::MeshItem* item : items) {
            const engine::Mesh& mesh = *item->Geometry;
            // Splits between source meshes, never inside one: after 40000 vertices a mesh of 30000
            // would pass 65535, so the first part is uploaded and the second starts at base 0.
            // Each source mesh fits by itself, as DrawOpaqueMeshes has checked.
            if (joined.Positions.size() + mesh.Positions.size() > MaxMergedVertices) {
                upload();
            }
            const auto base = static_cast<std::uint32_t>(joined.Positions.size());
            // The inverse transpose keeps normals perpendicular under uneven scale: with x scaled
            // by 2, the normal direction (1, 1, 0) becomes (0.5, 1, 0) before it is normalised.
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item->Model)));
            for (std::size_t v = 0; v < mesh.Positions.size(); ++v) {
                joined.Positions.push_back(glm::vec3(item->Model * glm::vec4(mesh.Positions[v], 1.0f)));
                // Normals is read at each position's index, so it must be at least as long as
                // Positions.
                const glm::vec3 n = normalMatrix * mesh.Normals[v];
                const float length = glm::length(n);
                // A zero or non-finite length, as a flattened transform can give, leaves the
                // normal undivided.
                joined.Normals.push_back(length > 0.0f && std::isfinite(length) ? n / length : n);
            }
            for (const std::uint32_t index : mesh.Indices) {
                // Indices move up by the vertices already joined: after a mesh of 24 vertices,
                // index 3 becomes 27.
                joined.Indices.push_back(base + index);
            }
        }
        upload();
    }
    for (const GpuHandle handle : e.Handles) {
        // The vertices are already in world space, so material keeps its identity Model here.
        _device.DrawMesh(handle, material, DepthMode::TestWrite);
    }
    if (e.Handles.empty()) {
        // The device would not take the joined mesh (its failure was logged once): one by one.
        for (const engine::MeshItem* item : items) {
            material.Model = item->Model;
            _device.DrawMesh(MeshHandle(item->Geometry), material, DepthMode::TestWrite);
        }
    }
}

// Must follow all drawing of the frame, since it frees each joined mesh not stamped in this one.
void GpuRenderer::SweepMerged() {
    std::erase_if(_merged, [&](auto& kv) {
        if (kv.second.LastFrame != _frame) {
            for (const GpuHandle handle : kv.second.Handles) {
                _device.DeleteMesh(handle);
            }
            return true;
        }
        return false;
    });
    // Leaves only keys met this frame, so an item that misses one frame counts as new when it
    // returns.
    std::erase_if(_seenItems, [&](const auto& kv) { return kv.second != _frame; });
}

// A mesh is drawn at once, a sprite is only queued. Callers keep to one depth mode until they call
// FlushSprites, because the mode is applied to the batch when it is flushed, not when the sprite
// is added.
void GpuRenderer::DrawWorldItem(const engine::WorldItem& item, DepthMode depth) {
    if (const auto* mesh = std::get_if<engine::MeshItem>(&item.Content)) {
        // Sprites queued earlier must reach the device before this mesh, or the sorted order would
        // be lost.
        FlushSprites(depth);
        const GpuHandle handle = MeshHandle(mesh->Geometry);
        if (!handle) {
            return;
        }
        MeshMaterial material = MaterialOf(*mesh);
        material.Model = mesh->Model;
        _device.DrawMesh(handle, material, depth);
        return;
    }
    const auto& sprite = std::get<engine::WorldSpriteItem>(item.Content);
    const GpuHandle texture = Lookup(sprite.Texture);
    if (!texture) {
        return;
    }
    for (const glm::vec3& corner : sprite.Corners) {
        // One corner that is not finite drops the whole sprite.
        if (!FiniteVertex(corner)) {
            return;
        }
    }
    // A batch has one texture and at most 65532 vertices, which is 16383 quads; the last quad's
    // highest index is then 65531 and fits in 16 bits.
    if (texture != _batchTexture || _batchVertices.size() + 4 > MaxBatchVertices) {
        FlushSprites(depth);
        // Set after the flush, which resets it to 0.
        _batchTexture = texture;
    }
    const auto base = static_cast<std::uint16_t>(_batchVertices.size());
    for (int k = 0; k < 4; ++k) {
        _batchVertices.push_back({sprite.Corners[k], sprite.Uv[k], sprite.Tint});
    }
    for (const int k : {0, 1, 2, 0, 2, 3}) {
        _batchIndices.push_back(static_cast<std::uint16_t>(base + k));
    }
}

void GpuRenderer::FlushSprites(DepthMode depth) {
    FlushBatch({.In = SpriteMode::Space::World, .Depth = depth});
}

// Uses the blend mode the queued quads were added with, so callers flush before they change
// _batchBlend.
void GpuRenderer::Flush2D() {
    FlushBatch({.In = SpriteMode::Space::Screen, .Blend = _batchBlend});
}

// An empty batch makes no device call. The texture is reset to 0, which no drawable item carries,
// so the next item always opens a batch with its own texture and blend mode.
void GpuRenderer::FlushBatch(const SpriteMode& mode) {
    if (!_batchIndices.empty()) {
        _device.DrawSprites(_batchVertices.data(), _batchVertices.size(), _batchIndices.data(),
                            _batchIndices.size(), _batchTexture, mode);
    }
    _batchVertices.clear();
    _batchIndices.clear();
    _batchTexture = 0;
}

void GpuRenderer::AddQuad2D(GpuHandle texture, const engine::RectF& dest, const engine::RectF& uv,
                            engine::Rgba8 tint, bool blend) {
    // A fully transparent blended quad changes nothing on screen. Without blending it still
    // overwrites what is below, so it is kept.
    if (blend && tint.A == 0) {
        return;
    }
    if (texture != _batchTexture || blend != _batchBlend || _batchVertices.size() + 4 > MaxBatchVertices) {
        Flush2D();
        _batchTexture = texture;
        _batchBlend = blend;
    }
    const float x0 = dest.X;
    const float y0 = dest.Y;
    const float x1 = dest.X + dest.Width;
    const float y1 = dest.Y + dest.Height;
    const float u0 = uv.X;
    const float v0 = uv.Y;
    const float u1 = uv.X + uv.Width;
    const float v1 = uv.Y + uv.Height;
    const auto base = static_cast<std::uint16_t>(_batchVertices.size());
    // Corners run clockwise on screen from the top left, to match the index pattern below, in
    // which the two triangles share the diagonal from 0 to 2.
    _batchVertices.push_back({{x0, y0, 0.0f}, {u0, v0}, tint});
    _batchVertices.push_back({{x1, y0, 0.0f}, {u1, v0}, tint});
    _batchVertices.push_back({{x1, y1, 0.0f}, {u1, v1}, tint});
    _batchVertices.push_back({{x0, y1, 0.0f}, {u0, v1}, tint});
    for (const int k : {0, 1, 2, 0, 2, 3}) {
        _batchIndices.push_back(static_cast<std::uint16_t>(base + k));
    }
}

// Queues one 2D item in list order; the batch is flushed only when texture, blend mode or room
// demands it. Clipping is handled by Draw.
void GpuRenderer::Draw2D(const engine::DrawItem& item) {
    if (const auto* batch = std::get_if<engine::TriangleBatch>(&item.Content)) {
        const GpuHandle texture = Lookup(batch->Texture);
        // Invisible panels (touch blockers, faded-out groups) cost a software GPU a full fill.
        const bool invisible = std::all_of(batch->Vertices.begin(), batch->Vertices.end(),
                                           [](const engine::Vertex& v) { return v.Tint.A == 0; });
        // An empty vertex list ends here too, since all_of is true for it.
        if (!texture || invisible) {
            return;
        }
        if (batch->Vertices.size() <= MaxBatchVertices) {
            if (texture != _batchTexture || !_batchBlend ||
                _batchVertices.size() + batch->Vertices.size() > MaxBatchVertices) {
                Flush2D();
                _batchTexture = texture;
                _batchBlend = true;
            }
            // The batch's indices count from its own first vertex, so they are shifted by what is
            // already queued; the size check above keeps the sum within 16 bits.
            const auto base = static_cast<std::uint16_t>(_batchVertices.size());
            for (const engine::Vertex& v : batch->Vertices) {
                _batchVertices.push_back({{v.Position.x, v.Position.y, 0.0f}, v.Uv, v.Tint});
            }
            for (std::size_t i = 0; i + 2 < batch->Indices.size(); i += 3) {
                const int* t = &batch->Indices[i];
                const auto n = static_cast<int>(batch->Vertices.size());
                // These indices are signed, so negative ones are refused along with those past the
                // end.
                if (t[0] >= 0 && t[0] < n && t[1] >= 0 && t[1] < n && t[2] >= 0 && t[2] < n) {
                    for (int k = 0; k < 3; ++k) {
                        _batchIndices.push_back(static_cast<std::uint16_t>(base + t[k]));
                    }
                }
            }
            return;
        }
        // Too long for 16-bit indices: every triangle brings its own corners.
        for (std::size_t i = 0; i + 2 < batch->Indices.size(); i += 3) {
            // Checked per triangle, so a flush never separates its three corners. An empty batch
            // holds exactly 21844 triangles.
            if (texture != _batchTexture || !_batchBlend || _batchVertices.size() + 3 > MaxBatchVertices) {
                Flush2D();
                _batchTexture = texture;
                _batchBlend = true;
            }
            for (int k = 0; k < 3; ++k) {
                const int index = batch->Indices[i + static_cast<std::size_t>(k)];
                // An index outside the list takes a default-built vertex, which keeps the read in
                // bounds and still gives the triangle three corners.
                const engine::Vertex v =
                    index >= 0 && static_cast<std::size_t>(index) < batch->Vertices.size()
                        ? batch->Vertices[static_cast<std::size_t>(index)]
                        : engine::Vertex{};
                // Taken before the vertex is added, when the size equals the new vertex's index.
                _batchIndices.push_back(static_cast<std::uint16_t>(_batchVertices.size()));
                _batchVertices.push_back({{v.Position.x, v.Position.y, 0.0f}, v.Uv, v.Tint});
            }
        }
    } else if (const auto* image = std::get_if<engine::ImageItem>(&item.Content)) {
        const GpuHandle texture = Lookup(image->Texture);
        // Lookup answers NoTexture with the white texel, so an image without a texture has to be
        // refused explicitly or it would appear as a solid block.
        if (!texture || image->Dest.Empty() || image->Texture == engine::NoTexture) {
            return;
        }
        // An empty Source means the whole texture. Otherwise pixels become fractions: a source at
        // (32, 0) of 16 by 16 in a 64 by 64 texture gives (0.5, 0, 0.25, 0.25).
        engine::RectF uv{0.0f, 0.0f, 1.0f, 1.0f};
        if (!image->Source.Empty()) {
            int w = 0;
            int h = 0;
            if (const auto it = _textures.find(image->Texture); it != _textures.end()) {
                w = it->second.Width;
                h = it->second.Height;
            } else if (const auto t = _targets.find(image->Texture); t != _targets.end()) {
                w = t->second.Width;
                h = t->second.Height;
            }
            if (w > 0 && h > 0) {
                const auto fw = static_cast<float>(w);
                const auto fh = static_cast<float>(h);
                uv = {image->Source.X / fw, image->Source.Y / fh, image->Source.Width / fw,
                      image->Source.Height / fh};
            }
        }
        AddQuad2D(texture, image->Dest, uv, image->Tint.ToRgba8(), image->Blend);
    } else if (const auto* text = std::get_if<engine::TextItem>(&item.Content)) {
        DrawText(*text);
    }
}

// Returns the cached texture of one line, rendering it on first use, or null when it cannot be
// drawn. Being asked for refreshes LastFrame, which keeps the line from SweepText.
const GpuRenderer::TextEntry* GpuRenderer::TextLine(const std::string& line, int size, bool bold) {
    std::string key = line;
    // A control character sets the text apart from the size, so a line ending in digits does not
    // run into it.
    key += '\x1f';
    key += std::to_string(size);
    key += bold ? 'b' : 'r';
    if (auto it = _text.find(key); it != _text.end()) {
        it->second.LastFrame = _frame;
        return it->second.Handle ? &it->second : nullptr;
    }
    // Entered before rendering is tried, so a line that fails is remembered and not rendered again
    // on each frame it is asked for.
    TextEntry& e = _text[key];
    e.LastFrame = _frame;
    TTF_Font* font = Font(static_cast<float>(size), bold);
    if (!font) {
        return nullptr;
    }
    // Rendered white; the item's colour tints it, so a fading label reuses the same texture.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) {
        return nullptr;
    }
    // RGBA32 means the bytes R, G, B, A in memory whatever the machine's byte order, which is the
    // layout CreateTexture takes.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) {
        return nullptr;
    }
    const int maxSize = _device.MaxTextureSize();
    if (rgba->w > 0 && rgba->h > 0 && rgba->w <= maxSize && rgba->h <= maxSize) {
        engine::Image image(rgba->w, rgba->h);
        SDL_LockSurface(rgba);
        const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
        const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
        // Copied row by row because a surface's pitch may exceed its width times 4, while the
        // image is tightly packed.
        for (int y = 0; y < rgba->h; ++y) {
            std::memcpy(image.Pixels.data() + static_cast<std::size_t>(y) * row,
                        src + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch), row);
        }
        SDL_UnlockSurface(rgba);
        e.Handle = _device.CreateTexture(image, true);
        e.Width = rgba->w;
        e.Height = rgba->h;
    }
    SDL_FreeSurface(rgba);
    return e.Handle ? &e : nullptr;
}

// Breaks the text into lines, places the block by its alignment and queues one tinted quad per
// line.
void GpuRenderer::DrawText(const engine::TextItem& text) {
    if (text.Text.empty() || text.Tint.A <= 0.0f || !std::isfinite(text.PixelSize)) {
        return;
    }
    // Rounded and clamped as in Font, so scale is the ratio of the wanted size to the one
    // rendered: 12.4 gives size 12 and a scale of about 1.033, and 600 gives 512 and about 1.17.
    const int size = std::clamp(static_cast<int>(std::lround(text.PixelSize)), 1, MaxFontPixels);
    const float scale = text.PixelSize / static_cast<float>(size);
    // This object does the measuring, so lines break by the widths of the fonts they are drawn
    // with.
    const std::vector<std::string> lines =
        engine::BreakLines(text.Text, text.WrapWidth, text.PixelSize, text.Bold, *this);
    const float lineHeight = LineHeight(text.PixelSize, text.Bold);
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    float y = text.Position.y;
    if (text.VerticalAlign == engine::TextAlign::Center) {
        // Position is the middle of the block here: three lines of 20 centred on 100 start at 70.
        y -= blockHeight * 0.5f;
    } else if (text.VerticalAlign == engine::TextAlign::End) {
        y -= blockHeight;
    }
    const engine::Rgba8 c = text.Tint.ToRgba8();
    for (const std::string& line : lines) {
        if (!line.empty()) {
            if (const TextEntry* e = TextLine(line, size, text.Bold)) {
                const float w = static_cast<float>(e->Width) * scale;
                const float h = static_cast<float>(e->Height) * scale;
                // Each line is aligned by its own width, so centred lines of different lengths
                // share a middle.
                float x = text.Position.x;
                if (text.HorizontalAlign == engine::TextAlign::Center) {
                    x -= w * 0.5f;
                } else if (text.HorizontalAlign == engine::TextAlign::End) {
                    x -= w;
                }
                // Whole pixels keep unscaled glyphs crisp.
                const engine::RectF dest{scale == 1.0f ? std::round(x) : x, scale == 1.0f ? std::round(y) : y,
                                         w, h};
                AddQuad2D(e->Handle, dest, {0.0f, 0.0f, 1.0f, 1.0f}, c, true);
            }
        }
        // Empty lines draw nothing but still take up their height.
        y += lineHeight;
    }
}

// Runs from Draw after the passes are flushed, so no queued quad still refers to a texture freed
// here. With a check every 60 frames, a line last drawn in frame 30 survives the check at 240,
// being 210 frames old, and goes at 300.
void GpuRenderer::SweepText() {
    std::erase_if(_text, [&](auto& kv) {
        if (_frame - kv.second.LastFrame > TextKeepFrames) {
            _device.DeleteTexture(kv.second.Handle);
            return true;
        }
        return false;
    });
}

}  // namespace backends
