// The board and the screens share the screen without covering each other: in the real game, on the
// display shapes the game ships to, every tower (with a hoop lifted over it) stays on screen and
// clear of the labels and buttons of the start and game screens, the rows of towers and the bases
// within a row keep gaps, and on windows wider than tall the floor fills the picture.

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/headless/Headless.h"
#include "backends/headless/Png.h"
#include "engine/app/Random.h"
#include "engine/render/DrawList.h"
#include "engine/render/Mesh.h"
#include "engine/render/PlatformEvents.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/view/Camera.h"
#include "engine/view/MeshRenderer.h"
#include "engine/view/Screen.h"
#include "engine/view/SpriteRenderer.h"
#include "game/board/Level.h"
#include "game/board/ThemeManager.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/collection/GiftScreen.h"
#include "game/collection/SkinManager.h"
#include "game/collection/SkinScreen.h"
#include "game/ui/RatePopup.h"
#include "game/ui/ResolutionFixer.h"
#include "game/ui/ScreenBuilder.h"
#include "game/ui/Screens.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/ads/AdOverlayPresenter.h"
#include "tests/game/ui/ScreensTestSupport.h"

namespace zolvane {
namespace {

using testing::ScreensGame;
using testing::ScreensGameOptions;

struct Box {
    float Left = std::numeric_limits<float>::max();
    float Top = std::numeric_limits<float>::max();
    float Right = std::numeric_limits<float>::lowest();
    float Bottom = std::numeric_limits<float>::lowest();

    void Add(glm::vec2 p) {
        Left = std::min(Left, p.x);
        Right = std::max(Right, p.x);
        Top = std::min(Top, p.y);
        Bottom = std::max(Bottom, p.y);
    }
    void AddBox(const Box& b) {
        Add(glm::vec2(b.Left, b.Top));
        Add(glm::vec2(b.Right, b.Bottom));
    }
    bool Overlaps(const Box& b) const {
        return Left < b.Right && b.Left < Right && Top < b.Bottom && b.Top < Bottom;
    }
    float CentreX() const { return (Left + Right) * 0.5f; }
};

Box BoxOf(const engine::RectF& r) {
    Box b;
    b.Add(glm::vec2(r.X, r.Y));
    b.Add(glm::vec2(r.X + r.Width, r.Y + r.Height));
    return b;
}

std::string Describe(const Box& b) {
    std::ostringstream out;
    out << "[" << static_cast<int>(b.Left) << ", " << static_cast<int>(b.Top) << " .. "
        << static_cast<int>(b.Right) << ", " << static_cast<int>(b.Bottom) << "]";
    return out.str();
}

// The screen box of every mesh and sprite drawn under `t`, each shifted by `shift` in the world.
void AddDrawn(const engine::Camera& camera, const engine::Transform& t, glm::vec3 shift, Box& out) {
    const engine::GameObject& object = t.GetGameObject();
    if (!object.ActiveInHierarchy()) {
        return;
    }
    std::vector<glm::vec3> corners;
    const glm::mat4& model = t.LocalToWorldMatrix();
    const auto addCorners = [&](glm::vec3 min, glm::vec3 max) {
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 c{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
            corners.emplace_back(glm::vec3(model * glm::vec4(c, 1.0f)) + shift);
        }
    };
    const auto* filter = object.GetComponent<engine::MeshFilter>();
    const auto* mesh = object.GetComponent<engine::MeshRenderer>();
    if (mesh && mesh->Enabled() && filter && filter->SharedMesh()) {
        glm::vec3 min;
        glm::vec3 max;
        filter->SharedMesh()->BoundingBox(min, max);
        addCorners(min, max);
    }
    const auto* sprite = object.GetComponent<engine::SpriteRenderer>();
    if (sprite && sprite->Enabled() && sprite->GetSprite()) {
        const glm::vec2 size = sprite->GetSprite()->WorldSize();
        const glm::vec2 pivot = sprite->GetSprite()->Pivot;
        addCorners({-pivot.x * size.x, -pivot.y * size.y, 0.0f},
                   {(1.0f - pivot.x) * size.x, (1.0f - pivot.y) * size.y, 0.0f});
    }
    for (const glm::vec3& c : corners) {
        const glm::vec3 s = camera.WorldToScreenPoint(c);
        out.Add(glm::vec2(s.x, s.y));
    }
    for (const engine::Transform* child : t.Children()) {
        AddDrawn(camera, *child, shift, out);
    }
}

struct TowerBoxes {
    Box Resting;  // base, sticks and hoops as they stand
    Box Lifted;   // with the top hoop lifted over the tower as well
    Box Base;
    float Depth = 0.0f;  // row key: world z (solid look) or y (flat look)
};

std::vector<TowerBoxes> MeasureTowers(const Level& level) {
    const engine::Camera& camera = *engine::Camera::Main();
    // A hoop of the board, to lift over every tower.
    const TowerItem* hoop = nullptr;
    for (const auto& handle : level.Towers()) {
        if (handle.Get() && handle.Get()->ItemStack.Peek()) {
            hoop = handle.Get()->ItemStack.Peek();
            break;
        }
    }
    std::vector<TowerBoxes> towers;
    for (const auto& handle : level.Towers()) {
        const Tower& tower = *handle.Get();
        TowerBoxes boxes;
        AddDrawn(camera, tower.GetTransform(), glm::vec3(0.0f), boxes.Resting);
        boxes.Lifted = boxes.Resting;
        if (hoop) {
            const glm::vec3 lift = tower.TopPosition() - hoop->GetTransform().Position();
            AddDrawn(camera, hoop->GetTransform(), lift, boxes.Lifted);
        }
        if (const engine::Transform* base = tower.Base.Get()) {
            AddDrawn(camera, *base, glm::vec3(0.0f), boxes.Base);
        }
        const glm::vec3 at = tower.GetTransform().Position();
        boxes.Depth = level.IsLevel3D() ? at.z : at.y;
        towers.push_back(boxes);
    }
    return towers;
}

// What the screens draw that the board must keep clear of, named for the messages.
using Controls = std::map<std::string, Box>;

void AddControl(Controls& controls, const std::string& name, const engine::GameObject& object) {
    const engine::ui::RectTransform* rect = engine::ui::RectOf(object);
    ASSERT_NE(rect, nullptr) << name;
    controls[name].AddBox(BoxOf(rect->ScreenRect()));
}

// The start screen's controls over a second, so that the pulsing prompt and the moving hand are
// taken at their largest, then the game screen's once the level has started (by a tap above a
// banner of `bannerPixels`).
Controls MeasureControls(ScreensGame& game, float bannerPixels) {
    Controls controls;
    StartScreen& start = *game.Ui().StartScreen;
    GameScreen& play = *game.Ui().GameScreen;
    const engine::GameObject& startRoot = start.GetGameObject();
    for (int frame = 0; frame < 60; ++frame) {
        game.Step();
        for (const char* name : {"TapToStartLabel", "HandSpot/Hand"}) {
            const engine::Transform* child = startRoot.GetTransform().Find(name);
            EXPECT_NE(child, nullptr) << name;
            if (child) {
                AddControl(controls, name, child->GetGameObject());
            }
        }
    }
    AddControl(controls, "Skins", start.HoopSkins->GetGameObject());
    AddControl(controls, "Settings", start.Settings->GetGameObject());
    AddControl(controls, "Gems", *start.GemCountWrapper);
    AddControl(controls, "Level label (start)", play.LevelNoText->GetGameObject());
    const engine::Screen& screen = engine::Screen::Of(game.World());
    // Above the banner, which takes the presses on its strip.
    testing::Tap(game.World(), testing::OpenSpace * glm::vec2(static_cast<float>(screen.Width()) / 540.0f,
                                                              static_cast<float>(screen.Height()) / 960.0f) -
                                   glm::vec2(0.0f, bannerPixels));
    AddControl(controls, "Retry", play.Retry->GetGameObject());
    AddControl(controls, "Skip", play.Skip->GetGameObject());
    AddControl(controls, "Level label (game)", play.LevelNoText->GetGameObject());
    AddControl(controls, "Undo", play.Undo->GetGameObject());
    AddControl(controls, "Hint", play.Hint->GetGameObject());
    // The rewind takes the hint's row while the stuck notice stands.
    play.SetRewindOffered(true);
    AddControl(controls, "Rewind", play.Rewind->GetGameObject());
    play.SetRewindOffered(false);
    return controls;
}

struct Display {
    int Width;
    int Height;
    // When set, the game starts at this size and its window is then resized.
    int StartWidth = 0;
    int StartHeight = 0;
    // A banner of this many points shows at the bottom, as the ad network reports it.
    float Banner = 0.0f;
};

// Every shape the game ships to, with and without a banner, and windows resized after the start.
const Display Displays[] = {{1080, 1920},
                            {540, 960},
                            {1080, 2400},
                            {1536, 2048},
                            {1080, 700},
                            {900, 600},
                            {1080, 700, 540, 960},
                            {540, 960, 900, 600},
                            {540, 960, 0, 0, 50.0f},
                            {1080, 2400, 0, 0, 50.0f},
                            {1080, 700, 0, 0, 50.0f},
                            {1080, 700, 540, 960, 50.0f},
                            {540, 960, 0, 0, 90.0f},
                            {1280, 720}};

TEST(BoardLayout, TowersStayClearOfTheControlsAndOfEachOther) {
    const auto& displays = Displays;
    for (const Display& display : displays) {
        ScreensGameOptions options;
        options.StoredLevel = 2;
        options.SkipOffered = true;
        options.Width = display.StartWidth > 0 ? display.StartWidth : display.Width;
        options.Height = display.StartHeight > 0 ? display.StartHeight : display.Height;
        ScreensGame game(options);
        if (display.Banner > 0.0f) {
            game.Manager().OnBannerShown(display.Banner);
        }
        game.Session->SetScreenSize(display.Width, display.Height);
        game.Step();
        // The controls glide clear of a banner that comes; measured once they are there.
        game.StepSeconds(ResolutionFixer::BannerGlideSeconds);
        std::string size = std::to_string(display.Width) + "x" + std::to_string(display.Height);
        if (display.StartWidth > 0) {
            size += " resized from " + std::to_string(display.StartWidth) + "x" +
                    std::to_string(display.StartHeight);
        }
        if (display.Banner > 0.0f) {
            size += " with a banner of " + std::to_string(static_cast<int>(display.Banner)) + " points";
        }
        // The strip the banner covers, full width at the bottom (the screen's 160 dpi make a point
        // a pixel); no control of the screens lies under it.
        const float bannerPixels =
            display.Banner * engine::Screen::Of(game.World()).Dpi() / engine::Screen::DefaultDpi;
        const Box banner = BoxOf({0.0f, static_cast<float>(display.Height) - bannerPixels,
                                  static_cast<float>(display.Width), bannerPixels});
        Controls controls = MeasureControls(game, bannerPixels);
        if (display.Banner > 0.0f) {
            for (const auto& [name, control] : controls) {
                EXPECT_FALSE(control.Overlaps(banner))
                    << size << ": " << name << " " << Describe(control) << " under the banner";
            }
            controls["Banner"] = banner;
        }
        ASSERT_TRUE(game.Ui().GameScreen->Skip->GetGameObject().ActiveSelf()) << size;
        // The game screen's buttons keep clear of each other (the level label's box is wider than
        // its pill, and on wide windows shares their row) and are targets of at least 9 mm a side.
        const float nineMm = 9.0f / 25.4f * engine::Screen::Of(game.World()).Dpi();
        for (const char* name : {"Undo", "Hint", "Rewind", "Retry", "Skip"}) {
            const Box& button = controls.at(name);
            EXPECT_GE(button.Right - button.Left, nineMm) << size << ": " << name << " " << Describe(button);
            EXPECT_GE(button.Bottom - button.Top, nineMm) << size << ": " << name << " " << Describe(button);
            EXPECT_TRUE(button.Left >= 0.0f && button.Top >= 0.0f &&
                        button.Right <= static_cast<float>(display.Width) &&
                        button.Bottom <= static_cast<float>(display.Height))
                << size << ": " << name << " " << Describe(button) << " leaves the window";
            for (const char* other : {"Undo", "Hint", "Rewind", "Retry", "Skip"}) {
                const bool together = std::string(name) == other ||
                                      (std::string(name) == "Rewind" && std::string(other) == "Hint") ||
                                      (std::string(name) == "Hint" && std::string(other) == "Rewind");
                if (!together) {
                    EXPECT_FALSE(button.Overlaps(controls.at(other)))
                        << size << ": " << name << " " << Describe(button) << " over " << other << " "
                        << Describe(controls.at(other));
                }
            }
        }

        // Every tower count of the level file, at its tallest.
        std::map<std::size_t, int> shapes;
        const auto& levels = game.Manager().LevelManager->Levels();
        for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
            const LevelData& data = levels[static_cast<std::size_t>(i)];
            const auto found = shapes.find(data.Towers.size());
            if (found == shapes.end() ||
                data.Towers[0].size() > levels[static_cast<std::size_t>(found->second)].Towers[0].size()) {
                shapes[data.Towers.size()] = i;
            }
        }
        for (const std::string theme : {"def", "Paper"}) {
            for (const auto& [count, index] : shapes) {
                game.Manager().ThemeManager->SetTheme(theme);
                game.Manager().LevelManager->CreateLevel(index);
                game.Step(2);
                const Level& level = *game.Manager().LevelManager->CurrentLevel();
                const std::string what = size + " " + theme + " " + std::to_string(count) + " towers";
                SCOPED_TRACE(what);
                const std::vector<TowerBoxes> towers = MeasureTowers(level);

                for (std::size_t t = 0; t < towers.size(); ++t) {
                    const Box& box = towers[t].Lifted;
                    EXPECT_GE(box.Left, 0.0f) << "tower " << t << " " << Describe(box);
                    EXPECT_LE(box.Right, static_cast<float>(display.Width))
                        << "tower " << t << " " << Describe(box);
                    for (const auto& [name, control] : controls) {
                        EXPECT_FALSE(box.Overlaps(control)) << "tower " << t << " " << Describe(box)
                                                            << " under " << name << " " << Describe(control);
                    }
                }

                // Rows by depth; neighbours in a row by x.
                std::map<float, std::vector<const TowerBoxes*>> rows;
                for (const TowerBoxes& tower : towers) {
                    rows[tower.Depth].push_back(&tower);
                }
                ASSERT_EQ(rows.size(), count <= 4 ? 1u : 2u);
                for (auto& [depth, row] : rows) {
                    std::sort(row.begin(), row.end(), [](const auto* a, const auto* b) {
                        return a->Base.CentreX() < b->Base.CentreX();
                    });
                    for (std::size_t i = 1; i < row.size(); ++i) {
                        // Their screen boxes, which perspective widens towards the sides, keep
                        // 7 % of the step from base to base open (the front row of fourteen towers
                        // of three, the widest spread, measures 7.7 % at 1080x700: 7.5 pixels).
                        const float step = row[i]->Base.CentreX() - row[i - 1]->Base.CentreX();
                        EXPECT_GE(row[i]->Base.Left - row[i - 1]->Base.Right, 0.07f * step)
                            << "bases " << Describe(row[i - 1]->Base) << " and " << Describe(row[i]->Base)
                            << " in the row at " << depth;
                    }
                }
                if (rows.size() == 2) {
                    // The far (or upper) row shows above the near one.
                    Box upper;
                    Box lower;
                    for (const TowerBoxes* t : rows.rbegin()->second) {
                        upper.AddBox(t->Resting);
                    }
                    for (const TowerBoxes* t : rows.begin()->second) {
                        lower.AddBox(t->Resting);
                    }
                    EXPECT_GE(lower.Top - upper.Bottom, 0.02f * static_cast<float>(display.Width))
                        << "rows " << Describe(upper) << " and " << Describe(lower);
                }
            }
        }
        // The win screen's stars and button and the gift screen's buttons over it, measured while
        // they show, lie inside the window (wide windows and tablets have less height than their
        // layout) and clear of the banner.
        {
            WinScreen& win = *game.Ui().WinScreen;
            GiftScreen& gift = *game.Ui().GiftScreen;
            win.GetGameObject().SetActive(true);
            gift.GetGameObject().SetActive(true);
            std::map<std::string, engine::GameObject*> parts{
                {"Win next level", &win.NextLevel->GetGameObject()},
                {"Gift continue", &gift.TapToContinue->GetGameObject()},
                {"Gift claim", &gift.Claim->GetGameObject()},
                {"Gift give-up", &gift.LoseGift->GetGameObject()}};
            for (std::size_t i = 0; i < win.Stars.size(); ++i) {
                parts["Win star " + std::to_string(i)] = &win.Stars[i]->GetGameObject();
            }
            for (const auto& [name, part] : parts) {
                part->SetActive(true);
            }
            game.Step();
            for (const auto& [name, part] : parts) {
                const Box box = BoxOf(engine::ui::RectOf(*part)->ScreenRect());
                EXPECT_TRUE(box.Top >= 0.0f && box.Bottom <= static_cast<float>(display.Height))
                    << size << ": " << name << " " << Describe(box) << " leaves the window";
                EXPECT_FALSE(box.Overlaps(banner))
                    << size << ": " << name << " " << Describe(box) << " under the banner";
            }
        }
    }
}

// On a window wider than tall the solid look's floor reaches every edge: no pixel shows the clear
// colour behind it.
TEST(BoardLayout, FloorFillsWideWindows) {
    const Display displays[] = {{1080, 700}, {900, 600}, {1600, 600}};
    for (const Display& display : displays) {
        const std::string size = std::to_string(display.Width) + "x" + std::to_string(display.Height);
        SCOPED_TRACE(size);
        std::string error;
        auto renderer = backends::HeadlessRenderer::Create(display.Width, display.Height, "", error);
        ASSERT_TRUE(renderer) << error;
        ScreensGameOptions options;
        options.StoredLevel = 9;
        options.Width = display.Width;
        options.Height = display.Height;
        options.Draw = true;
        ScreensGame game(options);
        game.Manager().ThemeManager->SetTheme("def");
        game.Manager().LevelManager->CreateLevel(9);
        game.Step(2);
        const engine::Color clear = engine::Camera::Main()->BackgroundColor();

        engine::PlatformEvents events;
        events.Width = display.Width;
        events.Height = display.Height;
        events.DeltaSeconds = engine::World::DefaultStep;
        engine::DrawList list(display.Width, display.Height);
        game.Session->Frame(events, list);
        renderer->Draw(list);
        const engine::Image picture = renderer->Capture();
        const engine::Rgba8 background = clear.ToRgba8();
        int bare = 0;
        for (int y = 0; y < picture.Height; ++y) {
            for (int x = 0; x < picture.Width; ++x) {
                const engine::Rgba8 p = picture.At(x, y);
                bare += p.R == background.R && p.G == background.G && p.B == background.B;
            }
        }
        EXPECT_EQ(bare, 0) << "pixels of the clear colour; the picture is in " << ZOLVANE_TEST_OUTPUT;
        if (bare != 0) {
            backends::WritePngFile(std::string(ZOLVANE_TEST_OUTPUT) + "/floor_" + size + ".png", picture,
                                   error);
        }
    }
}

// A game at the display's size with its banner, settled.
struct DisplayedGame {
    std::unique_ptr<ScreensGame> Game;
    std::string Size;
    Box Banner;
    float BannerPixels = 0.0f;
};

DisplayedGame ShowOn(const Display& display, int storedLevel) {
    DisplayedGame shown;
    ScreensGameOptions options;
    options.StoredLevel = storedLevel;
    options.Width = display.StartWidth > 0 ? display.StartWidth : display.Width;
    options.Height = display.StartHeight > 0 ? display.StartHeight : display.Height;
    shown.Game = std::make_unique<ScreensGame>(options);
    ScreensGame& game = *shown.Game;
    if (display.Banner > 0.0f) {
        game.Manager().OnBannerShown(display.Banner);
    }
    game.Session->SetScreenSize(display.Width, display.Height);
    game.Step();
    game.StepSeconds(ResolutionFixer::BannerGlideSeconds);
    shown.Size = std::to_string(display.Width) + "x" + std::to_string(display.Height);
    if (display.StartWidth > 0) {
        shown.Size +=
            " resized from " + std::to_string(display.StartWidth) + "x" + std::to_string(display.StartHeight);
    }
    if (display.Banner > 0.0f) {
        shown.Size += " with a banner of " + std::to_string(static_cast<int>(display.Banner)) + " points";
    }
    shown.BannerPixels = display.Banner * engine::Screen::Of(game.World()).Dpi() / engine::Screen::DefaultDpi;
    shown.Banner = BoxOf({0.0f, static_cast<float>(display.Height) - shown.BannerPixels,
                          static_cast<float>(display.Width), shown.BannerPixels});
    return shown;
}

void AddPath(Controls& controls, const std::string& name, const engine::Transform& root, const char* path) {
    const engine::Transform* found = root.Find(path);
    ASSERT_NE(found, nullptr) << path;
    AddControl(controls, name, found->GetGameObject());
}

// A label as drawn: as wide as its laid-out lines, as high as its rectangle or its lines if they
// run over it, about the rectangle's centre.
void AddText(Controls& controls, const std::string& name, const engine::ui::Text& text) {
    const engine::ui::RectTransform* rect = engine::ui::RectOf(text.GetGameObject());
    ASSERT_NE(rect, nullptr) << name;
    const engine::RectF area = rect->ScreenRect();
    const float scale = area.Width / rect->Rect().Width();
    const glm::vec2 size{text.PreferredWidth() * scale,
                         std::max(area.Height, text.PreferredHeight() * scale)};
    const glm::vec2 centre{area.X + area.Width * 0.5f, area.Y + area.Height * 0.5f};
    controls[name].AddBox(BoxOf({centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y}));
}

// A finger's target in pixels: 48 points of a 360x640-point phone grown to the room the interface
// has (the display above its banner), as the interface grows, and never under 48 pixels.
float FingerPixels(const Display& display, float bannerPixels) {
    const float phone = std::min(static_cast<float>(display.Width) / 360.0f,
                                 (static_cast<float>(display.Height) - bannerPixels) / 640.0f);
    return 48.0f * std::max(phone, 1.0f);
}

// Every control inside the window, none under the banner, none over another.
void ExpectApart(const Controls& controls, const DisplayedGame& shown, const Display& display,
                 const std::string& what) {
    constexpr float Slack = 0.5f;
    for (const auto& [name, box] : controls) {
        const float width = static_cast<float>(display.Width);
        const float height = static_cast<float>(display.Height);
        EXPECT_TRUE(box.Left >= -Slack && box.Top >= -Slack && box.Right <= width + Slack &&
                    box.Bottom <= height + Slack)
            << shown.Size << " " << what << ": " << name << " " << Describe(box) << " leaves the window";
        if (display.Banner > 0.0f) {
            EXPECT_FALSE(box.Overlaps(shown.Banner))
                << shown.Size << " " << what << ": " << name << " " << Describe(box) << " under the banner";
        }
    }
    for (auto a = controls.begin(); a != controls.end(); ++a) {
        for (auto b = std::next(a); b != controls.end(); ++b) {
            EXPECT_FALSE(a->second.Overlaps(b->second))
                << shown.Size << " " << what << ": " << a->first << " " << Describe(a->second) << " and "
                << b->first << " " << Describe(b->second) << " overlap";
        }
    }
}

// The screens over the board fit every display as the board does: the skin screen, the rating
// prompt on both its pages, the open settings panel and the stand-in ad network's full-screen ad
// keep every control inside the window, clear of the banner and of each other.
TEST(BoardLayout, TheSkinScreenThePromptTheSettingsAndTheAdFitEveryDisplay) {
    std::vector<Display> displays(std::begin(Displays), std::end(Displays));
    displays.push_back({1280, 720, 0, 0, 50.0f});
    for (const Display& display : displays) {
        DisplayedGame shown = ShowOn(display, 3);
        ScreensGame& game = *shown.Game;
        UIManager& ui = game.Ui();
        StartScreen& start = *ui.StartScreen;

        {
            start.SettingManager->ShowSettingContext(true);
            game.Step(2);
            Controls controls;
            AddControl(controls, "Settings", start.Settings->GetGameObject());
            const engine::Transform& card = start.SettingManager->ContextPivot->GetTransform();
            AddPath(controls, "Vibration switch", card, "Card/VibrationRow/Vibration");
            AddPath(controls, "Vibration label", card, "Card/VibrationRow/Label");
            AddPath(controls, "Sound switch", card, "Card/SoundRow/Sound");
            AddPath(controls, "Sound label", card, "Card/SoundRow/Label");
            AddControl(controls, "Gems", *start.GemCountWrapper);
            AddControl(controls, "Skins", start.HoopSkins->GetGameObject());
            if (ui.GameScreen->LevelNoText->GetGameObject().ActiveInHierarchy()) {
                AddControl(controls, "Level label", ui.GameScreen->LevelNoText->GetGameObject());
            }
            ExpectApart(controls, shown, display, "settings");
            // The open panel itself keeps clear of the gem counter and the skins button.
            Controls panel;
            AddControl(panel, "Settings panel", *start.SettingManager->ContextPivot);
            AddControl(panel, "Gems", *start.GemCountWrapper);
            AddControl(panel, "Skins", start.HoopSkins->GetGameObject());
            ExpectApart(panel, shown, display, "settings panel");
            start.SettingManager->ShowSettingContext(false);
        }

        {
            ui.ChangeScreen(UIScreens::Skins);
            game.StepSeconds(1.0f);
            SkinScreen& skins = *ui.SkinScreen;
            Controls controls;
            AddControl(controls, "Close", skins.CloseButton->GetGameObject());
            AddControl(controls, "Title", skins.Title->GetGameObject());
            AddControl(controls, "Hoops", skins.Hoops->GetGameObject());
            AddControl(controls, "Preview", skins.SkinPreviewScreen->GetGameObject());
            AddControl(controls, "Unlock", skins.UnlockRandomButton->GetGameObject());
            AddControl(controls, "Video", skins.WatchButton->GetGameObject());
            AddControl(controls, "Gems", skins.GemPanel->GetGameObject());
            const int page = skins.Scroll->CurrentPage();
            const engine::Transform& cells = skins.Pages[static_cast<std::size_t>(page)]->GetTransform();
            for (int i = 0; i < cells.ChildCount(); ++i) {
                AddControl(controls, "Cell " + std::to_string(i), cells.GetChild(i)->GetGameObject());
            }
            for (const auto& tab : skins.PageTabs) {
                ASSERT_TRUE(tab) << "every page has its tab";
                const std::string name = "Page tab " + tab->GetGameObject().Name();
                AddControl(controls, name, tab->GetGameObject());
                const Box& target = controls[name];
                const float finger = FingerPixels(display, shown.BannerPixels);
                EXPECT_GE(target.Right - target.Left, finger - 0.5f)
                    << shown.Size << ": " << name << " " << Describe(target) << " is narrower than a finger";
                EXPECT_GE(target.Bottom - target.Top, finger - 0.5f)
                    << shown.Size << ": " << name << " " << Describe(target) << " is lower than a finger";
            }
            ExpectApart(controls, shown, display, "skin screen");
            skins.OnCloseButtonClicked();
            game.StepSeconds(1.0f);
        }

        {
            ui.ShowRatePopup(true);
            game.StepSeconds(0.6f);
            RatePopup* popup = ui.OpenRatePopup();
            ASSERT_NE(popup, nullptr) << shown.Size;
            const engine::Transform& stars = popup->StarsPanel->GetTransform();
            Controls controls;
            AddControl(controls, "Close", popup->CloseButton->GetGameObject());
            AddPath(controls, "Badge", stars, "Badge");
            AddPath(controls, "Title", stars, "Title");
            AddPath(controls, "Hint", stars, "Hint");
            for (std::size_t i = 0; i < popup->StarButtons.size(); ++i) {
                AddControl(controls, "Star " + std::to_string(i + 1), popup->StarButtons[i]->GetGameObject());
            }
            AddControl(controls, "Rate", popup->RateButton->GetGameObject());
            ExpectApart(controls, shown, display, "rating prompt");

            testing::Tap(game.World(), popup->StarButtons[1]->GetGameObject());
            testing::Tap(game.World(), popup->RateButton->GetGameObject());
            popup->MailProblemText->SetText(RatePopup::MailProblemMessage(testing::SupportAddress));
            popup->MailProblemText->GetGameObject().SetActive(true);
            game.Step(2);
            ASSERT_TRUE(popup->CommentPanel->ActiveSelf()) << shown.Size;
            const engine::Transform& comment = popup->CommentPanel->GetTransform();
            Controls page;
            AddControl(page, "Close", popup->CloseButton->GetGameObject());
            AddPath(page, "Title", comment, "Title");
            AddPath(page, "Comment box", comment, "CommentBox");
            AddControl(page, "Send", popup->CommentSubmitButton->GetGameObject());
            AddControl(page, "Mail notice", popup->MailProblemText->GetGameObject());
            ExpectApart(page, shown, display, "comment page");
            popup->Hide();
            game.Step();
        }

        {
            // The stand-in network's full-screen ad, laid out as its host draws it on this screen.
            engine::Random random{3};
            sdk::ads::AdMediation network(
                {}, [] { return 0.0; }, random);
            sdk::ads::AdOverlayPresenter overlay(network);
            const engine::Screen& screen = engine::Screen::Of(game.World());
            const glm::vec2 size{static_cast<float>(display.Width), static_cast<float>(display.Height)};
            const float pointScale = screen.Dpi() / engine::Screen::DefaultDpi;
            const sdk::ads::AdOverlayPresenter::Layout layout = overlay.LayoutFor(size, pointScale);
            Controls controls;
            controls["Close"] = BoxOf(layout.CloseButton);
            ExpectApart(controls, shown, display, "full-screen ad");
            const float phone = std::min(size.x / 360.0f, size.y / 640.0f);
            EXPECT_GE(layout.CloseButton.Width, 48.0f * std::max(phone, pointScale) - 0.5f)
                << shown.Size << ": the ad's close target is smaller than a finger";
        }
    }
}

// The win screen before the gift's first level and from it on, when the gift screen lies over it:
// its title, subtitle, moves line and stars, the gift's card and progress bar, and the buttons that
// lead on stay inside the window, clear of the banner and of each other, in a light and a dark skin.
TEST(BoardLayout, TheWinScreenAndTheGiftOverItFitEveryDisplay) {
    for (const Display& display : Displays) {
        for (const int storedLevel : {2, WinScreen::FirstGiftLevel}) {
            for (const char* theme : {"def", "Nebula"}) {
                DisplayedGame shown = ShowOn(display, storedLevel);
                ScreensGame& game = *shown.Game;
                game.World().GetPreferences().SetInt(std::string(SkinManager::UnlockPrefix) + theme, 1);
                game.Manager().SkinManager->SetSkinStates();
                game.Manager().SkinManager->ActivateSkin(game.Manager().SkinManager->GetSkinWithName(theme));
                game.Manager().ThemeManager->OnThemeSelected(theme);
                game.Step();
                const engine::Screen& screen = engine::Screen::Of(game.World());
                testing::Tap(game.World(),
                             testing::OpenSpace * glm::vec2(static_cast<float>(screen.Width()) / 540.0f,
                                                            static_cast<float>(screen.Height()) / 960.0f) -
                                 glm::vec2(0.0f, shown.BannerPixels));
                ASSERT_EQ(game.Ui().CurrentScreen(), UIScreens::Game) << shown.Size;
                game.WinAndWait();
                WinScreen& win = *game.Ui().WinScreen;
                // The longest form of the line: the win above was not played move by move.
                win.ShowMovesLine(WinScreen::MovesLine(128, 128));
                // The bar runs its step and the way on appears.
                game.StepSeconds(GiftScreen::ProgressSeconds + GiftScreen::NextLevelDelay + 0.5f);
                const std::string what = std::string("win screen") +
                                         (storedLevel >= WinScreen::FirstGiftLevel ? " with the gift" : "") +
                                         " in " + theme;

                Controls controls;
                const engine::Transform& winRoot = win.GetTransform();
                for (const char* line : {"Title", "Subtitle"}) {
                    const engine::Transform* label = winRoot.Find(std::string("Content/Head/") + line);
                    ASSERT_NE(label, nullptr) << line;
                    AddText(controls, line, *label->GetGameObject().GetComponent<engine::ui::Text>());
                }
                AddText(controls, "Moves", *win.MovesText);
                // The stars overlap one another by design: one box for the three.
                for (const auto& star : win.Stars) {
                    AddControl(controls, "Stars", star->GetGameObject());
                }
                GiftScreen& gift = *game.Ui().GiftScreen;
                if (storedLevel < WinScreen::FirstGiftLevel) {
                    ASSERT_TRUE(win.NextLevel->GetGameObject().ActiveInHierarchy()) << shown.Size;
                    AddControl(controls, "Next level", win.NextLevel->GetGameObject());
                } else {
                    ASSERT_TRUE(gift.GetGameObject().ActiveInHierarchy()) << shown.Size;
                    AddPath(controls, "Gift card", gift.GetTransform(), "Content/GiftPreviewEnvironment");
                    AddControl(controls, "Progress bar", gift.progressBarPivot->GetGameObject());
                    int shownButtons = 0;
                    for (const auto& [name, button] :
                         {std::pair{"Claim", &gift.Claim}, std::pair{"Use skin", &gift.UseSkin},
                          std::pair{"More progress", &gift.GetMoreProgress},
                          std::pair{"Continue", &gift.TapToContinue},
                          std::pair{"No thanks", &gift.LoseGift}}) {
                        if (*button && (*button)->GetGameObject().ActiveInHierarchy()) {
                            AddControl(controls, name, (*button)->GetGameObject());
                            ++shownButtons;
                        }
                    }
                    EXPECT_GT(shownButtons, 0) << shown.Size << ": the gift screen shows no way on";
                }
                ExpectApart(controls, shown, display, what);
            }
        }
    }
}

}  // namespace
}  // namespace zolvane
