/*
 * Simulates confetti pieces and turns them into triangles for the interface. On each frame Update
 * throws the first burst if none has happened yet, then Step moves the pieces, and Emit builds a
 * quad for each one still alive. A piece is dead once its Age reaches its Life; dead pieces stay
 * in the vector, skipped, until the next Burst clears it. The template at the end puts the graphic
 * on a canvas of its own.
 */
#include "game/ui/Confetti.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UiStyle.h"

namespace zolvane {

namespace {

constexpr engine::Color Colors[] = {
    engine::Color::FromHex(0xFF5A5FFFu), engine::Color::FromHex(0xFFC145FFu),
    engine::Color::FromHex(0x3DCB73FFu), engine::Color::FromHex(0x4CA6FFFFu),
    engine::Color::FromHex(0xB46CF0FFu), engine::Color::FromHex(0xFF8FD0FFu),
};
// The last part of a piece's life in which it fades out.
constexpr float FadeSeconds = 0.6f;
// Stands in for the graphic's own rectangle in Burst when that has no area, and is also the size
// of the template's root.
constexpr glm::vec2 FallbackSize{1080.0f, 1920.0f};

}  // namespace

void ConfettiParticles::Awake() {
    Graphic::Awake();
    SetRaycastTarget(false);
}

// Replaces whatever pieces are left with a full new set, so calling it again restarts the effect
// instead of adding to it.
void ConfettiParticles::Burst() {
    engine::Random& random = GetWorld().GetRandom();
    engine::ui::UiRect area = GetRectTransform().Rect();
    if (area.Size.x <= 0.0f || area.Size.y <= 0.0f) {
        // Centred on the origin: the corners are (-540, -960) and (540, 960).
        area = {-FallbackSize * 0.5f, FallbackSize};
    }
    auto piece = [&](glm::vec2 position, glm::vec2 velocity, float life) {
        Piece p;
        p.Position = position;
        p.Velocity = velocity;
        p.Round = random.Value() < 0.22f;
        const float width = random.Range(22.0f, 34.0f);
        p.Size = p.Round ? glm::vec2(width) : glm::vec2(width, random.Range(38.0f, 58.0f));
        p.Angle = random.Range(0.0f, 360.0f);
        p.Spin = random.Range(-540.0f, 540.0f);
        // The flip is in radians, a full turn being 6.2832, while Angle and Spin are in degrees.
        p.Flip = random.Range(0.0f, 6.2832f);
        p.FlipSpeed = random.Range(5.0f, 11.0f);
        p.Sway = random.Range(-90.0f, 90.0f);
        p.Life = life;
        p.Tint = Colors[random.Range(0, static_cast<int>(std::size(Colors)))];
        _pieces.push_back(p);
    };
    _pieces.clear();
    for (const float side : {-1.0f, 1.0f}) {
        const float x = side < 0.0f ? area.Min.x : area.Max().x;
        // The corner pieces start 22% of the way up: on the fallback area that is -960 + 422.4 =
        // -537.6.
        const float y = area.Min.y + area.Size.y * 0.22f;
        for (int i = 0; i < CornerPieces; ++i) {
            // Up and inwards, between 55 and 82 degrees above the horizontal.
            const float angle = glm::radians(random.Range(55.0f, 82.0f));
            const float speed = random.Range(2300.0f, 4300.0f);
            // Negating the side aims the throw inwards: from the left edge (side -1) the
            // horizontal speed is positive, from the right edge negative.
            piece({x, y + random.Range(-30.0f, 30.0f)},
                  {-side * std::cos(angle) * speed, std::sin(angle) * speed}, random.Range(2.8f, 4.0f));
        }
    }
    for (int i = 0; i < TopPieces; ++i) {
        // Starting 20 to 400 units above the top edge spreads the moments at which these pieces
        // come into view.
        piece({random.Range(area.Min.x, area.Max().x), area.Max().y + random.Range(20.0f, 400.0f)},
              {random.Range(-120.0f, 120.0f), random.Range(-200.0f, -40.0f)}, random.Range(3.2f, 4.4f));
    }
    // Also set when Burst is called from outside, so the first Update does not throw the set
    // again.
    _burst = true;
}

int ConfettiParticles::AliveCount() const {
    return static_cast<int>(
        std::count_if(_pieces.begin(), _pieces.end(), [](const Piece& p) { return p.Age < p.Life; }));
}

void ConfettiParticles::Update() {
    if (!_burst) {
        Burst();
    }
    Step(GetWorld().GetClock().DeltaTime());
}

void ConfettiParticles::Step(float dt) {
    if (dt <= 0.0f) {
        return;
    }
    // Exponential decay makes the drag independent of the frame rate: with Drag 3 and a step of
    // 0.1 s the velocity keeps about 74%, the same as over ten steps of 0.01 s. Together with
    // Gravity 1500 it holds the fall to about 500 units per second.
    const float keep = std::exp(-Drag * dt);
    const float bottom = GetRectTransform().Rect().Min.y - 100.0f;
    for (Piece& p : _pieces) {
        if (p.Age >= p.Life) {
            continue;
        }
        p.Age += dt;
        p.Velocity.y -= Gravity * dt;
        p.Velocity *= keep;
        p.Flip += p.FlipSpeed * dt;
        // Paper drifts sideways as it tumbles.
        p.Position += (p.Velocity + glm::vec2(std::sin(p.Flip * 0.5f) * p.Sway, 0.0f)) * dt;
        p.Angle += p.Spin * dt;
        // Only a falling piece is retired below the area; one that is still rising may yet come
        // into view.
        if (p.Position.y < bottom && p.Velocity.y < 0.0f) {
            p.Age = p.Life;
        }
    }
}

// Flat and round pieces are gathered separately because they need different textures: plain colour
// for the paper, the circle sprite for the discs. Each group then goes out in one call.
void ConfettiParticles::Emit(engine::ui::UiEmitter& out) const {
    std::vector<engine::ui::UiVertex> flat;
    std::vector<int> flatIndices;
    std::vector<engine::ui::UiVertex> round;
    std::vector<int> roundIndices;
    const engine::Color own = EffectiveColor();
    for (const Piece& p : _pieces) {
        if (p.Age >= p.Life) {
            continue;
        }
        // Full until the last 0.6 s, then linear: a piece with 0.3 s left is at half strength.
        const float fade = std::clamp((p.Life - p.Age) / FadeSeconds, 0.0f, 1.0f);
        const float tumble = std::cos(p.Flip);
        // The back of the paper is a shade darker.
        engine::Color tint = tumble < 0.0f ? p.Tint.Lightened(-0.22f) : p.Tint;
        tint = (tint * own).WithAlpha(tint.A * own.A * fade);
        // The floor of 0.12 keeps a piece seen edge-on as a thin sliver instead of letting it
        // vanish in mid-tumble.
        const glm::vec2 half{p.Size.x * 0.5f * std::max(std::abs(tumble), 0.12f), p.Size.y * 0.5f};
        const float a = glm::radians(p.Angle);
        const glm::vec2 ax{std::cos(a), std::sin(a)};
        const glm::vec2 ay{-ax.y, ax.x};
        auto& vertices = p.Round ? round : flat;
        auto& indices = p.Round ? roundIndices : flatIndices;
        const int base = static_cast<int>(vertices.size());
        const glm::vec2 corners[4] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
        const glm::vec2 uvs[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (int i = 0; i < 4; ++i) {
            const glm::vec2 local = ax * (corners[i].x * half.x) + ay * (corners[i].y * half.y);
            vertices.push_back({p.Position + local, uvs[i], tint});
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2, offset by the vertices
        // already in this group.
        for (const int i : {0, 1, 2, 0, 2, 3}) {
            indices.push_back(base + i);
        }
    }
    out.Triangles(engine::NoTexture, flat, flatIndices);
    if (!round.empty()) {
        out.Triangles(out.Owner().Use(UiStyle::CircleSprite().Source), round, roundIndices);
    }
}

// Looks the name up first, so the builder is registered only when the world does not have it yet.
const engine::Template& ConfettiEffectTemplate(engine::World& world) {
    if (const engine::Template* existing = world.Templates().Find("Confetti")) {
        return *existing;
    }
    return world.Templates().Register("Confetti", [](engine::GameObject& root) {
        auto* rect = root.AddComponent<engine::ui::RectTransform>();
        rect->SetSizeDelta(FallbackSize);
        auto* canvas = root.AddComponent<engine::ui::Canvas>();
        canvas->SetSortingOrder(UiStyle::ConfettiSortingOrder);
        root.AddComponent<engine::ui::CanvasScaler>();
        auto* group = root.AddComponent<engine::ui::CanvasGroup>();
        group->SetBlocksRaycasts(false);
        group->SetInteractable(false);
        engine::ui::RectTransform* pieces = UiStyle::Stretched("Pieces", rect);
        pieces->GetGameObject().AddComponent<ConfettiParticles>();
    });
}

}  // namespace zolvane
