/*
 * Records a frame as data for a back end to read: a list owns passes, and a pass keeps its world
 * items apart from its screen-space items. Callers add a pass, set its view before adding world
 * items, and push clips around the screen items to be cut. A screen item takes a copy of the clip
 * in force when it is added. Sprites register their textures with the owning list, which holds
 * them until Reset. Fingerprint hashes the recorded frame so that it can be compared with another.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace engine {

RenderPass::RenderPass(DrawList& owner, std::shared_ptr<RenderTexture> target, int width, int height,
                       std::optional<Color> clear)
    : _owner(&owner), _target(std::move(target)), _width(width), _height(height), _clear(clear) {}

// Looks at the last item only: joining an earlier batch would draw the new triangles before items
// added in between. An image, a text, another texture or another clip therefore starts a new
// batch. The returned reference points into _items, so it holds only until the next item is added.
TriangleBatch& RenderPass::BatchFor(TextureId texture) {
    const std::optional<ClipRect> clip =
        _clips.empty() ? std::nullopt : std::optional<ClipRect>(_clips.back());
    if (!_items.empty() && _items.back().Clip == clip) {
        if (auto* batch = std::get_if<TriangleBatch>(&_items.back().Content);
            batch && batch->Texture == texture) {
            return *batch;
        }
    }
    TriangleBatch batch;
    batch.Texture = texture;
    _items.push_back({std::move(batch), clip});
    return std::get<TriangleBatch>(_items.back().Content);
}

void RenderPass::AddTriangles(TextureId texture, const Vertex* vertices, std::size_t vertexCount,
                              const int* indices, std::size_t indexCount) {
    // Leaves before BatchFor, which could otherwise append an empty batch.
    if (vertexCount == 0 || indexCount == 0) {
        return;
    }
    TriangleBatch& batch = BatchFor(texture);
    // Callers count vertices from 0 in their own array, so the indices are shifted by what the
    // batch held before the insert. For a second quad joining a first, base is 4 and 0, 1, 2, 0,
    // 2, 3 becomes 4, 5, 6, 4, 6, 7.
    const int base = static_cast<int>(batch.Vertices.size());
    batch.Vertices.insert(batch.Vertices.end(), vertices, vertices + vertexCount);
    for (std::size_t i = 0; i < indexCount; ++i) {
        assert(indices[i] >= 0 && static_cast<std::size_t>(indices[i]) < vertexCount);
        batch.Indices.push_back(base + indices[i]);
    }
}

void RenderPass::AddQuad(const RectF& dest, const Color& tint, TextureId texture, RectF uv) {
    const Rgba8 c = tint.ToRgba8();
    const float x0 = dest.X;
    const float y0 = dest.Y;
    const float x1 = dest.X + dest.Width;
    const float y1 = dest.Y + dest.Height;
    const float u0 = uv.X;
    const float v0 = uv.Y;
    const float u1 = uv.X + uv.Width;
    const float v1 = uv.Y + uv.Height;
    const Vertex v[4] = {
        {{x0, y0}, c, {u0, v0}}, {{x1, y0}, c, {u1, v0}}, {{x1, y1}, c, {u1, v1}}, {{x0, y1}, c, {u0, v1}}};
    // The corners run clockwise on the screen from the top left, and the two triangles share the
    // diagonal from 0 to 2.
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    AddTriangles(texture, v, 4, idx, 6);
}

void RenderPass::AddImage(TextureId texture, const RectF& source, const RectF& dest, const Color& tint,
                          bool blend) {
    const std::optional<ClipRect> clip =
        _clips.empty() ? std::nullopt : std::optional<ClipRect>(_clips.back());
    // The id is stored as given: unlike AddSprite, this doesn't call Use, so an ordinary texture
    // has to be registered by the caller before FindTexture can return it.
    _items.push_back({ImageItem{texture, source, dest, tint, blend}, clip});
}

void RenderPass::AddText(TextItem text) {
    const std::optional<ClipRect> clip =
        _clips.empty() ? std::nullopt : std::optional<ClipRect>(_clips.back());
    _items.push_back({std::move(text), clip});
}

// A plain sprite becomes one quad. A sliced one becomes a grid of 4 by 4 shared vertices, sent in
// one AddTriangles call so that its nine cells stay in the same batch.
void RenderPass::AddSprite(const Sprite& sprite, const RectF& dest, const Color& tint, float borderScale) {
    if (!sprite.Source || dest.Empty()) {
        return;
    }
    const TextureId id = _owner->Use(sprite.Source);
    const float tw = static_cast<float>(sprite.Source->Width());
    const float th = static_cast<float>(sprite.Source->Height());
    const RectF px = sprite.PixelRect();
    if (!sprite.IsSliced()) {
        AddQuad(dest, tint, id, {px.X / tw, px.Y / th, px.Width / tw, px.Height / th});
        return;
    }
    // Columns and rows of the nine cells; borders shrink together when the destination is too small.
    const float left = sprite.Border.x;
    // The border vector runs left, bottom, right, top, so y belongs to the lower edge and w to the
    // upper one.
    const float bottom = sprite.Border.y;
    const float right = sprite.Border.z;
    const float top = sprite.Border.w;
    // With borders of 20 and 20 at scale 1 and a destination 30 wide, fitX is 30 / 40 = 0.75: both
    // borders take 15 and the middle column gets no width. The cap at 1 keeps borders from growing
    // in a large destination, and the tiny floor avoids a division by zero when there are no
    // borders.
    const float fitX = std::min(1.0f, dest.Width / std::max((left + right) * borderScale, 1e-6f));
    const float fitY = std::min(1.0f, dest.Height / std::max((top + bottom) * borderScale, 1e-6f));
    // Cell edges on whole pixels: neighbouring cells then share exact edges, so no renderer leaves
    // a seam between them, and the borders stay crisp.
    const float xs[4] = {std::round(dest.X), std::round(dest.X + left * borderScale * fitX),
                         std::round(dest.X + dest.Width - right * borderScale * fitX),
                         std::round(dest.X + dest.Width)};
    const float ys[4] = {std::round(dest.Y), std::round(dest.Y + top * borderScale * fitY),
                         std::round(dest.Y + dest.Height - bottom * borderScale * fitY),
                         std::round(dest.Y + dest.Height)};
    // Texture edges use the full borders in texture pixels, without borderScale or the fit
    // factors, so a squeezed border still shows its whole picture, only smaller.
    const float us[4] = {px.X / tw, (px.X + left) / tw, (px.X + px.Width - right) / tw,
                         (px.X + px.Width) / tw};
    const float vs[4] = {px.Y / th, (px.Y + top) / th, (px.Y + px.Height - bottom) / th,
                         (px.Y + px.Height) / th};
    const Rgba8 c = tint.ToRgba8();
    Vertex v[16];
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            v[j * 4 + i] = {{xs[i], ys[j]}, c, {us[i], vs[j]}};
        }
    }
    int idx[54];
    int n = 0;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // The cell's top-left vertex; adding 1 steps right and adding 4 steps down a row. The
            // middle cell has a = 5 and yields 5, 6, 10, 5, 10, 9, and nine cells of six indices
            // fill the 54 places.
            const int a = j * 4 + i;
            for (const int k : {a, a + 1, a + 5, a, a + 5, a + 4}) {
                idx[n++] = k;
            }
        }
    }
    AddTriangles(id, v, 16, idx, 54);
}

std::uint64_t WorldItem::SortKey() const {
    // The offsets make negative values compare below positive ones as unsigned numbers: layers
    // become 0..255 and orders 0..65535. Values outside the range share the key of the nearest
    // end, so layers 127 and 200 sort as one. The key holds the layer from bit 48, the order from
    // bit 32 and the depth in the low 32 bits.
    const auto layerBits = static_cast<std::uint64_t>(std::clamp(SortLayer, -128, 127) + 128);
    const auto orderBits = static_cast<std::uint64_t>(std::clamp(SortOrder, -32768, 32767) + 32768);
    // Float bits made to order like the numbers, then flipped so the farthest comes first.
    std::uint32_t bits = 0;
    // NaN and infinite depths sort as 0, so their bit patterns can't put an item at an arbitrary
    // place.
    const float depth = std::isfinite(Depth) ? Depth : 0.0f;
    std::memcpy(&bits, &depth, sizeof bits);
    // Negative floats are inverted whole because a larger magnitude must sort lower; the others
    // just get the top bit. Depth 2 is 0x40000000 and becomes 0xC0000000, depth 1 is 0x3F800000
    // and becomes 0xBF800000. The flip below turns them into 0x3FFFFFFF and 0x407FFFFF, so depth 2
    // has the smaller key and draws first.
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    const std::uint64_t depthBits = static_cast<std::uint32_t>(~bits);
    return (layerBits << 48) | (orderBits << 32) | depthBits;
}

namespace {

bool Finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(m[c][r])) {
                return false;
            }
        }
    }
    return true;
}

// Takes view-space z as the distance, so the view matrix must look along positive z for farther
// items to get larger depths. Without a view the depth is 0, which leaves layer and order to sort
// by when asserts are compiled out.
float ViewDepth(const std::optional<WorldView>& view, const glm::vec3& world) {
    return view ? (view->View * glm::vec4(world, 1.0f)).z : 0.0f;
}

}  // namespace

void RenderPass::AddMesh(std::shared_ptr<const Mesh> mesh, const glm::mat4& model, const Material& material,
                         int sortLayer) {
    assert(_view && "a world item needs the pass's view");
    // A broken transform (a zero or infinite scale from a theme) draws nothing rather than junk.
    if (!mesh || mesh->Indices.empty() || !Finite(model)) {
        return;
    }
    WorldItem item;
    item.SortLayer = sortLayer;
    // Sorts by the mesh's centre, as its origin may lie well to one side. This has to come before
    // mesh is moved into the item.
    item.Depth = ViewDepth(_view, glm::vec3(model * glm::vec4(mesh->Centre(), 1.0f)));
    item.Translucent = material.BaseColor.A < 1.0f;
    // The material's values are copied, so changing the material later doesn't alter this item.
    // The geometry is shared, and the item's pointer keeps it alive.
    item.Content = MeshItem{std::move(mesh),   model, material.BaseColor, material.Shading, material.Specular,
                            material.Shininess};
    _world.push_back(std::move(item));
}

void RenderPass::AddWorldSprite(const Sprite& sprite, const glm::mat4& model, const Color& tint,
                                int sortLayer, int sortOrder) {
    assert(_view && "a world item needs the pass's view");
    // The texture's width and height divide the coordinates below, so a size of zero has to be
    // turned away here.
    if (!sprite.Source || sprite.Source->Width() <= 0 || sprite.Source->Height() <= 0 || !Finite(model)) {
        return;
    }
    const glm::vec2 size = sprite.WorldSize();
    if (!std::isfinite(size.x) || !std::isfinite(size.y)) {
        return;
    }
    // The pivot is a fraction of the size, counted from the bottom left. Pivot 0.5, 0.5 and size 2
    // by 1 give x from -1 to 1 and y from -0.5 to 0.5, which puts the pivot on the model's origin.
    const float x0 = -sprite.Pivot.x * size.x;
    const float y0 = -sprite.Pivot.y * size.y;
    // The upper corners come first because y points up here while v grows down the picture; they
    // pair with v0 in the uv array below.
    const glm::vec3 local[4] = {
        {x0, y0 + size.y, 0.0f}, {x0 + size.x, y0 + size.y, 0.0f}, {x0 + size.x, y0, 0.0f}, {x0, y0, 0.0f}};
    WorldSpriteItem quad;
    // Registered only after the early returns, so a rejected sprite adds no texture to the frame.
    quad.Texture = _owner->Use(sprite.Source);
    const float tw = static_cast<float>(sprite.Source->Width());
    const float th = static_cast<float>(sprite.Source->Height());
    const RectF px = sprite.PixelRect();
    const float u0 = px.X / tw;
    const float v0 = px.Y / th;
    const float u1 = (px.X + px.Width) / tw;
    const float v1 = (px.Y + px.Height) / th;
    const glm::vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) {
        // Corners are stored in world space, which is why a sprite item, unlike a mesh item,
        // carries no model matrix.
        quad.Corners[i] = glm::vec3(model * glm::vec4(local[i], 1.0f));
        quad.Uv[i] = uv[i];
    }
    quad.Tint = tint.ToRgba8();
    WorldItem item;
    item.SortLayer = sortLayer;
    item.SortOrder = sortOrder;
    // The matrix's fourth column is its translation, where the pivot lands, so a sprite sorts by
    // its pivot and not by its middle.
    item.Depth = ViewDepth(_view, glm::vec3(model[3]));
    // Sprites have soft edges and see-through pixels: they always blend.
    item.Translucent = true;
    item.Content = quad;
    _world.push_back(std::move(item));
}

// Stores the intersection with the enclosing clip, so the top of the stack is already the
// effective clip and the Add methods needn't walk the rest. The outermost clip is kept as given.
void RenderPass::PushClip(const ClipRect& clip) {
    ClipRect c = clip;
    if (!_clips.empty()) {
        const ClipRect& outer = _clips.back();
        const int x0 = std::max(c.X, outer.X);
        const int y0 = std::max(c.Y, outer.Y);
        const int x1 = std::min(c.X + c.Width, outer.X + outer.Width);
        const int y1 = std::min(c.Y + c.Height, outer.Y + outer.Height);
        // An outer clip from 0 to 100 and a new one at 80 with width 50 leave x 80 and width 20.
        // Clips that don't meet get size 0 instead of a negative one, and still count as a clip,
        // unlike an empty stack.
        c = {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
    }
    _clips.push_back(c);
}

void RenderPass::PopClip() {
    assert(!_clips.empty() && "PopClip without PushClip");
    // Calling pop_back on an empty vector is undefined, so an extra pop is ignored when asserts
    // are compiled out.
    if (!_clips.empty()) {
        _clips.pop_back();
    }
}

// Ends the life of the passes, so references from AddScreenPass and AddTexturePass must not be
// used afterwards.
void DrawList::Reset(int screenWidth, int screenHeight) {
    _screenWidth = screenWidth;
    _screenHeight = screenHeight;
    _passes.clear();
    _textures.clear();
    _overlays.clear();
}

RenderPass& DrawList::AddScreenPass(std::optional<Color> clear) {
    // A deque keeps references to earlier passes valid while more are added at the end, so callers
    // may hold several at once. The pass also stores a pointer back to this list.
    _passes.push_back(RenderPass(*this, nullptr, _screenWidth, _screenHeight, clear));
    return _passes.back();
}

RenderPass& DrawList::AddTexturePass(std::shared_ptr<RenderTexture> target, std::optional<Color> clear) {
    assert(target && "a texture pass needs a render texture");
    // Read into locals first: target is moved from in the call below, and C++ doesn't fix the
    // order in which arguments are evaluated.
    const int w = target->Width();
    const int h = target->Height();
    _passes.push_back(RenderPass(*this, std::move(target), w, h, clear));
    return _passes.back();
}

TextureId DrawList::Use(const std::shared_ptr<Texture>& texture) {
    if (!texture) {
        return NoTexture;
    }
    // An id that is already present keeps its entry, so registering a texture repeatedly in a
    // frame has no further effect.
    _textures.emplace(texture->Id(), texture);
    return texture->Id();
}

const Texture* DrawList::FindTexture(TextureId id) const {
    const auto it = _textures.find(id);
    return it == _textures.end() ? nullptr : it->second.get();
}

const RenderTexture* DrawList::FindRenderTexture(TextureId id) const {
    for (const RenderPass& pass : _passes) {
        // Screen passes have no target and are passed over.
        if (pass.Target() && pass.Target()->Id() == id) {
            return pass.Target().get();
        }
    }
    return nullptr;
}

namespace {

// FNV-1a over the fields, never over padding.
struct Hasher {
    std::uint64_t Value = 1469598103934665603ull;

    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            // Each step builds on the value before it, so the order of the fields matters as much
            // as their contents. Unsigned overflow wraps by definition.
            Value = (Value ^ p[i]) * 1099511628211ull;
        }
    }
    template <typename T>
    void Add(const T& value) {
        // Refuses types with padding, whose stray bytes could make equal values hash differently.
        // Floats fail that trait and are let in separately; 0.0 and -0.0 compare equal but hash
        // apart, which can only make an unchanged frame look changed.
        static_assert(std::has_unique_object_representations_v<T> || std::is_floating_point_v<T>);
        Bytes(&value, sizeof value);
    }
    void Add(const Color& c) {
        for (const float f : {c.R, c.G, c.B, c.A}) {
            Add(f);
        }
    }
    void Add(const Rgba8& c) {
        for (const std::uint8_t b : {c.R, c.G, c.B, c.A}) {
            Add(b);
        }
    }
    void Add(const glm::vec2& v) {
        Add(v.x);
        Add(v.y);
    }
    void Add(const glm::vec3& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const glm::mat4& m) {
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                Add(m[c][r]);
            }
        }
    }
    void Add(const RectF& r) {
        for (const float f : {r.X, r.Y, r.Width, r.Height}) {
            Add(f);
        }
    }
    void Add(const std::string& s) {
        // The length goes first so that neighbouring strings can't run together: "ab" then "c"
        // differs from "a" then "bc".
        Add(s.size());
        Bytes(s.data(), s.size());
    }
};

}  // namespace

// Pixels and mesh data aren't read: a change to them shows only through a new id or version. A
// field added to an item or a pass has to be added here too, or frames differing only in it will
// hash alike.
std::uint64_t DrawList::Fingerprint() const {
    Hasher h;
    h.Add(_screenWidth);
    h.Add(_screenHeight);
    // In id order, so the map's order never matters.
    std::vector<std::pair<TextureId, std::uint64_t>> textures;
    textures.reserve(_textures.size());
    for (const auto& [id, texture] : _textures) {
        textures.emplace_back(id, texture->Version());
    }
    std::sort(textures.begin(), textures.end());
    for (const auto& [id, version] : textures) {
        h.Add(id);
        h.Add(version);
    }
    for (const RenderPass& pass : _passes) {
        h.Add(pass.Target() ? pass.Target()->Id() : NoTexture);
        h.Add(pass.Width());
        h.Add(pass.Height());
        // The flag is hashed apart from the colour, since no clear and a clear to transparent
        // black would otherwise give the same bytes.
        h.Add(pass.ClearColor().has_value());
        h.Add(pass.ClearColor().value_or(Color::Clear()));
        h.Add(pass.View().has_value());
        if (const auto& view = pass.View()) {
            h.Add(view->View);
            h.Add(view->Projection);
            h.Add(view->Eye);
            h.Add(view->Forward);
            h.Add(view->Perspective);
            h.Add(view->Light.Direction);
            h.Add(view->Light.LightColor);
            h.Add(view->Light.Intensity);
            h.Add(view->Light.Ambient);
            h.Add(view->Light.Wrap);
        }
        for (const WorldItem& item : pass.WorldItems()) {
            h.Add(item.Content.index());
            h.Add(item.SortLayer);
            h.Add(item.SortOrder);
            h.Add(item.Depth);
            h.Add(item.Translucent);
            if (const auto* mesh = std::get_if<MeshItem>(&item.Content)) {
                h.Add(mesh->Geometry->Id());
                h.Add(mesh->Geometry->Version());
                h.Add(mesh->Model);
                h.Add(mesh->BaseColor);
                h.Add(static_cast<int>(mesh->Shading));
                h.Add(mesh->Specular);
                h.Add(mesh->Shininess);
            } else {
                const auto& sprite = std::get<WorldSpriteItem>(item.Content);
                h.Add(sprite.Texture);
                for (int i = 0; i < 4; ++i) {
                    h.Add(sprite.Corners[i]);
                    h.Add(sprite.Uv[i]);
                }
                h.Add(sprite.Tint);
            }
        }
        for (const DrawItem& item : pass.Items()) {
            h.Add(item.Content.index());
            // As with the clear colour, no clip and an empty clip at the origin would both hash as
            // four zeros without this flag.
            h.Add(item.Clip.has_value());
            const ClipRect clip = item.Clip.value_or(ClipRect{});
            for (const int v : {clip.X, clip.Y, clip.Width, clip.Height}) {
                h.Add(v);
            }
            if (const auto* batch = std::get_if<TriangleBatch>(&item.Content)) {
                h.Add(batch->Texture);
                for (const Vertex& v : batch->Vertices) {
                    h.Add(v.Position);
                    h.Add(v.Tint);
                    h.Add(v.Uv);
                }
                h.Add(batch->Indices.size());
                // The indices can go in as one run of bytes because ints in a vector lie side by
                // side without padding.
                h.Bytes(batch->Indices.data(), batch->Indices.size() * sizeof(int));
            } else if (const auto* image = std::get_if<ImageItem>(&item.Content)) {
                h.Add(image->Texture);
                h.Add(image->Source);
                h.Add(image->Dest);
                h.Add(image->Tint);
                h.Add(image->Blend);
            } else if (const auto* text = std::get_if<TextItem>(&item.Content)) {
                h.Add(text->Text);
                h.Add(text->Position);
                h.Add(text->PixelSize);
                h.Add(text->Tint);
                h.Add(static_cast<int>(text->HorizontalAlign));
                h.Add(static_cast<int>(text->VerticalAlign));
                h.Add(text->WrapWidth);
                h.Add(text->Bold);
            }
        }
    }
    // Overlays belong to no pass, so they are hashed separately, in the order they were added.
    for (const OverlayTriangles& overlay : _overlays) {
        h.Add(overlay.Texture);
        h.Add(overlay.Clip.X);
        h.Add(overlay.Clip.Y);
        h.Add(overlay.Clip.Width);
        h.Add(overlay.Clip.Height);
        for (const Vertex& v : overlay.Vertices) {
            h.Add(v.Position);
            h.Add(v.Tint);
            h.Add(v.Uv);
        }
        for (const std::uint16_t index : overlay.Indices) {
            h.Add(static_cast<int>(index));
        }
    }
    return h.Value;
}

}  // namespace engine
