#include "game/collection/CollectionScreens.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/PageScrollView.h"
#include "engine/view/Camera.h"
#include "engine/view/Light.h"
#include "game/collection/GiftScreen.h"
#include "game/collection/SkinScreen.h"
#include "game/ui/ResolutionFixer.h"
#include "game/ui/Screens.h"
#include "game/ui/UiStyle.h"

namespace zolvane {

namespace S = UiStyle;
using engine::Color;
using engine::ui::RectTransform;

namespace {

constexpr float PanelHeight = 1570.0f;
constexpr float CloseSize = 150.0f;
constexpr float PreviewSize = 420.0f;
constexpr glm::vec2 ViewportSize{1000.0f, 540.0f};
constexpr float CellSpacing = 36.0f;
constexpr glm::vec2 ActionButtonSize{440.0f, 170.0f};
// The row of the unlock and video buttons, and above it the page tabs, under the grid's lowest
// cells (the grid's rows are centred in the scroll view). Each tab's pill sits in a target of a
// finger's size; the targets keep clear of the buttons, the cells and each other.
constexpr float ActionY = 70.0f;
constexpr glm::vec2 PageTabPillSize{120.0f, 40.0f};
constexpr glm::vec2 PageTabSize{S::MinTouchSize, S::MinTouchSize};
constexpr float PageTabPitch = PageTabPillSize.x + 28.0f;
constexpr float PageTabGap = 4.0f;
constexpr float PageTabY = ActionY + ActionButtonSize.y + PageTabGap + PageTabSize.y * 0.5f;
constexpr float ScrollY = 356.0f;
static_assert(PageTabSize.x + PageTabGap <= PageTabPitch);
// The skin screen sizes its cells so that one spacing is left above and below the two rows.
static_assert(PageTabY + PageTabSize.y * 0.5f + PageTabGap <= ScrollY + CellSpacing);
// The preview stays above the grid's highest cells.
constexpr float PreviewTop = 280.0f;
static_assert(ScrollY + ViewportSize.y - CellSpacing <= PanelHeight - PreviewTop - PreviewSize);

// Page looks: cool grey-blue, violet, gold; a player tells the rarity by the colour at a glance.
// The close button and the type tab carry white on them, so they are deep enough for 4.5:1.
constexpr SkinPageLook CommonLook{Color::FromHex(0xE4ECF4FFu), Color::FromHex(0x67768FFFu),
                                  Color::FromHex(0x68768BFFu)};
constexpr SkinPageLook RareLook{Color::FromHex(0xE6DDF7FFu), Color::FromHex(0x7A4FC9FFu),
                                Color::FromHex(0x8660C9FFu)};
constexpr SkinPageLook LegendaryLook{Color::FromHex(0xFBEBC4FFu), Color::FromHex(0xA26714FFu),
                                     Color::FromHex(0x996C25FFu)};

// A stage far from the board: a camera into its own picture, a light, and the point where skins
// stand, turning. Returns the point's PreviewSkin; the stage root is its parent.
PreviewSkin* BuildStage(const std::string& name, float x, PreviewCameraUI& ui, const Color& background) {
    engine::GameObject* stage = engine::GameObject::Create(name);
    stage->GetTransform().SetPosition({x, 0.0f, 0.0f});
    engine::GameObject* cameraObject = engine::GameObject::Create("PreviewCamera");
    cameraObject->GetTransform().SetParent(&stage->GetTransform(), false);
    // From 3.2 units away, a 24 degree angle spans about 1.36 units at the point (2 x 3.2 x tan
    // 12), which is the room a skin has in the picture.
    cameraObject->GetTransform().SetLocalPosition({0.0f, 0.0f, -3.2f});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetFieldOfView(24.0f);
    camera->SetBackgroundColor(background);
    camera->SetDepth(-10.0f);
    auto* previewCamera = cameraObject->AddComponent<PreviewCamera>();
    // Linked before SetAllUIImages, which takes no argument and so can work only from what the
    // component already holds.
    previewCamera->PreviewCameraUi = &ui;
    previewCamera->SetAllUIImages();
    engine::GameObject* point = engine::GameObject::Create("PreviewSkin");
    point->GetTransform().SetParent(&stage->GetTransform(), false);
    // Stood up and leant back, so that the turn about the vertical shows the ring's faces.
    point->GetTransform().SetLocalEulerAngles({-62.0f, 0.0f, 18.0f});
    auto* rotate = point->AddComponent<RotateAnimation>();
    rotate->Speed = 70.0f;
    return point->AddComponent<PreviewSkin>();
}

// The picture is for looking at only: with raycasts off it does not catch presses or drags meant
// for what lies behind it.
engine::ui::RawImage* AddPreviewImage(RectTransform& rect) {
    auto* image = rect.GetGameObject().AddComponent<engine::ui::RawImage>();
    image->SetRaycastTarget(false);
    return image;
}

SkinDataView* MakeCell(RectTransform& page) {
    RectTransform* cell = engine::ui::CreateUiObject("Skin", &page.GetTransform(), {200.0f, 200.0f});
    auto* view = cell->GetGameObject().AddComponent<SkinDataView>();
    S::ButtonParts parts = S::MakeButton(*cell, S::ButtonTone::Plain, "", 0.0f, 44.0f);
    view->Button = parts.Button;
    view->Face = parts.Face;
    RectTransform* thumb = S::Stretched("Thumbnail", parts.FaceRect, 16.0f);
    view->Thumbnail = S::AddFill(*thumb, Color::White());
    view->Thumbnail->SetRaycastTarget(false);
    RectTransform* question = S::Stretched("QuestionMark", parts.FaceRect, 16.0f);
    // It takes the tap that the locked cell's button refuses.
    S::AddRounded(*question, S::Dim.WithAlpha(0.12f), 30.0f);
    question->GetGameObject().AddComponent<engine::ui::EventTrigger>();
    S::AddLabel(*S::Stretched("Mark", question), "?", 150.0f, S::InkSoft, false);
    view->QuestionMark = &question->GetGameObject();
    view->Disable();
    return view;
}

}  // namespace

void BuildSkinScreen(SkinScreen& screen, RectTransform& root, StartScreen& start) {
    screen.PageLooks = {CommonLook, RareLook, LegendaryLook};
    screen.MainCanvasGroup = root.GetGameObject().AddComponent<engine::ui::CanvasGroup>();
    // The board stays in sight above the panel: a choice shows on it at once.
    RectTransform* veil = S::Stretched("Veil", &root);
    S::AddFill(*veil, S::Dim.WithAlpha(0.25f));

    RectTransform* panel = S::Anchored("Panel", &root, {0.5f, 0.0f}, {0.0f, 0.0f}, {1080.0f, PanelHeight});
    panel->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    panel->SetSizeDelta({0.0f, PanelHeight});
    // The close button juts out above the sheet; the gem counter keeps the top rows.
    auto* fit = panel->GetGameObject().AddComponent<FitBottomSheet>();
    fit->Height = PanelHeight;
    fit->TopRoom = S::TopMargin + 136.0f + 24.0f;
    screen.Panel = panel;
    RectTransform* bg = S::Stretched("PageBg", panel);
    bg->SetOffsetMin({0.0f, -400.0f});
    screen.PageBg = S::AddRounded(*bg, CommonLook.Bg, 70.0f);

    // Between the close button and the gem counter.
    RectTransform* title = S::Anchored("Title", panel, {0.5f, 1.0f}, {0.0f, -40.0f}, {560.0f, 120.0f});
    screen.Title = S::AddLabel(*title, "COMMON", S::TitleSize - 28.0f, S::Ink, false);
    screen.Title->SetWrap(engine::ui::HorizontalWrap::Overflow);

    RectTransform* close =
        S::Anchored("CloseButton", panel, {0.0f, 1.0f}, {S::EdgeMargin, 27.0f}, {CloseSize, CloseSize});
    close->SetPivot({0.0f, 0.5f});
    S::ButtonParts closeParts = S::MakeButton(*close, S::ButtonTone::Plain, "", 0.0f, CloseSize * 0.5f);
    closeParts.Face->SetColor(CommonLook.CloseBg);
    S::AddCloseIcon(*S::Stretched("Icon", closeParts.FaceRect, 36.0f), S::Paper);
    screen.CloseButton = closeParts.Button;
    screen.closeButtonImage = closeParts.Face;

    RectTransform* hoops = S::Anchored("Hoops", panel, {0.5f, 1.0f}, {0.0f, -170.0f}, {300.0f, 96.0f});
    S::ButtonParts hoopParts = S::MakeButton(*hoops, S::ButtonTone::Plain, "Hoops", S::CaptionSize, 48.0f);
    hoopParts.Face->SetColor(CommonLook.ButtonBg);
    if (hoopParts.Caption) {
        hoopParts.Caption->SetColor(S::Paper);
    }
    screen.Hoops = hoopParts.Button;
    screen.HoopsImage = hoopParts.Face;

    // The preview: the stage's picture on a card.
    RectTransform* previewArea = S::Anchored("SkinPreviewScreen", panel, {0.5f, 1.0f}, {0.0f, -PreviewTop},
                                             {PreviewSize, PreviewSize});
    screen.SkinPreviewScreen = previewArea->GetGameObject().AddComponent<engine::ui::CanvasGroup>();
    S::AddRounded(*S::Stretched("Frame", previewArea, -10.0f), S::Paper, 60.0f)->SetRaycastTarget(false);
    RectTransform* picture = S::Stretched("Picture", previewArea, 10.0f);
    AddPreviewImage(*picture);
    auto* previewUi = picture->GetGameObject().AddComponent<PreviewCameraUI>();
    PreviewSkin* preview = BuildStage("SkinPreviewEnvironment", SkinStageX, *previewUi, S::Paper);
    screen.PreviewSkin = preview;
    screen.SkinPreviewEnvironment = preview->GetTransform().Parent();

    // Three pages side by side in a scroll view that rests on whole pages.
    RectTransform* viewport =
        S::Anchored("Scroll", panel, {0.5f, 0.0f}, {0.0f, ScrollY}, {ViewportSize.x, ViewportSize.y});
    S::AddFill(*viewport, Color::Clear());
    auto* scroll = viewport->GetGameObject().AddComponent<engine::ui::PageScrollView>();
    RectTransform* content = S::Stretched("Content", viewport);
    scroll->SetContent(content);
    screen.Scroll = scroll;
    for (int page = 0; page < SkinScreen::PageCount; ++page) {
        static const char* const Names[] = {"CommonPage", "RarePage", "LegendaryPage"};
        RectTransform* pageRect =
            engine::ui::CreateUiObject(Names[page], &content->GetTransform(), ViewportSize);
        auto* grid = pageRect->GetGameObject().AddComponent<engine::ui::GridLayoutGroup>();
        grid->SetSpacing({CellSpacing, CellSpacing});
        grid->SetConstraint(engine::ui::GridConstraint::FixedColumnCount);
        grid->SetConstraintCount(3);
        grid->SetChildAlignment(engine::ui::TextAnchor::MiddleCenter);
        screen.Pages[static_cast<std::size_t>(page)] = pageRect;
    }
    screen.ItemPrefab = [](RectTransform& page) { return MakeCell(page); };

    // The page tabs between the grid and the buttons, in the rarities' colours.
    for (int page = 0; page < SkinScreen::PageCount; ++page) {
        static const char* const TabNames[] = {"CommonTab", "RareTab", "LegendaryTab"};
        const float x = (static_cast<float>(page) - 1.0f) * PageTabPitch;
        RectTransform* tab = S::Anchored(TabNames[page], panel, {0.5f, 0.0f}, {x, PageTabY}, PageTabSize);
        tab->SetPivot({0.5f, 0.5f});
        S::ButtonParts parts =
            S::MakePaddedButton(*tab, PageTabPillSize, S::ButtonTone::Plain, PageTabPillSize.y * 0.5f);
        parts.Face->SetColor(screen.PageLooks[static_cast<std::size_t>(page)].ButtonBg);
        screen.PageTabs[static_cast<std::size_t>(page)] = parts.Button;
        screen.PageTabPills[static_cast<std::size_t>(page)] = tab->GetTransform().Find("Look");
    }

    // Unlock for gems on the left, a video for gems on the right.
    RectTransform* unlock =
        S::Anchored("UnlockRandomButton", panel, {0.5f, 0.0f}, {-250.0f, ActionY}, ActionButtonSize);
    S::ButtonParts unlockParts = S::MakeButton(*unlock, S::ButtonTone::Go, "", 0.0f);
    screen.UnlockRandomButton = unlockParts.Button;
    screen.UnlockButtonImage = unlockParts.Face;
    screen.UnlockButtonDefaultSprite = S::Primary;
    RectTransform* unlockCaption =
        S::Anchored("Caption", unlockParts.FaceRect, {0.0f, 0.5f}, {30.0f, 22.0f}, {220.0f, 70.0f});
    S::AddLabel(*unlockCaption, "Unlock", S::CaptionSize, S::Ink, false, engine::ui::TextAnchor::MiddleLeft);
    S::AddGemIcon(*S::Anchored("Gem", unlockParts.FaceRect, {0.0f, 0.5f}, {24.0f, -34.0f}, {70.0f, 70.0f}));
    RectTransform* cost =
        S::Anchored("UnlockCostText", unlockParts.FaceRect, {0.0f, 0.5f}, {100.0f, -34.0f}, {220.0f, 70.0f});
    screen.UnlockCostText =
        S::AddLabel(*cost, "500", S::BodySize, S::Ink, false, engine::ui::TextAnchor::MiddleLeft);

    RectTransform* watch =
        S::Anchored("WatchButton", panel, {0.5f, 0.0f}, {250.0f, ActionY}, ActionButtonSize);
    S::ButtonParts watchParts = S::MakeButton(*watch, S::ButtonTone::Reward, "", 0.0f);
    screen.WatchButton = watchParts.Button;
    RectTransform* badge =
        S::Anchored("Video", watchParts.FaceRect, {0.0f, 0.5f}, {24.0f, 0.0f}, {96.0f, 96.0f});
    S::AddShape(*badge, S::CircleSprite(), S::Paper);
    S::AddPlayIcon(*S::Stretched("Play", badge, 26.0f), S::Ink);
    S::AddGemIcon(*S::Anchored("Gem", watchParts.FaceRect, {0.0f, 0.5f}, {132.0f, 0.0f}, {80.0f, 80.0f}));
    RectTransform* prize =
        S::Anchored("WatchPrizeText", watchParts.FaceRect, {0.0f, 0.5f}, {216.0f, 0.0f}, {200.0f, 90.0f});
    screen.WatchPrizeText =
        S::AddLabel(*prize, "250", S::BodySize + 6.0f, S::Ink, false, engine::ui::TextAnchor::MiddleLeft);
    // While no video is on offer: a veil over the button with a turning spinner (its first child)
    // in the play sign's place, clear of the prize.
    RectTransform* loading = S::Stretched("Loading", watchParts.FaceRect);
    screen.watchButtonLoading = S::AddRounded(*loading, S::Dim.WithAlpha(0.55f), 40.0f);
    RectTransform* spinner =
        S::Anchored("Spinner", loading, {0.0f, 0.5f}, {24.0f + 48.0f, 0.0f}, {96.0f, 96.0f});
    // It turns about its own centre.
    spinner->SetPivot({0.5f, 0.5f});
    engine::ui::Image* arc = S::AddShape(*spinner, S::RingSprite(), S::Paper);
    arc->SetType(engine::ui::ImageType::Filled);
    arc->SetFillMethod(engine::ui::FillMethod::Radial360);
    arc->SetFillOrigin(engine::ui::FillOrigin::Top);
    arc->SetFillAmount(0.72f);
    arc->SetRaycastTarget(false);

    if (start.GemCountWrapper) {
        screen.GemPanel = &start.GemCountWrapper->GetTransform();
    }
}

void BuildGiftScreen(GiftScreen& screen, RectTransform& root) {
    // No backdrop of its own: the win screen's stars, title and confetti stay in view above it.
    root.GetGameObject().AddComponent<engine::ui::CanvasGroup>();
    // Everything laid out from the centre, which a short window scales down to fit: the lowest
    // button's bottom edge is the farthest.
    RectTransform* content = S::Stretched("Content", &root);
    content->GetGameObject().AddComponent<FitHeight>()->Extent = GiftScreen::ContentExtent;

    // The gift: a skin's preview, or a wrapped surprise.
    constexpr float CardSize = 440.0f;
    RectTransform* card =
        S::MakeCard("GiftPreviewEnvironment", content, {0.0f, GiftScreen::CardTop - CardSize * 0.5f},
                    {CardSize, CardSize}, 60.0f);
    RectTransform* picture = S::Stretched("SkinPreview", card, 14.0f);
    AddPreviewImage(*picture);
    auto* previewUi = picture->GetGameObject().AddComponent<PreviewCameraUI>();
    PreviewSkin* preview = BuildStage("GiftPreviewStage", GiftStageX, *previewUi, S::Paper);
    screen.PreviewSkin = preview;
    screen.GiftPreviewEnvironment = preview->GetTransform().Parent();
    screen.skinPreview = &picture->GetGameObject();
    RectTransform* surprise = S::Stretched("RandomGiftPreview", card, 20.0f);
    S::AddGiftIcon(*S::Centered("Gift", surprise, {0.0f, 20.0f}, {300.0f, 300.0f}));
    S::AddLabel(*S::Anchored("Caption", surprise, {0.5f, 0.0f}, {0.0f, 0.0f}, {400.0f, 70.0f}),
                "Surprise gift", S::CaptionSize, S::Ink, false);
    screen.randomGiftPreview = &surprise->GetGameObject();
    for (const int amount : {500, 1000}) {
        RectTransform* wrapper = S::Stretched(amount == 500 ? "GiftGem500" : "GiftGem1000", card, 20.0f);
        S::AddGemIcon(*S::Centered("Gem", wrapper, {0.0f, 40.0f},
                                   {amount == 500 ? 220.0f : 270.0f, amount == 500 ? 220.0f : 270.0f}));
        S::AddLabel(*S::Anchored("Amount", wrapper, {0.5f, 0.0f}, {0.0f, 0.0f}, {400.0f, 90.0f}),
                    std::string(amount == 500 ? "+500" : "+1000"), S::HeadingSize, S::Ink, false);
        (amount == 500 ? screen.GiftGem500Wrapper : screen.GiftGem1000Wrapper) = &wrapper->GetGameObject();
    }

    // The bar: a track, its fill growing from the left, and the number.
    RectTransform* bar = S::Centered("ProgressBar", content, {0.0f, -470.0f},
                                     {GiftScreen::FillWidth + 24.0f, GiftScreen::FillHeight + 24.0f});
    screen.progressBarPivot = bar;
    // A light track: the dark number reads on it and on the gold fill alike.
    S::AddRounded(*bar, S::PaperShade, 55.0f)->SetRaycastTarget(false);
    RectTransform* fill =
        S::Anchored("Fill", bar, {0.0f, 0.5f}, {12.0f, 0.0f}, {0.0f, GiftScreen::FillHeight});
    screen.FillImage = S::AddRounded(*fill, S::Gold, 43.0f);
    screen.FillImage->SetRaycastTarget(false);
    RectTransform* amount = S::Stretched("ProgressAmount", bar);
    screen.ProgressAmount = S::AddLabel(*amount, "%0", S::BodySize, S::Ink, false);

    const auto action = [content](const std::string& name, float y, S::ButtonTone tone,
                                  const std::string& caption) {
        RectTransform* rect = S::Centered(name, content, {0.0f, y}, {620.0f, 170.0f});
        rect->GetGameObject().AddComponent<BannerClearance>();
        return S::MakeButton(*rect, tone, caption, S::ButtonTextSize + 2.0f).Button;
    };
    screen.Claim = action("Claim", -640.0f, S::ButtonTone::Reward, "Claim");
    // A play sign says that claiming plays a video.
    if (auto* claimRect = engine::ui::RectOf(screen.Claim->GetGameObject())) {
        RectTransform* badge = S::Anchored("Video", claimRect, {0.0f, 0.5f}, {34.0f, 6.0f}, {96.0f, 96.0f});
        S::AddShape(*badge, S::CircleSprite(), S::Paper)->SetRaycastTarget(false);
        S::AddPlayIcon(*S::Stretched("Play", badge, 26.0f), S::Ink);
    }
    screen.UseSkin = action("UseSkin", -640.0f, S::ButtonTone::Go, "Use skin");
    screen.GetMoreProgress = action("GetMoreProgress", -640.0f, S::ButtonTone::Info, "More progress");
    screen.TapToContinue = action("TapToContinue", -830.0f, S::ButtonTone::Go, "Continue");
    // The give-up is a plain caption, faint, so that it never reads as the way on.
    RectTransform* lose = S::Centered("LoseGift", content, {0.0f, -820.0f}, {520.0f, 110.0f});
    lose->GetGameObject().AddComponent<BannerClearance>();
    S::AddFill(*lose, Color::Clear());
    screen.LoseGift = lose->GetGameObject().AddComponent<engine::ui::Button>();
    S::AddLabel(*S::Stretched("Label", lose), "No, thanks", S::BodySize, S::TextLight, true);

    // The gem burst flies from the gift to the gem counter at the top right.
    RectTransform* spawn = S::Centered("GemSpawnPosition", content, {0.0f, -170.0f}, {10.0f, 10.0f});
    screen.GemSpawnPosition = spawn;
    RectTransform* target = S::Anchored("GemLerpPosition", &root, {1.0f, 1.0f},
                                        {-S::EdgeMargin - 230.0f, -S::TopMargin - 75.0f}, {10.0f, 10.0f});
    screen.GemLerpPosition = target;
    for (int i = 0; i < 12; ++i) {
        RectTransform* gem = S::Centered("FloatingGem", content, {0.0f, -170.0f}, {190.0f, 190.0f});
        S::AddGemIcon(*gem);
        gem->GetGameObject().SetActive(false);
        screen.FloatingGems.emplace_back(&gem->GetGameObject());
    }
}

}  // namespace zolvane
