#include "game/ui/ScreenBuilder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Random.h"
#include "engine/render/SpriteShapes.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"

namespace zolvane {

namespace {

using engine::Color;
using engine::ui::RectTransform;

// Colours of the interface, kept apart from any theme: white text on dark glass reads on light and
// dark boards alike.
constexpr Color TextColor = Color::FromHex(0xFFFFFFFFu);
constexpr Color PillColor = Color::FromHex(0x1A2A4C99u);
constexpr Color LabelGlass = Color::FromHex(0x1A2A4C99u);
constexpr Color AccentColor = Color::FromHex(0x35C46AFFu);
constexpr Color GemColor = Color::FromHex(0x4FD8F0FFu);
constexpr Color DimColor = Color::FromHex(0x14203C80u);

struct Shapes {
    engine::Sprite Rounded;
    engine::Sprite Circle;
    engine::Sprite Ring;
};

const Shapes& SharedShapes() {
    static const Shapes shapes = [] {
        Shapes s;
        constexpr int Radius = 48;
        s.Rounded = engine::MakeSprite(engine::MakeTexture(engine::MakeRoundedRectImage(128, 128, Radius)),
                                       100.0f, {0.5f, 0.5f}, glm::vec4(static_cast<float>(Radius)));
        s.Circle = engine::MakeSprite(engine::MakeTexture(engine::MakeCircleImage(128)));
        s.Ring = engine::MakeSprite(engine::MakeTexture(engine::MakeRingImage(128, 16.0f)));
        return s;
    }();
    return shapes;
}

// A label on a rounded glass backdrop that fits its text and fades with it, so it reads over any
// board and keeps its backdrop when the label is lent to another screen.
class PillLabel : public engine::ui::Text {
public:
    glm::vec2 Padding{48.0f, 18.0f};

    void Emit(engine::ui::UiEmitter& out) const override {
        const float alpha = EffectiveColor().A;
        if (!GetText().empty() && alpha > 0.0f) {
            const engine::ui::UiRect rect = GetRectTransform().Rect();
            const glm::vec2 size{std::min(PreferredWidth(), rect.Size.x) + Padding.x * 2.0f,
                                 PreferredHeight() + Padding.y * 2.0f};
            const glm::vec2 lo = rect.Center() - size * 0.5f;
            const glm::vec2 hi = lo + size;
            const float radius = std::min(size.x, size.y) * 0.5f;
            const engine::Sprite& sprite = SharedShapes().Rounded;
            const float border = sprite.Border.x / static_cast<float>(sprite.Source->Width());
            float xs[4] = {lo.x, lo.x + radius, hi.x - radius, hi.x};
            float ys[4] = {hi.y, hi.y - radius, lo.y + radius, lo.y};
            // Cell edges on whole pixels, so that no seam shows between the cells.
            const glm::vec2 scale = out.PixelScale();
            for (int i = 0; i < 4; ++i) {
                const glm::vec2 screen = out.ToScreen({xs[i], ys[i]});
                xs[i] += (std::round(screen.x) - screen.x) / std::max(scale.x, 1e-4f);
                ys[i] -= (std::round(screen.y) - screen.y) / std::max(scale.y, 1e-4f);
            }
            const float uv[4] = {0.0f, border, 1.0f - border, 1.0f};
            const Color tint = LabelGlass.WithAlpha(LabelGlass.A * alpha);
            std::vector<engine::ui::UiVertex> vertices;
            std::vector<int> indices;
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 4; ++column) {
                    vertices.push_back({{xs[column], ys[row]}, {uv[column], uv[row]}, tint});
                }
            }
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    const int a = row * 4 + column;
                    indices.insert(indices.end(), {a, a + 1, a + 5, a, a + 5, a + 4});
                }
            }
            out.Triangles(out.Owner().Use(sprite.Source), vertices, indices);
        }
        Text::Emit(out);
    }
};

RectTransform* Panel(const std::string& name, engine::Transform* parent) {
    RectTransform* rect = engine::ui::CreateUiObject(name, parent);
    rect->Stretch();
    return rect;
}

// Anchored at one point of the parent (fractions), with the pivot at the same point.
RectTransform* Place(const std::string& name, engine::Transform* parent, glm::vec2 anchor, glm::vec2 offset,
                     glm::vec2 size) {
    RectTransform* rect = engine::ui::CreateUiObject(name, parent, size);
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot(anchor);
    rect->SetAnchoredPosition(offset);
    return rect;
}

engine::ui::Text* Label(RectTransform& rect, const std::string& text, float size, bool bold = true,
                        bool pill = false) {
    engine::ui::Text* label = pill ? rect.GetGameObject().AddComponent<PillLabel>()
                                   : rect.GetGameObject().AddComponent<engine::ui::Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetBold(bold);
    label->SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    label->SetWrap(engine::ui::HorizontalWrap::Overflow);
    label->SetColor(TextColor);
    label->SetRaycastTarget(false);
    return label;
}

engine::ui::Image* Fill(RectTransform& rect, const Color& color, const engine::Sprite* sprite = nullptr,
                        bool sliced = false) {
    auto* image = rect.GetGameObject().AddComponent<engine::ui::Image>();
    image->SetColor(color);
    if (sprite) {
        image->SetSprite(*sprite);
        image->SetType(sliced ? engine::ui::ImageType::Sliced : engine::ui::ImageType::Simple);
    }
    return image;
}

engine::ui::Button* MakeButton(RectTransform& rect, const Color& color, const engine::Sprite& sprite,
                               bool sliced, const std::string& caption, float captionSize) {
    engine::ui::Image* background = Fill(rect, color, &sprite, sliced);
    auto* button = rect.GetGameObject().AddComponent<engine::ui::Button>();
    button->SetTargetGraphic(background);
    RectTransform* text = engine::ui::CreateUiObject("Caption", &rect);
    text->Stretch();
    Label(*text, caption, captionSize);
    return button;
}

// Keeps the prompt breathing so the player sees where to tap.
void Pulse(engine::ui::Text& label) {
    engine::DOFade(label, 0.55f, 0.9f).SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
}

void BuildStartScreen(StartScreen& screen, RectTransform& root, GameScreen& game) {
    (void)game;
    RectTransform* tapArea = Panel("TapToStart", &root);
    Fill(*tapArea, Color::Clear());
    screen.TapToStart = tapArea->GetGameObject().AddComponent<engine::ui::EventTrigger>();

    RectTransform* prompt = Place("TapToStartLabel", &root, {0.5f, 0.0f}, {0.0f, 110.0f}, {900.0f, 120.0f});
    Pulse(*Label(*prompt, "Tap to start", 72.0f, true, true));

    RectTransform* wrapper = Place("GemCount", &root, {1.0f, 1.0f}, {-40.0f, -40.0f}, {220.0f, 96.0f});
    Fill(*wrapper, PillColor, &SharedShapes().Rounded, true);
    RectTransform* gem = Place("GemIcon", wrapper, {0.0f, 0.5f}, {52.0f, 0.0f}, {46.0f, 46.0f});
    gem->SetPivot({0.5f, 0.5f});
    gem->SetLocalEulerAngles({0.0f, 0.0f, 45.0f});
    Fill(*gem, GemColor);
    RectTransform* count = Place("GemCountText", wrapper, {0.0f, 0.5f}, {100.0f, 0.0f}, {110.0f, 96.0f});
    engine::ui::Text* countText = Label(*count, "0", 54.0f);
    countText->SetAlignment(engine::ui::TextAnchor::MiddleLeft);
    screen.GemCountText = countText;
    screen.GemCountWrapper = &wrapper->GetGameObject();
}

void BuildGameScreen(GameScreen& screen, RectTransform& root) {
    RectTransform* level = Place("LevelNoText", &root, {0.5f, 1.0f}, {0.0f, -165.0f}, {800.0f, 130.0f});
    screen.LevelNoText = Label(*level, "Level 1", 84.0f, true, true);

    RectTransform* retry = Place("Retry", &root, {0.0f, 1.0f}, {48.0f, -165.0f}, {130.0f, 130.0f});
    screen.Retry = MakeButton(*retry, PillColor, SharedShapes().Circle, false, "\u21BB", 84.0f);

    RectTransform* skip = Place("Skip", &root, {1.0f, 1.0f}, {-48.0f, -320.0f}, {220.0f, 110.0f});
    screen.Skip = MakeButton(*skip, PillColor, SharedShapes().Rounded, true, "Skip", 56.0f);
    skip->GetGameObject().SetActive(false);
}

void BuildWinScreen(WinScreen& screen, RectTransform& root, engine::World& world) {
    root.GetGameObject().AddComponent<engine::ui::CanvasGroup>();
    RectTransform* dim = Panel("Dim", &root);
    Fill(*dim, DimColor);

    RectTransform* title = Place("Title", &root, {0.5f, 0.5f}, {0.0f, 260.0f}, {940.0f, 160.0f});
    Label(*title, "Level complete!", 92.0f);

    RectTransform* next = Place("NextLevel", &root, {0.5f, 0.5f}, {0.0f, -180.0f}, {620.0f, 180.0f});
    screen.NextLevel = MakeButton(*next, AccentColor, SharedShapes().Rounded, true, "Next level", 76.0f);
    screen.ConfettiPrefab = &ConfettiTemplate(world);
}

void BuildLoadingScreen(RectTransform& root) {
    RectTransform* spinner = Place("Spinner", &root, {0.5f, 0.5f}, {0.0f, 0.0f}, {160.0f, 160.0f});
    Fill(*spinner, TextColor, &SharedShapes().Ring);
}

template <class T>
T* Screen(const std::string& name, RectTransform& canvas, RectTransform*& root) {
    root = Panel(name, &canvas);
    return root->GetGameObject().AddComponent<T>();
}

}  // namespace

UIManager* BuildScreens(engine::World& world) {
    RectTransform* canvasRect = engine::ui::CreateUiObject("UI", nullptr, {0.0f, 0.0f});
    engine::GameObject& canvasObject = canvasRect->GetGameObject();
    canvasObject.AddComponent<engine::ui::Canvas>();
    auto* scaler = canvasObject.AddComponent<engine::ui::CanvasScaler>();
    scaler->SetReferenceResolution({1080.0f, 1920.0f});
    scaler->SetMatchWidthOrHeight(0.5f);
    auto* manager = canvasObject.AddComponent<UIManager>();

    RectTransform* startRoot = nullptr;
    RectTransform* gameRoot = nullptr;
    RectTransform* winRoot = nullptr;
    RectTransform* skinRoot = nullptr;
    RectTransform* giftRoot = nullptr;
    RectTransform* loadingRoot = nullptr;
    // The game screen comes first so the start screen, which borrows its level label, draws over it.
    GameScreen* game = Screen<GameScreen>("GameScreen", *canvasRect, gameRoot);
    StartScreen* start = Screen<StartScreen>("StartScreen", *canvasRect, startRoot);
    WinScreen* win = Screen<WinScreen>("WinScreen", *canvasRect, winRoot);
    SkinScreen* skins = Screen<SkinScreen>("SkinScreen", *canvasRect, skinRoot);
    GiftScreen* gift = Screen<GiftScreen>("GiftScreen", *canvasRect, giftRoot);
    LoadingScreen* loading = Screen<LoadingScreen>("LoadingScreen", *canvasRect, loadingRoot);

    BuildGameScreen(*game, *gameRoot);
    BuildStartScreen(*start, *startRoot, *game);
    BuildWinScreen(*win, *winRoot, world);
    BuildLoadingScreen(*loadingRoot);

    RectTransform* info = Place("InfoText", canvasRect, {0.5f, 0.0f}, {0.0f, 260.0f}, {840.0f, 160.0f});
    engine::ui::Text* infoText = Label(*info, "", 50.0f, false, true);
    infoText->SetWrap(engine::ui::HorizontalWrap::Wrap);
    infoText->SetColor(TextColor.WithAlpha(0.0f));

    manager->StartScreen = start;
    manager->GameScreen = game;
    manager->WinScreen = win;
    manager->SkinScreen = skins;
    manager->GiftScreen = gift;
    manager->LoadingScreen = loading;
    manager->InfoText = infoText;

    for (RectTransform* hidden : {gameRoot, winRoot, skinRoot, giftRoot, loadingRoot}) {
        hidden->GetGameObject().SetActive(false);
    }
    return manager;
}

const engine::Template& ConfettiTemplate(engine::World& world) {
    if (const engine::Template* existing = world.Templates().Find("Confetti")) {
        return *existing;
    }
    return world.Templates().Register("Confetti", [](engine::GameObject& root) {
        engine::World& w = root.GetWorld();
        auto* rect = root.AddComponent<RectTransform>();
        rect->SetSizeDelta({0.0f, 0.0f});
        auto* canvas = root.AddComponent<engine::ui::Canvas>();
        canvas->SetSortingOrder(10);
        root.AddComponent<engine::ui::CanvasScaler>();
        auto* group = root.AddComponent<engine::ui::CanvasGroup>();
        group->SetBlocksRaycasts(false);
        group->SetInteractable(false);

        static constexpr Color Colors[] = {
            Color::FromHex(0xFF5A5FFFu), Color::FromHex(0xFFC145FFu), Color::FromHex(0x35C46AFFu),
            Color::FromHex(0x4FA3F0FFu), Color::FromHex(0xB46CF0FFu), Color::FromHex(0xFF8FD0FFu),
        };
        engine::Random& random = w.GetRandom();
        constexpr int Pieces = 90;
        for (int i = 0; i < Pieces; ++i) {
            const float x = random.Range(-520.0f, 520.0f);
            const float startY = random.Range(-160.0f, 60.0f);
            RectTransform* piece = Place("Piece", rect, {0.5f, 1.0f}, {x, startY},
                                         {random.Range(18.0f, 30.0f), random.Range(30.0f, 48.0f)});
            piece->SetPivot({0.5f, 0.5f});
            auto* image = Fill(*piece, Colors[i % std::size(Colors)]);
            image->SetRaycastTarget(false);
            const float fall = random.Range(2.2f, 3.4f);
            const float endX = x + random.Range(-160.0f, 160.0f);
            engine::DOAnchorPos(*piece, {endX, -2100.0f}, fall)
                .SetEase(engine::Ease::InSine)
                .SetDelay(random.Range(0.0f, 0.35f));
            engine::DORotate(*piece, {random.Range(-30.0f, 30.0f), 0.0f, random.Range(360.0f, 900.0f)}, fall,
                             engine::RotateMode::FastBeyond360);
        }
    });
}

}  // namespace zolvane
