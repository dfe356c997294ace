#include "game/ui/ScreenBuilder.h"

#include <algorithm>
#include <string>

#include "engine/render/SpriteShapes.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/view/Screen.h"
#include "game/collection/CollectionScreens.h"
#include "game/ui/Confetti.h"
#include "game/ui/RatePopup.h"
#include "game/ui/ResolutionFixer.h"
#include "game/ui/Screens.h"
#include "game/ui/SettingManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiStyle.h"

namespace zolvane {

namespace {

using engine::Color;
using engine::ui::RectTransform;
namespace S = UiStyle;

constexpr float CornerButton = 136.0f;
// The row under the corner buttons where the level label sits on the start and game screens; its
// lower edge closes the top rows.
constexpr float LabelHeight = 150.0f;
constexpr float LabelRowY = LabelHeight - ScreenRows::Top;
// The tap-to-start prompt closes the bottom rows; its hand and the skins button stay below it.
constexpr float PromptHeight = 130.0f;
constexpr float PromptY = ScreenRows::Bottom - PromptHeight;
constexpr float InfoHeight = 220.0f;
// Wide enough that each phrase of a notice keeps to one line; within the middle rows of the
// narrowest tall phone.
constexpr float InfoWidth = 940.0f;
// On a wide screen: the label centred in the corner buttons' row, the prompt level with the skins
// button, its hand beside it.
constexpr float WideLabelY = -(S::TopMargin + CornerButton * 0.5f - LabelHeight * 0.5f);
constexpr float WidePromptY = 96.0f;
constexpr glm::vec2 WideHandSpot{410.0f, -90.0f};
// The skins button in the bottom-left corner.
constexpr float SkinsY = 96.0f;
// The game screen's undo beside retry, its hint in the bottom-right corner and the rewind across
// the bottom.
constexpr float UndoGap = 28.0f;
constexpr glm::vec2 UndoSize{210.0f, CornerButton};
constexpr glm::vec2 HintSize{340.0f, CornerButton};
constexpr glm::vec2 RewindSize{900.0f, CornerButton};
constexpr glm::vec2 SkinsSize{200.0f, 210.0f};
// The hand's spot holds it from this height up, and it rises by the travel and back.
constexpr float HandY = 150.0f;
constexpr float HandTravel = StartScreen::HandTravel;
constexpr float HandSize = 170.0f;
// Every control of the rows stays inside them, in either shape.
static_assert(-WideLabelY + LabelHeight <= ScreenRows::WideTop);
static_assert(S::TopMargin + CornerButton <= ScreenRows::WideTop);
static_assert(SkinsY + SkinsSize.y <= ScreenRows::WideBottom && ScreenRows::WideBottom <= ScreenRows::Bottom);
static_assert(HandY + HandTravel + HandSize <= ScreenRows::Bottom);
static_assert(WideHandSpot.y + HandY + HandTravel + HandSize <= ScreenRows::WideBottom);
static_assert(WidePromptY + PromptHeight <= ScreenRows::WideBottom);

// Puts the level label, the prompt and its hand in the rows that suit the screen's shape, again
// whenever the shape changes.
class ScreenRowsLayout : public engine::Behaviour {
public:
    engine::Handle<RectTransform> Label;
    engine::Handle<RectTransform> Prompt;
    engine::Handle<RectTransform> HandSpot;

    void Start() override { Apply(); }
    void Update() override { Apply(); }

private:
    void Apply() {
        const engine::Screen& screen = engine::Screen::Of(GetWorld());
        const bool wide = ScreenRows::IsWide(screen.Width(), screen.Height());
        if (_applied && wide == _wide) {
            return;
        }
        _applied = true;
        _wide = wide;
        if (RectTransform* label = Label.Get()) {
            label->SetAnchoredPosition({0.0f, wide ? WideLabelY : LabelRowY});
        }
        if (RectTransform* prompt = Prompt.Get()) {
            prompt->SetAnchoredPosition({0.0f, wide ? WidePromptY : PromptY});
        }
        if (RectTransform* hand = HandSpot.Get()) {
            hand->SetAnchoredPosition(wide ? WideHandSpot : glm::vec2(0.0f));
        }
    }

    bool _applied = false;
    bool _wide = false;
};

constexpr float ActionY = -330.0f;
constexpr glm::vec2 ActionSize{640.0f, 176.0f};
// A deep blue veil: the board stays visible under the win screen but steps back, far enough that
// white text reads over the lightest board.
constexpr Color WinDim = Color::FromHex(0x1A2150D9u);

const engine::Sprite& HandSprite() {
    static const engine::Sprite sprite = engine::MakeSprite(engine::MakeTexture(engine::MakeHandImage(160)));
    return sprite;
}

// Dark text with a light edge under it: it reads on the light boards of every theme.
engine::ui::Text* InkLabel(RectTransform& rect, const std::string& text, float size) {
    auto* label = static_cast<S::ShadowText*>(S::AddLabel(rect, text, size, S::Ink, true));
    label->ShadowColor = S::Paper.WithAlpha(0.85f);
    label->ShadowOffset = {0.0f, -5.0f};
    return label;
}

// A full-screen layer that also covers the strip a tall display takes from the canvas top.
RectTransform* FullScreen(const std::string& name, engine::Transform* parent) {
    RectTransform* rect = S::Stretched(name, parent);
    rect->GetGameObject().AddComponent<ResolutionFixer>();
    return rect;
}

void BuildGameScreen(GameScreen& screen, RectTransform& root, ScreenRowsLayout& rows) {
    RectTransform* retry = S::Anchored("Retry", &root, {0.0f, 1.0f}, {S::EdgeMargin, -S::TopMargin},
                                       {CornerButton, CornerButton});
    S::ButtonParts retryParts = S::MakeButton(*retry, S::ButtonTone::Plain, "", 0.0f, CornerButton * 0.5f);
    S::AddRetryIcon(*S::Stretched("Icon", retryParts.FaceRect, 26.0f), S::Ink);
    screen.Retry = retryParts.Button;

    RectTransform* skip =
        S::Anchored("Skip", &root, {1.0f, 1.0f}, {-S::EdgeMargin, -S::TopMargin}, {300.0f, CornerButton});
    S::ButtonParts skipParts = S::MakeButton(*skip, S::ButtonTone::Reward, "", 0.0f, CornerButton * 0.5f);
    // A play sign says that skipping plays a video.
    RectTransform* badge =
        S::Anchored("Video", skipParts.FaceRect, {0.0f, 0.5f}, {20.0f, 0.0f}, {80.0f, 80.0f});
    S::AddShape(*badge, S::CircleSprite(), S::Paper);
    S::AddPlayIcon(*S::Stretched("Play", badge, 22.0f), S::Ink);
    RectTransform* caption = S::Stretched("Caption", skipParts.FaceRect);
    caption->SetOffsetMin({112.0f, 0.0f});
    caption->SetOffsetMax({-18.0f, 0.0f});
    S::AddLabel(*caption, "Skip", S::ButtonTextSize - 4.0f, S::Ink, false);
    screen.Skip = skipParts.Button;
    skip->GetGameObject().SetActive(false);

    // Undo in the corner buttons' row, beside retry; faded while there is nothing to take back.
    RectTransform* undo = S::Anchored("Undo", &root, {0.0f, 1.0f},
                                      {S::EdgeMargin + CornerButton + UndoGap, -S::TopMargin}, UndoSize);
    S::ButtonParts undoParts =
        S::MakeButton(*undo, S::ButtonTone::Plain, "Undo", S::CaptionSize + 4.0f, CornerButton * 0.5f);
    undo->GetGameObject().AddComponent<engine::ui::CanvasGroup>();
    screen.Undo = undoParts.Button;

    // The hint in the bottom-right corner, the rows the board leaves free on this screen; a play
    // sign, as on the skip, says that it plays a video.
    RectTransform* hint = S::Anchored("Hint", &root, {1.0f, 0.0f}, {-S::EdgeMargin, SkinsY}, HintSize);
    S::ButtonParts hintParts = S::MakeButton(*hint, S::ButtonTone::Reward, "", 0.0f, CornerButton * 0.5f);
    RectTransform* hintBadge =
        S::Anchored("Video", hintParts.FaceRect, {0.0f, 0.5f}, {20.0f, 0.0f}, {80.0f, 80.0f});
    S::AddShape(*hintBadge, S::CircleSprite(), S::Paper);
    S::AddPlayIcon(*S::Stretched("Play", hintBadge, 22.0f), S::Ink);
    RectTransform* hintCaption = S::Stretched("Caption", hintParts.FaceRect);
    hintCaption->SetOffsetMin({112.0f, 0.0f});
    hintCaption->SetOffsetMax({-18.0f, 0.0f});
    screen.HintText = S::AddLabel(*hintCaption, GameScreen::NoVideoCaption, S::CaptionSize, S::Ink, true);
    screen.HintText->SetWrap(engine::ui::HorizontalWrap::Overflow);
    hint->GetGameObject().AddComponent<engine::ui::CanvasGroup>();
    screen.Hint = hintParts.Button;

    // The way back from a lost board takes the hint's row while the notice stands.
    RectTransform* rewind = S::Anchored("Rewind", &root, {0.5f, 0.0f}, {0.0f, SkinsY}, RewindSize);
    S::ButtonParts rewindParts = S::MakeButton(*rewind, S::ButtonTone::Go, GameScreen::RewindCaption,
                                               S::CaptionSize, CornerButton * 0.5f);
    rewind->GetGameObject().AddComponent<engine::ui::CanvasGroup>();
    screen.Rewind = rewindParts.Button;
    rewind->GetGameObject().SetActive(false);

    // White on a glass pill: the label reads over the board of every theme.
    RectTransform* level =
        S::Anchored("LevelNoText", &root, {0.5f, 1.0f}, {0.0f, LabelRowY}, {900.0f, LabelHeight});
    auto* label = level->GetGameObject().AddComponent<S::BackdropText>();
    label->Padding = {40.0f, 24.0f};
    label->SetText("Level 1");
    label->SetFontSize(92.0f);
    label->SetBold(true);
    label->SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    label->SetWrap(engine::ui::HorizontalWrap::Overflow);
    label->SetColor(S::TextLight);
    label->SetRaycastTarget(false);
    screen.LevelNoText = label;
    rows.Label = level;
}

void BuildStartScreen(StartScreen& screen, RectTransform& root, ScreenRowsLayout& rows) {
    // First, so that every control drawn after it takes its own touches.
    RectTransform* tapArea = FullScreen("TapToStart", &root);
    S::AddFill(*tapArea, Color::Clear());
    screen.TapToStart = tapArea->GetGameObject().AddComponent<engine::ui::EventTrigger>();

    SettingManager* settings = BuildSettingsPanel(root);
    screen.SettingManager = settings;
    screen.Settings = settings->Settings;

    RectTransform* wrapper = S::Anchored("GemCountWrapper", &root, {1.0f, 1.0f},
                                         {-S::EdgeMargin, -S::TopMargin}, {300.0f, CornerButton});
    RectTransform* pillShadow = S::Stretched("Shadow", wrapper);
    pillShadow->SetOffsetMin({0.0f, -10.0f});
    pillShadow->SetOffsetMax({0.0f, -10.0f});
    S::AddRounded(*pillShadow, S::Dim.WithAlpha(0.18f), CornerButton * 0.5f)->SetRaycastTarget(false);
    S::AddRounded(*S::Stretched("Pill", wrapper), S::Paper, CornerButton * 0.5f)->SetRaycastTarget(false);
    S::AddGemIcon(*S::Anchored("GemIcon", wrapper, {0.0f, 0.5f}, {18.0f, 0.0f}, {104.0f, 104.0f}));
    RectTransform* count =
        S::Anchored("GemCountText", wrapper, {1.0f, 0.5f}, {-28.0f, 0.0f}, {160.0f, 110.0f});
    screen.GemCountText = S::AddLabel(*count, "0", 60.0f, S::Ink, false, engine::ui::TextAnchor::MiddleRight);
    // Gifts and videos bring four-digit counts: they grow to the left on one line.
    screen.GemCountText->SetWrap(engine::ui::HorizontalWrap::Overflow);
    screen.GemCountWrapper = &wrapper->GetGameObject();

    RectTransform* skins = S::Anchored("HoopSkins", &root, {0.0f, 0.0f}, {S::EdgeMargin, SkinsY}, SkinsSize);
    S::ButtonParts skinParts = S::MakeButton(*skins, S::ButtonTone::Plain, "", 0.0f, 54.0f);
    RectTransform* hoops = S::Stretched("Icon", skinParts.FaceRect);
    hoops->SetAnchors({0.14f, 0.3f}, {0.86f, 0.96f});
    S::AddHoopsIcon(*hoops);
    RectTransform* skinCaption = S::Stretched("Caption", skinParts.FaceRect);
    skinCaption->SetAnchors({0.0f, 0.02f}, {1.0f, 0.32f});
    S::AddLabel(*skinCaption, "Skins", S::CaptionSize, S::Ink, false);
    screen.HoopSkins = skinParts.Button;

    RectTransform* prompt =
        S::Anchored("TapToStartLabel", &root, {0.5f, 0.0f}, {0.0f, PromptY}, {900.0f, PromptHeight});
    InkLabel(*prompt, "Tap to start", 92.0f);
    screen.TapToStartPrompt = prompt;
    rows.Prompt = prompt;
    // The hand moves inside its spot, which the wide layout moves beside the prompt.
    RectTransform* handSpot =
        S::Anchored("HandSpot", &root, {0.5f, 0.0f}, {0.0f, 0.0f}, {HandSize, HandSize});
    RectTransform* hand = S::Anchored("Hand", handSpot, {0.5f, 0.0f}, {40.0f, HandY}, {HandSize, HandSize});
    S::AddShape(*hand, HandSprite(), S::Paper);
    screen.Hand = hand;
    rows.HandSpot = handSpot;
}

void BuildWinScreen(WinScreen& screen, RectTransform& root, engine::World& world) {
    root.GetGameObject().AddComponent<engine::ui::CanvasGroup>();
    S::AddFill(*FullScreen("Dim", &root), WinDim);
    // Everything laid out from the centre, which a short window scales down to fit.
    RectTransform* content = S::Stretched("Content", &root);
    auto* fit = content->GetGameObject().AddComponent<FitHeight>();
    fit->Extent = WinScreen::HeadExtent;
    screen.ContentFit = fit;
    RectTransform* head = S::Stretched("Head", content);
    screen.Head = head;

    // Slowly turning rays and a soft glow behind the stars.
    RectTransform* rays = S::Centered("Rays", head, {0.0f, 500.0f}, {1400.0f, 1400.0f});
    for (int i = 0; i < 8; ++i) {
        RectTransform* ray = S::Centered("Ray", rays, {0.0f, 0.0f}, {120.0f, 1400.0f});
        ray->SetLocalEulerAngles({0.0f, 0.0f, static_cast<float>(i) * 22.5f});
        S::AddFill(*ray, S::Paper.WithAlpha(0.03f))->SetRaycastTarget(false);
    }
    screen.Rays = rays;
    for (const float size : {620.0f, 480.0f, 340.0f}) {
        S::AddShape(*S::Centered("Glow", head, {0.0f, 500.0f}, {size, size}), S::CircleSprite(),
                    S::Gold.WithAlpha(0.07f));
    }
    struct StarPlace {
        glm::vec2 At;
        float Size;
        float Tilt;
    };
    for (const StarPlace& p :
         {StarPlace{{-215.0f, 455.0f}, 200.0f, 12.0f}, StarPlace{{0.0f, 530.0f}, 270.0f, 0.0f},
          StarPlace{{215.0f, 455.0f}, 200.0f, -12.0f}}) {
        RectTransform* star = S::Centered("Star", head, p.At, {p.Size, p.Size});
        star->SetLocalEulerAngles({0.0f, 0.0f, p.Tilt});
        RectTransform* shade = S::Stretched("Shade", star);
        shade->SetOffsetMin({0.0f, -12.0f});
        shade->SetOffsetMax({0.0f, -12.0f});
        S::AddShape(*shade, S::StarSprite(), S::GoldLip);
        S::AddShape(*S::Stretched("Face", star), S::StarSprite(), S::Gold);
        screen.Stars.emplace_back(star);
    }

    // One line each, their rectangles apart.
    RectTransform* title = S::Centered("Title", head, {0.0f, 230.0f}, {1000.0f, 140.0f});
    S::AddLabel(*title, "Great job!", S::TitleSize + 8.0f);
    RectTransform* subtitle = S::Centered("Subtitle", head, {0.0f, 110.0f}, {1000.0f, 90.0f});
    S::AddLabel(*subtitle, "Level complete", S::BodySize + 4.0f, S::TextLight, true,
                engine::ui::TextAnchor::MiddleCenter, false);

    RectTransform* moves =
        S::Centered("Moves", head, {0.0f, 0.0f}, {WinScreen::MovesWidth, WinScreen::MovesHeight});
    screen.MovesText = S::AddLabel(*moves, "", WinScreen::MovesTextSize, S::Gold, true,
                                   engine::ui::TextAnchor::MiddleCenter, false);
    screen.MovesText->SetWrap(engine::ui::HorizontalWrap::Overflow);

    RectTransform* next = S::Centered("NextLevel", content, {0.0f, ActionY}, ActionSize);
    screen.NextLevel = S::MakeButton(*next, S::ButtonTone::Go, "Next level", S::ButtonTextSize + 6.0f).Button;
    screen.ConfettiPrefab = &ConfettiEffectTemplate(world);
}

void BuildLoadingScreen(RectTransform& root) {
    root.GetGameObject().AddComponent<ResolutionFixer>();
    S::AddFill(root, WinDim.WithAlpha(0.95f));
    // The spinner must stay the screen's first child.
    RectTransform* spinner = S::Centered("Spinner", &root, {0.0f, 40.0f}, {170.0f, 170.0f});
    engine::ui::Image* arc = S::AddShape(*spinner, S::RingSprite(), S::Paper);
    arc->SetType(engine::ui::ImageType::Filled);
    arc->SetFillMethod(engine::ui::FillMethod::Radial360);
    arc->SetFillOrigin(engine::ui::FillOrigin::Top);
    arc->SetFillAmount(0.72f);
    RectTransform* caption = S::Centered("Caption", &root, {0.0f, -120.0f}, {700.0f, 90.0f});
    S::AddLabel(*caption, "Loading", S::BodySize, S::TextLight.WithAlpha(0.9f));
}

template <class T>
T* Screen(const std::string& name, RectTransform& canvas, RectTransform*& root) {
    root = S::Stretched(name, &canvas);
    return root->GetGameObject().AddComponent<T>();
}

}  // namespace

engine::RectF BoardRows(const engine::ui::Canvas& canvas, int width, int height) {
    const glm::vec2 screen{static_cast<float>(width), static_cast<float>(height)};
    const auto* scaler = canvas.GetComponent<engine::ui::CanvasScaler>();
    const float scale = scaler && scaler->Enabled() ? scaler->ComputeScaleFactor(screen) : 1.0f;
    // A tall display's canvas gives up a strip at its top (see ResolutionFixer); the rows are
    // measured from the canvas edges, not the screen's.
    float topStrip = 0.0f;
    float bottomStrip = 0.0f;
    if (const RectTransform* rect = engine::ui::RectOf(canvas.GetGameObject())) {
        topStrip = -(rect->AnchoredPosition().y + rect->SizeDelta().y * (1.0f - rect->Pivot().y));
        bottomStrip = rect->AnchoredPosition().y - rect->SizeDelta().y * rect->Pivot().y;
    }
    const bool wide = ScreenRows::IsWide(width, height);
    const float topRows = wide ? ScreenRows::WideTop : ScreenRows::Top;
    const float bottomRows = wide ? ScreenRows::WideBottom : ScreenRows::Bottom;
    const float top = (topStrip + topRows + ScreenRows::BoardGap) * scale;
    const float bottom = screen.y - (bottomStrip + bottomRows + ScreenRows::BoardGap) * scale;
    return engine::RectF{0.0f, top, screen.x, std::max(0.0f, bottom - top)};
}

UIManager* BuildScreens(engine::World& world) {
    RectTransform* canvasRect = engine::ui::CreateUiObject("UI", nullptr, {1080.0f, 1920.0f});
    engine::GameObject& canvasObject = canvasRect->GetGameObject();
    canvasObject.AddComponent<engine::ui::Canvas>()->SetSortingOrder(S::ScreensSortingOrder);
    auto* scaler = canvasObject.AddComponent<engine::ui::CanvasScaler>();
    scaler->SetReferenceResolution({1080.0f, 1920.0f});
    canvasObject.AddComponent<ResolutionFixer>()->IsMainCanvas = true;
    auto* manager = canvasObject.AddComponent<UIManager>();

    RectTransform* gameRoot = nullptr;
    RectTransform* startRoot = nullptr;
    RectTransform* winRoot = nullptr;
    RectTransform* giftRoot = nullptr;
    RectTransform* skinRoot = nullptr;
    RectTransform* loadingRoot = nullptr;
    // Drawing order: the start screen over the game screen (it borrows the level label), the
    // gift screen over the win screen, the loading screen over everything.
    GameScreen* game = Screen<GameScreen>("GameScreen", *canvasRect, gameRoot);
    StartScreen* start = Screen<StartScreen>("StartScreen", *canvasRect, startRoot);
    WinScreen* win = Screen<WinScreen>("WinScreen", *canvasRect, winRoot);
    GiftScreen* gift = Screen<GiftScreen>("GiftScreen", *canvasRect, giftRoot);
    SkinScreen* skins = Screen<SkinScreen>("SkinScreen", *canvasRect, skinRoot);
    LoadingScreen* loading = Screen<LoadingScreen>("LoadingScreen", *canvasRect, loadingRoot);

    auto* rows = canvasObject.AddComponent<ScreenRowsLayout>();
    BuildGameScreen(*game, *gameRoot, *rows);
    BuildStartScreen(*start, *startRoot, *rows);
    BuildWinScreen(*win, *winRoot, world);
    BuildGiftScreen(*gift, *giftRoot);
    BuildSkinScreen(*skins, *skinRoot, *start);
    BuildLoadingScreen(*loadingRoot);

    // Long messages (a notice about the saved progress) wrap onto more lines. They show in the
    // bottom rows, under the board.
    RectTransform* info =
        S::Anchored("InfoText", canvasRect, {0.5f, 0.0f}, {0.0f, (ScreenRows::Bottom - InfoHeight) * 0.5f},
                    {InfoWidth, InfoHeight});
    engine::ui::Text* infoText = info->GetGameObject().AddComponent<S::BackdropText>();
    infoText->SetFontSize(S::BodySize - 6.0f);
    infoText->SetWrap(engine::ui::HorizontalWrap::Wrap);
    infoText->SetBold(true);
    infoText->SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    infoText->SetRaycastTarget(false);
    infoText->SetColor(S::TextLight.WithAlpha(0.0f));

    manager->InfoText = infoText;
    manager->RatePopupPrefab = &RatePopupTemplate(world);
    manager->StartScreen = start;
    manager->SkinScreen = skins;
    manager->GameScreen = game;
    manager->WinScreen = win;
    manager->GiftScreen = gift;
    manager->LoadingScreen = loading;

    for (RectTransform* hidden : {gameRoot, winRoot, giftRoot, skinRoot, loadingRoot}) {
        hidden->GetGameObject().SetActive(false);
    }
    return manager;
}

}  // namespace zolvane
