/*
 * Turns JSON records of themes and of the tutorial into plain descriptions, and those into
 * templates registered in the world, whose builders assemble towers, hoops, previews and the
 * tutorial hand. Text goes through ParseRecord, then through parse functions that report to a
 * shared RecordReader and read on after most problems; its failure count, not their return values,
 * decides whether a record is accepted. A theme record is read twice: first as a check that makes
 * no meshes or pictures, then in full when the theme is wanted. InstallBoardContent ties this
 * together for a ThemeManager, handing it sources that build a theme when called.
 */
#include "game/board/BoardContent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/SpriteShapes.h"
#include "engine/resources/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/view/Camera.h"
#include "engine/view/Light.h"
#include "engine/view/MeshRenderer.h"
#include "engine/view/SpriteRenderer.h"
#include "game/board/BoardShapes.h"
#include "game/board/RecordReader.h"
#include "game/board/ThemeManager.h"
#include "game/board/Tower.h"
#include "game/board/TutorialHand.h"
#include "game/board/TutorialManager.h"
#include "game/flow/GameTypes.h"

namespace zolvane {

namespace {

using json = nlohmann::json;
using Need = RecordReader::Need;
using Entries = RecordReader::Entries;

// Generated pictures stay within what a phone's texture memory takes without a thought.
constexpr int MaxImageSize = 1024;

// What reading a record makes: every mesh and picture, or only the checks and figures. A start
// checks every theme (a level must fit them all) but builds only the one it shows.
enum class Make { Everything, ChecksOnly };

// Stands for a mesh or a picture that a checks-only read does not make.
const std::shared_ptr<const engine::Mesh>& UnmadeMesh() {
    // One empty mesh is shared by every checks-only read. What matters is that it is not null:
    // ParsePart drops a part that has neither mesh nor sprite, so a null here would make sound
    // parts look broken during the check.
    static const auto mesh = std::make_shared<const engine::Mesh>();
    return mesh;
}
const std::shared_ptr<const engine::Sprite>& UnmadeSprite() {
    static const auto sprite = std::make_shared<const engine::Sprite>();
    return sprite;
}

// The figures are read (and checked) as the arguments of this call whatever `make` says.
template <class Maker, class... Figures>
std::shared_ptr<const engine::Mesh> MeshOf(Make make, Maker maker, Figures... figures) {
    // The maker runs only below this return, so a check costs no geometry. By now the figures have
    // been read, and their problems are already recorded in the reader.
    if (make == Make::ChecksOnly) {
        return UnmadeMesh();
    }
    return std::make_shared<engine::Mesh>(maker(figures...));
}

// ---- parts: one renderer each ---------------------------------------------------------------

enum class ColourSource { Fixed, Kind, KindShade, Mark };

// Describes one renderer of a tower, hoop or preview. ParsePart lets a part through only with
// exactly one of Mesh and Sprite set, and BuildPart relies on that when it picks the renderer.
// Builders hold parts through shared pointers to const, so the objects built from a part share its
// mesh or sprite.
struct PartDesc {
    std::string Name;
    glm::vec3 Position{0.0f};
    glm::vec3 Rotation{0.0f};
    glm::vec3 Scale{1.0f};
    std::shared_ptr<const engine::Mesh> Mesh;
    std::shared_ptr<const engine::Sprite> Sprite;
    // Decides how much of Colour counts: Fixed uses it whole, KindShade takes just its alpha, and
    // Kind and Mark ignore it because their colour comes from the hoop's kind.
    ColourSource Source = ColourSource::Fixed;
    engine::Color Colour = engine::Color::White();
    // Specular, Shininess and Unlit reach mesh parts alone, through their material. A sprite part
    // takes no notice of them.
    float Specular = 0.25f;
    float Shininess = 28.0f;
    bool Unlit = false;
    int SortingLayer = 0;
    // Used for sprite parts only; a mesh part is sorted by SortingLayer alone.
    int SortingOrder = 0;
    // One shared material per colour the part is drawn in.
    mutable std::map<std::uint32_t, std::shared_ptr<engine::Material>> Materials;
};
using Parts = std::vector<std::shared_ptr<const PartDesc>>;

// Makes the key of a part's material cache, with red in the top byte and alpha in the lowest:
// opaque pure red (255, 0, 0, 255) gives 0xFF0000FF. Colours that round to the same four bytes
// share one material, which keeps the exact colour of whichever was built first.
std::uint32_t Packed(const engine::Color& c) {
    const engine::Rgba8 b = c.ToRgba8();
    return (std::uint32_t{b.R} << 24) | (std::uint32_t{b.G} << 16) | (std::uint32_t{b.B} << 8) | b.A;
}

// Marks show in white on most hoops and in a dark ink on light ones.
engine::Color MarkColourFor(const engine::Color& hoop) {
    // The weights add up to 1, so white scores 1 and black 0. Pure yellow scores 0.2126 + 0.7152 =
    // 0.9278 and gets the dark ink; pure red scores 0.2126 and gets white marks.
    const float luminance = 0.2126f * hoop.R + 0.7152f * hoop.G + 0.0722f * hoop.B;
    return luminance > 0.62f ? engine::Color::FromHex(0x1F2A44FFu) : engine::Color::White();
}

// Picks the maker by the record's Shape and reads that maker's figures. Null comes back only for
// an empty or unknown shape. A figure out of range still yields a mesh, so callers must judge the
// record by the reader's failures and not by this result.
std::shared_ptr<const engine::Mesh> ParseMesh(RecordReader& r, const json& desc, const std::string& place,
                                              Make make) {
    // The fallback is empty so that a Shape which could not be read is not reported again below as
    // an unknown one.
    const std::string shape = r.String(desc, "Shape", place, "", Need::Required);
    // The lower bound shuts out zero and negative sizes, which would give a collapsed or inverted
    // shape. These figures are required, so the number beside a key is no default that a record
    // gets by leaving the key out.
    const auto positive = [&](std::string_view key, float fallback) {
        return r.Number(desc, key, place, fallback, Need::Required, {0.0001f, 100.0f});
    };
    // Three is the fewest segments that can close around an area. Unlike the sizes, these may be
    // left out, and then the fallback is the real default.
    const auto segments = [&](std::string_view key, int fallback) {
        return r.Integer(desc, key, place, fallback, Need::Optional, {3, 128});
    };
    const auto count = [&](std::string_view key, int fallback) {
        return r.Integer(desc, key, place, fallback, Need::Optional, {1, 64});
    };
    // In each branch the figures are arguments of one call, and C++ leaves their order of
    // evaluation open. Several bad figures in one mesh may therefore be reported in any order;
    // nothing here may depend on one being read before another.
    if (shape == "Torus") {
        // The generic lambda turns the maker into something that can be passed along whatever its
        // parameter types. MeshOf hands the figures on by position, so their order here must match
        // the maker's parameters; swapping the two radii would still compile.
        return MeshOf(
            make, [](auto... f) { return engine::MakeTorus(f...); }, positive("MajorRadius", 0.4f),
            positive("MinorRadius", 0.12f), segments("MajorSegments", 40), segments("MinorSegments", 16));
    }
    if (shape == "Cylinder") {
        return MeshOf(
            make, [](auto... f) { return engine::MakeCylinder(f...); }, positive("Radius", 0.1f),
            positive("Height", 1.0f), segments("Segments", 20),
            r.Boolean(desc, "Caps", place, true, Need::Optional), count("HeightSegments", 1));
    }
    if (shape == "Box") {
        return MeshOf(
            make, [](auto... f) { return engine::MakeBox(f...); },
            r.Vector<3>(desc, "Size", place, glm::vec3(1.0f), Need::Required));
    }
    if (shape == "RoundedSlab") {
        return MeshOf(
            make, [](auto... f) { return MakeRoundedSlab(f...); },
            r.Vector<3>(desc, "Size", place, glm::vec3(1.0f), Need::Required), positive("Radius", 0.1f),
            count("CornerSegments", 6));
    }
    if (shape == "Sphere") {
        return MeshOf(
            make, [](auto... f) { return MakeSphere(f...); }, positive("Radius", 0.1f),
            segments("Segments", 12));
    }
    if (shape == "TorusBands") {
        return MeshOf(
            make, [](auto... f) { return MakeTorusBands(f...); }, positive("MajorRadius", 0.4f),
            positive("MinorRadius", 0.12f), count("Count", 4), positive("Width", 0.05f));
    }
    if (shape == "TorusDots") {
        return MeshOf(
            make, [](auto... f) { return MakeTorusDots(f...); }, positive("MajorRadius", 0.4f),
            positive("MinorRadius", 0.12f), count("Count", 8), positive("DotRadius", 0.04f));
    }
    if (shape == "RoundedTip") {
        return MeshOf(
            make, [](auto... f) { return MakeRoundedTip(f...); }, positive("Radius", 0.07f),
            positive("Height", 0.1f), segments("Segments", 16));
    }
    if (!shape.empty()) {
        r.Fail(RecordReader::Join(place, "Shape"),
               "unknown mesh shape \"" + shape +
                   "\" (Torus, Cylinder, Box, RoundedSlab, Sphere, TorusBands, "
                   "TorusDots, RoundedTip)");
    }
    return nullptr;
}

// An unknown name is reported but still answers Whole, which lets the caller finish reading the
// picture's other figures. The recorded failure is what gets the record turned down.
RingPart ParseRingPart(RecordReader& r, const json& desc, const std::string& place) {
    const std::string part = r.String(desc, "Part", place, "Whole", Need::Optional);
    if (part == "Back") {
        return RingPart::Back;
    }
    if (part == "Front") {
        return RingPart::Front;
    }
    if (part != "Whole") {
        r.Fail(RecordReader::Join(place, "Part"), "expected \"Whole\", \"Back\" or \"Front\"");
    }
    return RingPart::Whole;
}

// Works in two steps: the branch for the shape reads its figures and stores a painting function
// that holds them, and the last line runs it once the rest has been read. Null means no shape was
// recognised; bad figures show only in the reader's failures.
std::shared_ptr<const engine::Sprite> ParseSprite(RecordReader& r, const json& desc, const std::string& place,
                                                  Make make) {
    const std::string shape = r.String(desc, "Shape", place, "", Need::Required);
    const auto pixels = [&](std::string_view key, int fallback) {
        return r.Integer(desc, key, place, fallback, Need::Required, {1, MaxImageSize});
    };
    const auto length = [&](std::string_view key, float fallback) {
        return r.Number(desc, key, place, fallback, Need::Required, {0.0f, static_cast<float>(MaxImageSize)});
    };
    // The picture is painted only once every figure of it has been read.
    std::function<engine::Image()> paint;
    if (shape == "RoundedRect") {
        const int width = pixels("Width", 64);
        const int height = pixels("Height", 64);
        // The captured radius is read when the lambda is created, not when it runs, so it is
        // checked even if the picture is never painted. Moving the read into the body would hide a
        // bad radius from a checks-only read. The other shapes read figures in their captures for
        // the same reason.
        paint = [width, height, radius = length("Radius", 8.0f)] {
            return engine::MakeRoundedRectImage(width, height, radius);
        };
    } else if (shape == "Circle") {
        paint = [diameter = pixels("Diameter", 64)] { return engine::MakeCircleImage(diameter); };
    } else if (shape == "Ring") {
        const int diameter = pixels("Diameter", 128);
        const float thickness = length("Thickness", 24.0f);
        paint = [diameter, thickness, part = ParseRingPart(r, desc, place)] {
            return MakeRingPartImage(diameter, thickness, part);
        };
    } else if (shape == "RingStripes") {
        const int diameter = pixels("Diameter", 128);
        const float thickness = length("Thickness", 24.0f);
        const int count = r.Integer(desc, "Count", place, 3, Need::Optional, {1, 16});
        paint = [diameter, thickness, count, bar = length("BarWidth", 8.0f)] {
            return MakeRingStripesImage(diameter, thickness, count, bar);
        };
    } else if (shape == "RingDots") {
        const int diameter = pixels("Diameter", 128);
        const float thickness = length("Thickness", 24.0f);
        const int count = r.Integer(desc, "Count", place, 3, Need::Optional, {1, 16});
        const float dot = length("DotDiameter", 10.0f);
        paint = [diameter, thickness, count, dot, part = ParseRingPart(r, desc, place)] {
            return MakeRingDotsImage(diameter, thickness, count, dot, part);
        };
    } else if (shape == "SoftDisc") {
        paint = [diameter = pixels("Diameter", 64)] { return MakeSoftDiscImage(diameter); };
    } else if (shape == "Hand") {
        paint = [size = pixels("Size", 128)] { return engine::MakeHandImage(size); };
    } else if (!shape.empty()) {
        r.Fail(RecordReader::Join(place, "Shape"),
               "unknown sprite shape \"" + shape +
                   "\" (RoundedRect, Circle, Ring, RingStripes, RingDots, SoftDisc, "
                   "Hand)");
    }
    // An empty function means that no branch matched. PixelsPerUnit and Pivot then stay unread, so
    // mistakes in them come to light only once the shape is put right.
    if (!paint) {
        return nullptr;
    }
    const float ppu = r.Number(desc, "PixelsPerUnit", place, 100.0f, Need::Optional, {1.0f, 10000.0f});
    const glm::vec2 pivot = r.Vector<2>(desc, "Pivot", place, glm::vec2(0.5f), Need::Optional);
    // This must stay below the last figure read. Returning earlier would let a record pass the
    // check at start and then fail when the theme is built.
    if (make == Make::ChecksOnly) {
        return UnmadeSprite();
    }
    // Pixels per unit sets the size in the world: at the default of 100, a picture 64 pixels wide
    // spans 0.64 units.
    return std::make_shared<engine::Sprite>(engine::MakeSprite(engine::MakeTexture(paint()), ppu, pivot));
}

// Reads one part and returns null when there is nothing to draw. After a failed mesh or sprite it
// still reads the tint, colour and sorting, so one pass over a record reports as many of its
// problems as it can.
std::shared_ptr<const PartDesc> ParsePart(RecordReader& r, const json& desc, const std::string& place,
                                          Make make) {
    auto part = std::make_shared<PartDesc>();
    part->Name = r.String(desc, "Name", place, "Part", Need::Optional);
    part->Position = r.Vector<3>(desc, "Position", place, glm::vec3(0.0f), Need::Optional);
    part->Rotation = r.Vector<3>(desc, "Rotation", place, glm::vec3(0.0f), Need::Optional);
    part->Scale = r.Vector<3>(desc, "Scale", place, glm::vec3(1.0f), Need::Optional);
    const json* mesh = r.Member(desc, "Mesh", place, Need::Optional);
    const json* sprite = r.Member(desc, "Sprite", place, Need::Optional);
    // The two tests are equal when both members are missing (true and true) or both are present
    // (false and false), and either case is an error.
    if ((mesh == nullptr) == (sprite == nullptr)) {
        r.Fail(place, "needs exactly one of \"Mesh\" and \"Sprite\"");
        return nullptr;
    }
    if (mesh) {
        part->Mesh = ParseMesh(r, *mesh, RecordReader::Join(place, "Mesh"), make);
    } else {
        part->Sprite = ParseSprite(r, *sprite, RecordReader::Join(place, "Sprite"), make);
    }
    const std::string tint = r.String(desc, "Tint", place, "", Need::Optional);
    if (tint == "Kind") {
        part->Source = ColourSource::Kind;
    } else if (tint == "KindShade") {
        part->Source = ColourSource::KindShade;
    } else if (tint == "Mark") {
        part->Source = ColourSource::Mark;
    } else if (!tint.empty()) {
        r.Fail(RecordReader::Join(place, "Tint"), "expected \"Kind\", \"KindShade\" or \"Mark\"");
    }
    part->Colour = r.Colour(desc, "Color", place, engine::Color::White(), Need::Optional);
    part->Specular = r.Number(desc, "Specular", place, 0.25f, Need::Optional, {0.0f, 4.0f});
    part->Shininess = r.Number(desc, "Shininess", place, 28.0f, Need::Optional, {1.0f, 512.0f});
    part->Unlit = r.Boolean(desc, "Unlit", place, false, Need::Optional);
    part->SortingLayer = r.Integer(desc, "SortingLayer", place, 0, Need::Optional, {-1000, 1000});
    part->SortingOrder = r.Integer(desc, "SortingOrder", place, 0, Need::Optional, {-1000, 1000});
    // The shared empties of a checks-only read count as present here. Part lists therefore come
    // out equally long in both kinds of read, which the test for missing mark parts in ReadTheme
    // depends on.
    if (!part->Mesh && !part->Sprite) {
        return nullptr;
    }
    return part;
}

// A required list of parts must name at least one.
Parts ParseParts(RecordReader& r, const json& object, std::string_view key, const std::string& place,
                 Need need, Make make) {
    // Parts that could not be read are left out, so this list can be shorter than the record's. An
    // absent list gives an empty one too, and only the reader can tell an absent optional list
    // from a faulty one.
    Parts parts;
    const json* list =
        r.Array(object, key, place, need, need == Need::Required ? Entries::AtLeastOne : Entries::Any);
    if (!list) {
        return parts;
    }
    const std::string at = RecordReader::Join(place, key);
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (auto part = ParsePart(r, (*list)[i], RecordReader::Index(at, i), make)) {
            parts.push_back(std::move(part));
        }
    }
    return parts;
}

// Makes the object for one part under the given parent. The kind's colour is settled into the
// part's own colour first, then the part gets either a mesh filter and renderer or a sprite
// renderer.
engine::GameObject* BuildPart(const PartDesc& desc, engine::Transform& parent, const engine::Color& kind) {
    engine::GameObject* object = engine::GameObject::Create(desc.Name);
    engine::Transform& t = object->GetTransform();
    t.SetParent(&parent, false);
    t.SetLocalPosition(desc.Position);
    t.SetLocalRotation(engine::EulerToQuat(desc.Rotation));
    t.SetLocalScale(desc.Scale);
    engine::Color colour = desc.Colour;
    if (desc.Source == ColourSource::Kind) {
        colour = kind;
    } else if (desc.Source == ColourSource::KindShade) {
        // The kind's colour in shadow, keeping the part's own alpha.
        colour = kind.Lightened(-0.28f).WithAlpha(desc.Colour.A);
    } else if (desc.Source == ColourSource::Mark) {
        colour = MarkColourFor(kind);
    }
    if (desc.Mesh) {
        object->AddComponent<engine::MeshFilter>()->SetSharedMesh(desc.Mesh);
        auto* renderer = object->AddComponent<engine::MeshRenderer>();
        // The subscript adds an empty entry for a new colour, and because this is a reference,
        // filling it below fills the cache. Later objects built from this part in the same colour
        // get the same material, so a change made to that material shows on all of them. Colour is
        // enough of a key since the other settings are fixed for the part. The cache is mutable so
        // that it can grow while the description stays const.
        std::shared_ptr<engine::Material>& material = desc.Materials[Packed(colour)];
        if (!material) {
            material = std::make_shared<engine::Material>();
            material->Name = desc.Name;
            material->BaseColor = colour;
            material->Shading = desc.Unlit ? engine::ShadingMode::Unlit : engine::ShadingMode::Lit;
            material->Specular = desc.Specular;
            material->Shininess = desc.Shininess;
        }
        renderer->SetSharedMaterial(material);
        renderer->SetSortingLayer(desc.SortingLayer);
    } else {
        auto* renderer = object->AddComponent<engine::SpriteRenderer>();
        renderer->SetSprite(desc.Sprite);
        renderer->SetColor(colour);
        renderer->SetSortingLayer(desc.SortingLayer);
        renderer->SetSortingOrder(desc.SortingOrder);
    }
    return object;
}

// Builds the parts in record order under one parent. If asked, it also reports the first object
// made; the caller must start that pointer at null, since a pointer already set is left as it is.
void BuildParts(const Parts& parts, engine::Transform& parent, const engine::Color& kind,
                engine::GameObject** first = nullptr) {
    for (const auto& part : parts) {
        engine::GameObject* object = BuildPart(*part, parent, kind);
        if (first && !*first) {
            *first = object;
        }
    }
}

// Makes a bare object with no components at a local position, used as a holder for parts, an
// anchor or a named child.
engine::GameObject* Child(const std::string& name, engine::Transform& parent, const glm::vec3& local) {
    engine::GameObject* object = engine::GameObject::Create(name);
    object->GetTransform().SetParent(&parent, false);
    object->GetTransform().SetLocalPosition(local);
    return object;
}

// ---- the tower template ---------------------------------------------------------------------

struct TowerDesc {
    int SlotCount = 6;
    // Slot i sits at FirstSlotHeight + i * SlotPitch above the tower's root. With the defaults,
    // six slots run from 0.13 to 0.13 + 5 * 0.26 = 1.43.
    float FirstSlotHeight = 0.13f;
    float SlotPitch = 0.26f;
    Parts Base;
    Parts Stick;
    Parts StickTop;
    // Stays false when the record has no Collider, and then the built tower gets no box collider
    // at all, whatever the size below holds.
    bool HasCollider = false;
    glm::vec3 ColliderSize{1.0f};
    glm::vec3 ColliderCenter{0.0f};
};

// Fills a fresh root object with a tower: the base parts, one stick per slot with the tip on the
// highest, then one anchor per slot. Sticks and TowerBackBone end up with SlotCount entries each,
// bottom to top, and the same index in both means the same height.
void BuildTower(const TowerDesc& desc, engine::GameObject& root) {
    root.SetLayer(GameConstants::TowerLayer);
    auto* tower = root.AddComponent<Tower>();
    if (desc.HasCollider) {
        auto* collider = root.AddComponent<engine::BoxCollider>();
        collider->SetSize(desc.ColliderSize);
        collider->SetCenter(desc.ColliderCenter);
    }
    engine::Transform& t = root.GetTransform();
    engine::GameObject* base = nullptr;
    // Tower parts are built with white as the kind, since a tower has none. A part tinted by kind
    // would come out white here.
    BuildParts(desc.Base, t, engine::Color::White(), &base);
    // The tower refers to the first base part only, so the order of the Base list in a record
    // matters.
    if (base) {
        tower->Base = &base->GetTransform();
    }
    for (int i = 0; i < desc.SlotCount; ++i) {
        const glm::vec3 slot{0.0f, desc.FirstSlotHeight + desc.SlotPitch * static_cast<float>(i), 0.0f};
        engine::GameObject* stick = Child("Stick " + std::to_string(i), t, slot);
        BuildParts(desc.Stick, stick->GetTransform(), engine::Color::White());
        // Only the highest stick carries the tip. Its parts are placed relative to that stick, so
        // they move with it when SlotCount or SlotPitch changes.
        if (i == desc.SlotCount - 1) {
            BuildParts(desc.StickTop, stick->GetTransform(), engine::Color::White());
        }
        tower->Sticks.emplace_back(&stick->GetTransform());
    }
    // Anchors are made in a loop of their own and hang on the root, not on the sticks, so moving
    // or scaling a stick leaves its slot where it is. Both loops use the same height formula and
    // must be changed together.
    for (int i = 0; i < desc.SlotCount; ++i) {
        const glm::vec3 slot{0.0f, desc.FirstSlotHeight + desc.SlotPitch * static_cast<float>(i), 0.0f};
        engine::GameObject* anchor = Child("Slot " + std::to_string(i), t, slot);
        Child("Point", anchor->GetTransform(), glm::vec3(0.0f));
        tower->TowerBackBone.emplace_back(&anchor->GetTransform());
    }
}

std::optional<TowerDesc> ParseTower(RecordReader& r, const json& record, Make make) {
    const json* tower = r.Member(record, "Tower", "", Need::Required);
    if (!tower) {
        return std::nullopt;
    }
    // The reader may already hold failures from the theme's earlier figures. Comparing with this
    // count makes the result speak for the tower alone: with two failures before and two after,
    // the tower is sound.
    const int before = r.Failures();
    TowerDesc desc;
    desc.SlotCount = r.Integer(*tower, "SlotCount", "Tower", 6, Need::Required, {2, 32});
    desc.FirstSlotHeight =
        r.Number(*tower, "FirstSlotHeight", "Tower", 0.13f, Need::Required, {-100.0f, 100.0f});
    desc.SlotPitch = r.Number(*tower, "SlotPitch", "Tower", 0.26f, Need::Required, {0.001f, 100.0f});
    desc.Base = ParseParts(r, *tower, "Base", "Tower", Need::Required, make);
    desc.Stick = ParseParts(r, *tower, "Stick", "Tower", Need::Required, make);
    desc.StickTop = ParseParts(r, *tower, "StickTop", "Tower", Need::Optional, make);
    // The collider as a whole may be left out, but once it is there its Size is required; Center
    // falls back to the root's origin.
    if (const json* collider = r.Member(*tower, "Collider", "Tower", Need::Optional)) {
        desc.HasCollider = true;
        desc.ColliderSize = r.Vector<3>(*collider, "Size", "Tower.Collider", glm::vec3(1.0f), Need::Required);
        desc.ColliderCenter =
            r.Vector<3>(*collider, "Center", "Tower.Collider", glm::vec3(0.0f), Need::Optional);
    }
    if (r.Failures() != before) {
        return std::nullopt;
    }
    return desc;
}

// One content record: a JSON object. Reports the problem through `r` otherwise.
bool ParseRecord(RecordReader& r, std::string_view text, std::string_view kind, json& record) {
    // The parser throws on bad input. Catching the library's base exception here turns each kind
    // of parse error into one reported failure, so callers deal with a plain false.
    try {
        record = json::parse(text);
    } catch (const json::exception& error) {
        // Syntax errors, and numbers too large for a double ("1e999").
        r.Fail("", std::string("is not JSON: ") + error.what());
        return false;
    }
    // Text such as [1, 2] or 7 is valid JSON too, but the code that follows looks up named
    // members, which needs an object.
    if (!record.is_object()) {
        r.Fail("", "expected a " + std::string(kind) + " object { ... }");
        return false;
    }
    return true;
}

// ---- the tutorial -------------------------------------------------------------------------------

// What a tutorial record describes: the hand's canvas, the hand and the points of its path.
struct TutorialDesc {
    // The values set here double as fallbacks: ReadTutorial passes several of these fields back in
    // as the default for a key that is left out, so changing one here changes what such a record
    // means.
    int SortingOrder = 0;
    glm::vec2 Reference{1080.0f, 1920.0f};
    float Match = 0.5f;
    float PlaneDistance = 5.0f;
    std::shared_ptr<const engine::Sprite> Hand;
    std::shared_ptr<const engine::Sprite> HandClicked;
    glm::vec2 HandSize{200.0f};
    glm::vec2 HandPivot{0.5f};
    glm::vec2 GlobalOffset{0.0f};
    engine::Color HandColour = engine::Color::White();
    bool FollowPointer = false;
    struct Point {
        int Tower = 0;
        // -1 is what a point holds when its record names no slot. It is also the lowest value the
        // reader accepts, so a record may write it out.
        int Slot = -1;
        glm::vec3 Offset{0.0f};
    };
    std::vector<Point> Points;
};

// Reads a whole tutorial record, collecting problems as it goes. There is no checks-only pass for
// tutorials: the hand's pictures are painted during the read, even if a later figure turns out to
// be wrong.
std::optional<TutorialDesc> ReadTutorial(RecordReader& r, const json& record) {
    TutorialDesc desc;
    if (const json* canvas = r.Member(record, "Canvas", "", Need::Required)) {
        desc.SortingOrder = r.Integer(*canvas, "SortingOrder", "Canvas", 0, Need::Optional, {-1000, 1000});
        desc.Reference =
            r.Vector<2>(*canvas, "ReferenceResolution", "Canvas", desc.Reference, Need::Optional);
        desc.Match = r.Number(*canvas, "MatchWidthOrHeight", "Canvas", 0.5f, Need::Optional, {0.0f, 1.0f});
        desc.PlaneDistance =
            r.Number(*canvas, "PlaneDistance", "Canvas", 5.0f, Need::Optional, {0.01f, 1000.0f});
    }
    if (const json* hand = r.Member(record, "Hand", "", Need::Required)) {
        if (const json* sprite = r.Member(*hand, "Sprite", "Hand", Need::Required)) {
            desc.Hand = ParseSprite(r, *sprite, "Hand.Sprite", Make::Everything);
        }
        if (const json* sprite = r.Member(*hand, "ClickedSprite", "Hand", Need::Optional)) {
            desc.HandClicked = ParseSprite(r, *sprite, "Hand.ClickedSprite", Make::Everything);
        }
        desc.HandSize = r.Vector<2>(*hand, "Size", "Hand", desc.HandSize, Need::Required);
        desc.HandPivot = r.Vector<2>(*hand, "Pivot", "Hand", desc.HandPivot, Need::Optional);
        desc.GlobalOffset = r.Vector<2>(*hand, "GlobalOffset", "Hand", desc.GlobalOffset, Need::Optional);
        desc.HandColour = r.Colour(*hand, "Color", "Hand", desc.HandColour, Need::Optional);
        desc.FollowPointer = r.Boolean(*hand, "FollowPointer", "Hand", false, Need::Optional);
    }
    if (const json* points = r.Array(record, "PathPoints", "", Need::Optional, Entries::Any)) {
        for (std::size_t i = 0; i < points->size(); ++i) {
            const std::string place = RecordReader::Index("PathPoints", i);
            TutorialDesc::Point point;
            point.Tower = r.Integer((*points)[i], "Tower", place, 0, Need::Required, {0, 1000});
            point.Slot = r.Integer((*points)[i], "Slot", place, -1, Need::Optional, {-1, 1000});
            point.Offset = r.Vector<3>((*points)[i], "Offset", place, glm::vec3(0.0f), Need::Optional);
            desc.Points.push_back(point);
        }
    }
    // This looks at the reader's total count, so the reader must come in without failures.
    // ParseTutorialTemplate sees to that by making a new one and stopping if the text does not
    // parse.
    if (r.Failures() > 0) {
        return std::nullopt;
    }
    return desc;
}

// Builds the canvas under the root and, under the canvas, two branches: Path with its points, and
// Hand Mover with the hand inside it. The manager is given the canvas, the points and the hand
// directly, so it need not look them up by name.
void BuildTutorial(const TutorialDesc& desc, engine::GameObject& root) {
    auto* manager = root.AddComponent<TutorialManager>();
    engine::ui::RectTransform* canvasRect = engine::ui::CreateUiObject("Hand Canvas", &root.GetTransform());
    engine::GameObject& canvasObject = canvasRect->GetGameObject();
    auto* canvas = canvasObject.AddComponent<engine::ui::Canvas>();
    canvas->SetRenderMode(engine::ui::RenderMode::ScreenSpaceCamera);
    canvas->SetSortingOrder(desc.SortingOrder);
    canvas->SetPlaneDistance(desc.PlaneDistance);
    auto* scaler = canvasObject.AddComponent<engine::ui::CanvasScaler>();
    scaler->SetScaleMode(engine::ui::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(desc.Reference);
    scaler->SetMatchWidthOrHeight(desc.Match);
    manager->handCanvas = canvas;

    engine::ui::RectTransform* path = engine::ui::CreateUiObject("Path", canvasRect, {0.0f, 0.0f});
    for (std::size_t i = 0; i < desc.Points.size(); ++i) {
        engine::ui::RectTransform* point =
            engine::ui::CreateUiObject("Point " + std::to_string(i), path, {0.0f, 0.0f});
        auto* anchor = point->GetGameObject().AddComponent<TutorialPathPoint>();
        anchor->Tower = desc.Points[i].Tower;
        anchor->Slot = desc.Points[i].Slot;
        anchor->Offset = desc.Points[i].Offset;
        // Points are added in the order of the record, which fixes their order in the manager's
        // list.
        manager->tutorialHandPathPoints.emplace_back(point);
    }

    // The mover has no size and the hand is its child, so the hand's size and pivot can change
    // without shifting the object that carries it.
    engine::ui::RectTransform* mover = engine::ui::CreateUiObject("Hand Mover", canvasRect, {0.0f, 0.0f});
    engine::ui::RectTransform* handRect = engine::ui::CreateUiObject("Hand", mover, desc.HandSize);
    handRect->SetPivot(desc.HandPivot);
    auto* image = handRect->GetGameObject().AddComponent<engine::ui::Image>();
    image->SetColor(desc.HandColour);
    // The hand must never take a touch meant for the board under it.
    image->SetRaycastTarget(false);
    auto* hand = handRect->GetGameObject().AddComponent<TutorialHand>();
    hand->Hand = image;
    hand->GlobalOffset = desc.GlobalOffset;
    if (desc.Hand) {
        hand->HandDefault = *desc.Hand;
    }
    // Without a clicked picture the hand shows its normal one when pressed. HandDefault must be
    // set before this line for that fallback to hold the right picture.
    hand->HandClicked = desc.HandClicked ? *desc.HandClicked : hand->HandDefault;
    // This switches the TutorialHand component, not the image beside it, so a hand that does not
    // follow the pointer can still be drawn.
    hand->SetEnabled(desc.FollowPointer);
    manager->TutorialHand = hand;
}

}  // namespace

// ---- themes -------------------------------------------------------------------------------------

namespace {

// Reads a theme record through `r`. Checks only: the theme's figures, and its kinds without their
// visuals; nothing is registered. Everything: the theme with its templates registered in `world`.
ThemeDataPtr ReadTheme(engine::World* world, RecordReader& r, const json& record, Make make) {
    auto theme = std::make_shared<ThemeData>();
    theme->name = r.String(record, "name", "", "", Need::Required);
    // A missing name also arrives as an empty string. The failure count separates the two cases,
    // so a missing name is reported once and not as empty as well.
    if (theme->name.empty() && r.Failures() == 0) {
        r.Fail("name", "must not be empty");
    }
    theme->Is3D = r.Boolean(record, "Is3D", "", true, Need::Required);
    theme->IsTowerPiecesColorDistinct =
        r.Boolean(record, "IsTowerPiecesColorDistinct", "", false, Need::Optional);
    // A theme with distinct piece colours must bring this sprite, so the flag has to be read
    // first.
    if (const json* sprite = r.Member(record, "DistinctColorBaseSprite", "",
                                      theme->IsTowerPiecesColorDistinct ? Need::Required : Need::Optional)) {
        theme->DistinctColorBaseSprite = ParseSprite(r, *sprite, "DistinctColorBaseSprite", make);
    }
    if (const json* sprite = r.Member(record, "BackgroundSprite", "", Need::Optional)) {
        theme->BackgroundSprite = ParseSprite(r, *sprite, "BackgroundSprite", make);
    }
    theme->BackgroundColor = r.Colour(record, "BackgroundColor", "", engine::Color::White(), Need::Required);
    // Without a colour of its own the ground takes the background's, so that colour must be read
    // before this line.
    theme->GroundColor = r.Colour(record, "GroundColor", "", theme->BackgroundColor, Need::Optional);
    theme->TopPositionOffset =
        r.Number(record, "TopPositionOffset", "", 0.0f, Need::Required, {-10.0f, 10.0f});

    // A failed tower does not end the read. The hoop, preview and kinds are still gone through, so
    // their problems are reported together with the tower's.
    const std::optional<TowerDesc> tower = ParseTower(r, record, make);
    const Parts hoop = ParseParts(r, record, "Hoop", "", Need::Required, make);
    const Parts preview = ParseParts(r, record, "Preview", "", Need::Required, make);
    Parts stripe;
    Parts dots;
    // Marks must be read before the kinds, because each kind is checked against the parts found
    // here. A kind marked Dots in a theme that gives only Stripe parts is refused.
    if (const json* marks = r.Member(record, "Marks", "", Need::Optional)) {
        stripe = ParseParts(r, *marks, "Stripe", "Marks", Need::Optional, make);
        dots = ParseParts(r, *marks, "Dots", "Marks", Need::Optional, make);
    }

    const json* kinds = r.Array(record, "TowerItemDatas", "", Need::Required, Entries::AtLeastOne);
    if (kinds) {
        for (std::size_t i = 0; i < kinds->size(); ++i) {
            const json& kind = (*kinds)[i];
            const std::string place = RecordReader::Index("TowerItemDatas", i);
            TowerItemData data;
            data.Type = r.Integer(kind, "Type", place, 0, Need::Required);
            data.Color = r.Colour(kind, "Color", place, engine::Color::White(), Need::Required);
            const std::string mark = r.String(kind, "Mark", place, "None", Need::Optional);
            if (!ParseHoopMark(mark, data.Mark)) {
                r.Fail(RecordReader::Join(place, "Mark"),
                       "expected \"None\", \"Stripe\" or \"Dots\", found \"" + mark + "\"");
            } else if ((data.Mark == HoopMark::Stripe && stripe.empty()) ||
                       (data.Mark == HoopMark::Dots && dots.empty())) {
                r.Fail(RecordReader::Join(place, "Mark"),
                       std::string("the theme has no \"") + ToString(data.Mark) + "\" parts under \"Marks\"");
            }
            // A kind with a bad mark is added as well. That does no harm to the result, as its
            // failure makes the whole theme null a few lines down.
            theme->TowerItemDatas.push_back(data);
        }
    }
    // Any single failure refuses the whole theme, so nothing is registered for a record that is
    // only partly right. The test of the tower also guards the places below where it is
    // dereferenced.
    if (r.Failures() > 0 || !tower) {
        return nullptr;
    }

    // Set before the checks-only return because the slot count is part of the size that
    // CheckThemeRecord reports.
    theme->SlotCount = tower->SlotCount;
    if (make == Make::ChecksOnly || !world) {
        return theme;
    }
    // The record is sound: register its templates.
    const std::string prefix = "Theme/" + theme->name + "/";
    // The builder keeps its own copy of the description, as it runs long after this function has
    // returned. Copying is cheap: the part lists hold shared pointers, so meshes, sprites and
    // cached materials are shared. The theme keeps the address of the registered template, which
    // must therefore stay in place while the theme is in use.
    theme->Tower = &world->Templates().Register(
        prefix + "Tower", [desc = *tower](engine::GameObject& root) { BuildTower(desc, root); });
    for (std::size_t i = 0; i < theme->TowerItemDatas.size(); ++i) {
        TowerItemData& data = theme->TowerItemDatas[i];
        // Because one branch makes a new empty list, the whole expression yields a temporary copy,
        // which this reference keeps alive to the end of the loop body. The builder below then
        // captures a copy of its own.
        const Parts& mark = data.Mark == HoopMark::Stripe ? stripe
                            : data.Mark == HoopMark::Dots ? dots
                                                          : Parts{};
        // Template names count from 1 while the list counts from 0: the first kind of a theme
        // called Wood is "Theme/Wood/Hoop 1".
        data.Visual =
            &world->Templates().Register(prefix + "Hoop " + std::to_string(i + 1),
                                         [hoop, mark, colour = data.Color](engine::GameObject& root) {
                                             BuildParts(hoop, root.GetTransform(), colour);
                                             // The mark gets the hoop's colour as its kind, which
                                             // is what lets a part tinted Mark choose between
                                             // white and dark ink.
                                             BuildParts(mark, root.GetTransform(), colour);
                                         });
    }
    theme->PreviewObject =
        &world->Templates().Register(prefix + "Preview", [preview](engine::GameObject& root) {
            // The preview belongs to no kind, so white is passed instead. A part tinted Kind comes
            // out white, and one tinted Mark gets the dark ink, since white scores 1 against the
            // limit of 0.62.
            BuildParts(preview, root.GetTransform(), engine::Color::White());
        });
    return theme;
}

}  // namespace

// Runs the full reader without a world, so a record is judged by the same rules as when it is
// built, yet nothing is registered. On success the record keeps its text for BuildTheme to read
// again, along with the name and the counts that level limits need.
std::optional<ThemeRecord> CheckThemeRecord(std::string text, std::string_view file,
                                            std::vector<std::string>& errors) {
    RecordReader r{std::string(file), errors};
    json record;
    if (!ParseRecord(r, text, "theme", record)) {
        return std::nullopt;
    }
    const ThemeDataPtr checked = ReadTheme(nullptr, r, record, Make::ChecksOnly);
    if (!checked) {
        return std::nullopt;
    }
    // The text is moved out last, after the name and counts have been taken from the theme. The
    // parsed record holds its own copies of its strings and does not depend on it.
    return ThemeRecord{.Name = checked->name,
                       .File = std::string(file),
                       .Size = {.KindCount = static_cast<int>(checked->TowerItemDatas.size()),
                                .SlotCount = checked->SlotCount},
                       .Text = std::move(text)};
}

// Parses the kept text afresh and reads it with everything made. Each call registers the theme's
// templates under the same names again, so callers should hold on to the result and not build a
// theme twice.
ThemeDataPtr BuildTheme(engine::World& world, const ThemeRecord& record, std::vector<std::string>& errors) {
    RecordReader r{record.File, errors};
    json parsed;
    if (!ParseRecord(r, record.Text, "theme", parsed)) {
        return nullptr;
    }
    return ReadTheme(&world, r, parsed, Make::Everything);
}

// A record that fails the check is not built, so its problems are not listed a second time. A
// sound one is read twice in this call.
ThemeDataPtr ParseTheme(engine::World& world, std::string_view text, std::string_view file,
                        std::vector<std::string>& errors) {
    const std::optional<ThemeRecord> record = CheckThemeRecord(std::string(text), file, errors);
    return record ? BuildTheme(world, *record, errors) : nullptr;
}

// Collects the themes that pass the check and the problems of those that do not. Both lists can be
// filled at once: one faulty record does not stop the others, so errors alone do not mean there is
// nothing to use.
ThemeRecordsResult ReadThemeRecords(const engine::Resources& resources, std::string_view folder) {
    ThemeRecordsResult result;
    engine::ResourceFolder records = resources.LoadAll(folder);
    if (!records.Ok()) {
        result.Errors.push_back(records.Error);
        return result;
    }
    for (engine::ResourceRecord& text : records.Records) {
        const std::string file = std::string(folder) + "/" + text.Name + ".json";
        std::optional<ThemeRecord> record = CheckThemeRecord(std::move(text.Text), file, result.Errors);
        if (!record) {
            continue;
        }
        // Names must be unique because ReadTheme builds template names from them, and two themes
        // of one name would claim the same templates. The first in the folder's loading order is
        // kept.
        const bool duplicate =
            std::any_of(result.Records.begin(), result.Records.end(),
                        [&](const ThemeRecord& other) { return other.Name == record->Name; });
        if (duplicate) {
            result.Errors.push_back(file + ": name: another theme is already called \"" + record->Name +
                                    "\"; this one is left out");
            continue;
        }
        result.Records.push_back(std::move(*record));
    }
    // An empty folder would otherwise give neither themes nor a reason. If records were there but
    // failed, their own messages already say why, so this one is held back.
    if (result.Records.empty() && result.Errors.empty()) {
        result.Errors.push_back(std::string(folder) + ": holds no theme record");
    }
    return result;
}

// Builds every sound theme at once, with its meshes and pictures. InstallBoardContent differs in
// that it leaves the building to the moment a source is read.
BoardContentResult LoadThemes(engine::World& world, std::string_view folder) {
    ThemeRecordsResult records = ReadThemeRecords(world.GetResources(), folder);
    BoardContentResult result;
    result.Errors = std::move(records.Errors);
    for (const ThemeRecord& record : records.Records) {
        if (ThemeDataPtr theme = BuildTheme(world, record, result.Errors)) {
            result.Themes.push_back(std::move(theme));
        }
    }
    return result;
}

// ---- the tutorial -------------------------------------------------------------------------------

bool ParseTutorialTemplate(engine::World& world, std::string_view text, std::string_view file,
                           std::vector<std::string>& errors) {
    RecordReader r{std::string(file), errors};
    json record;
    if (!ParseRecord(r, text, "tutorial", record)) {
        return false;
    }
    std::optional<TutorialDesc> desc = ReadTutorial(r, record);
    if (!desc) {
        return false;
    }
    // The template goes by the fixed resource name; the file name passed in serves just for
    // messages. The description moves into the builder, so the hand's pictures are painted once,
    // however many tutorials are made from it.
    world.Templates().Register(
        std::string(TutorialResource),
        [desc = std::move(*desc)](engine::GameObject& root) { BuildTutorial(desc, root); });
    return true;
}

bool RegisterTutorialTemplate(engine::World& world, std::vector<std::string>& errors,
                              std::string_view resource) {
    const engine::TextResource text = world.GetResources().LoadText(resource);
    if (!text.Ok()) {
        errors.push_back(text.Error);
        return false;
    }
    return ParseTutorialTemplate(world, text.Text, std::string(resource) + ".json", errors);
}

// ---- scene settings -----------------------------------------------------------------------------

void RegisterSceneSettingsTemplates(engine::World& world) {
    // Registers one settings template for each look. The flag is captured by value because the
    // builders run after this loop is over.
    for (const bool is3D : {true, false}) {
        world.Templates().Register(
            std::string(is3D ? SceneSettings3DTemplate : SceneSettings2DTemplate),
            [is3D](engine::GameObject& root) {
                engine::Transform& t = root.GetTransform();
                engine::GameObject* camera = Child("Camera", t, {0.0f, 0.0f, -10.0f});
                camera->AddComponent<engine::Camera>()->SetOrthographic(!is3D);
                engine::GameObject* light = Child("Light", t, glm::vec3(0.0f));
                // The same angles as the light in CreateBoardStage, so a change to one parts it
                // from the other.
                light->GetTransform().SetEulerAngles({52.0f, -32.0f, 0.0f});
                light->AddComponent<engine::Light>();
                Child("Ground", t, glm::vec3(0.0f));
                // The camera stands at z = -10, so the backdrop is 50 units in front of it. Its
                // sorting layer of -10 also lies below the -2 of the board's floor.
                engine::GameObject* background = Child("Background", t, {0.0f, 0.0f, 40.0f});
                background->AddComponent<engine::SpriteRenderer>()->SetSortingLayer(-10);
            });
    }
}

// Takes the smallest kind count and the smallest slot count separately, so they may come from
// different themes: 8 kinds with 6 slots and 5 kinds with 7 slots give limits of 5 and 6. Zero in
// the limits means nothing found yet, and sizes of zero or less are passed over so that they
// cannot be taken for a minimum.
LevelLimits LevelLimitsFor(const std::vector<ThemeSize>& themes) {
    LevelLimits limits;
    limits.RequireMove = true;
    limits.CheckTutorial = true;
    // The player may switch themes at any time, so a level must fit the smallest of them.
    for (const ThemeSize& theme : themes) {
        if (theme.KindCount > 0 && (limits.KindCount == 0 || theme.KindCount < limits.KindCount)) {
            limits.KindCount = theme.KindCount;
        }
        if (theme.SlotCount > 0 && (limits.MaxHeight == 0 || theme.SlotCount < limits.MaxHeight)) {
            limits.MaxHeight = theme.SlotCount;
        }
    }
    return limits;
}

// Null entries are skipped, so a list with themes that failed to build can be passed as it is.
LevelLimits LevelLimitsFor(const std::vector<ThemeDataPtr>& themes) {
    std::vector<ThemeSize> sizes;
    for (const ThemeDataPtr& theme : themes) {
        if (theme) {
            sizes.push_back(SizeOf(*theme));
        }
    }
    return LevelLimitsFor(sizes);
}

// Gets the limits straight from an assets folder, with its own Resources and no world. Only the
// checks run, so no picture or mesh is made. Faulty records add to the errors and do not count
// towards the limits.
LevelLimits ReadLevelLimits(const std::filesystem::path& assets, std::vector<std::string>& errors) {
    engine::Resources resources;
    resources.SetRoot(assets);
    ThemeRecordsResult records = ReadThemeRecords(resources);
    errors.insert(errors.end(), records.Errors.begin(), records.Errors.end());
    std::vector<ThemeSize> sizes;
    for (const ThemeRecord& record : records.Records) {
        sizes.push_back(record.Size);
    }
    return LevelLimitsFor(sizes);
}

// Readies a manager in order: check the records, hand over the sources, register the scene
// settings and look them up, then register the tutorial. Problems are logged and do not stop the
// rest. The result depends on the themes alone, so a broken tutorial record still gives true.
bool InstallBoardContent(ThemeManager& manager) {
    engine::World& world = manager.GetWorld();
    ThemeRecordsResult records = ReadThemeRecords(world.GetResources());
    for (const std::string& error : records.Errors) {
        engine::Log().Error(error);
    }
    std::vector<ThemeSource> sources;
    sources.reserve(records.Records.size());
    for (ThemeRecord& record : records.Records) {
        ThemeSource source;
        // Name and size are copied here, before the record itself is moved into the function below
        // and left empty.
        source.Name = record.Name;
        source.Size = record.Size;
        // Meshes, pictures and templates are made when this function is called, not now. It refers
        // to the world without owning it, so the world must outlive the manager's sources. The
        // record travels inside the function, since the list it came from ends with this call.
        source.Read = [&world, record = std::move(record)] {
            std::vector<std::string> errors;
            ThemeDataPtr theme = BuildTheme(world, record, errors);
            // The record passed the same reader at start, so only a fault of ours lands here.
            for (const std::string& error : errors) {
                engine::Log().Error(error);
            }
            return theme;
        };
        sources.push_back(std::move(source));
    }
    manager.SetThemeSources(std::move(sources));
    RegisterSceneSettingsTemplates(world);
    // The lookups must follow the registration above, as the templates do not exist under these
    // names before it.
    manager.PrefabSceneSettings3D = world.Templates().Find(SceneSettings3DTemplate);
    manager.PrefabSceneSettings2D = world.Templates().Find(SceneSettings2DTemplate);
    std::vector<std::string> errors;
    RegisterTutorialTemplate(world, errors);
    for (const std::string& error : errors) {
        engine::Log().Error(error);
    }
    return manager.ThemeCount() > 0;
}

}  // namespace zolvane
