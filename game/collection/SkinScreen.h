#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Color.h"
#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PageScrollView.h"
#include "engine/ui/Selectable.h"
#include "game/collection/PreviewSkin.h"
#include "game/collection/SkinData.h"
#include "game/ui/UIScreen.h"

namespace zolvane {

// One cell of a skin page: the skin's thumbnail on a button, or a question mark while locked.
class SkinDataView : public engine::Behaviour {
public:
    engine::Handle<engine::ui::Image> Thumbnail;
    engine::Handle<engine::ui::Button> Button;
    engine::Handle<engine::GameObject> QuestionMark;
    // The button's face: the active skin's cell is framed in gold.
    engine::Handle<engine::ui::Image> Face;
    engine::Color Selected = engine::Color::FromHex(0xFFC55FFFu);
    engine::Color Default = engine::Color::FromHex(0xFFFFFFFFu);

    void Select();
    void Deselect();
    void Disable();

    enum class Look { Selected, Deselected, Disabled };
    Look State() const { return _state; }

private:
    void Apply(const engine::Color& face, const engine::Color& tint, bool unlocked);

    engine::Color _opaque{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color _transparent{1.0f, 1.0f, 1.0f, 0.5f};
    Look _state = Look::Disabled;
};

// The look of one rarity page (background, close button, type tab), as colours of our own shapes.
struct SkinPageLook {
    engine::Color Bg;
    engine::Color CloseBg;
    engine::Color ButtonBg;
};

// The hoop skins: one page per rarity, the active skin's preview, a random unlock for gems and a
// rewarded video for more gems.
class SkinScreen : public UIScreen {
public:
    static constexpr int SkinPerPage = 6;
    static constexpr int PageCount = 3;
    static constexpr float PanelInSeconds = 0.3f;
    static constexpr float PanelOutSeconds = 0.25f;
    static constexpr float FadeSeconds = 0.25f;
    static constexpr float SpinnerTurnSeconds = 2.0f;
    static constexpr const char* AdNotReadyText = "Ad is not ready yet. Try again later.";
    // What a tap on a locked cell tells the player.
    static constexpr const char* LockedCellText =
        "A skin still to find: unlock one with gems, or win it as a gift.";

    std::array<SkinPageLook, PageCount> PageLooks{};
    engine::Color UnlockButtonDefaultSprite = engine::Color::FromHex(0x3DCB73FFu);
    engine::Color UnlockButtonDisabledSprite = engine::Color::FromHex(0xA7B3C2FFu);
    engine::Handle<engine::ui::Image> PageBg;
    // Lower-case by design: the scene wiring knows these fields by these names.
    engine::Handle<engine::ui::Image> watchButtonLoading;
    engine::Handle<engine::ui::Image> closeButtonImage;
    engine::Handle<engine::ui::Image> HoopsImage;
    engine::Handle<engine::ui::Image> UnlockButtonImage;
    engine::Handle<engine::ui::Button> WatchButton;
    engine::Handle<engine::ui::Button> UnlockRandomButton;
    engine::Handle<engine::ui::Button> CloseButton;
    engine::Handle<engine::ui::Button> Hoops;
    engine::Handle<engine::ui::Text> WatchPrizeText;
    engine::Handle<engine::ui::Text> UnlockCostText;
    engine::Handle<engine::ui::Text> Title;
    engine::Handle<engine::ui::RectTransform> Panel;
    engine::Handle<engine::ui::PageScrollView> Scroll;
    std::array<engine::Handle<engine::ui::RectTransform>, PageCount> Pages;
    // One tab a page in its rarity's colour, under the grid: the pages are there to be found, and a
    // tap on a tab turns to its page. The current page's tab stands out: its pill, drawn inside the
    // tab's finger-sized target, is shown larger.
    std::array<engine::Handle<engine::ui::Button>, PageCount> PageTabs;
    std::array<engine::Handle<engine::Transform>, PageCount> PageTabPills;
    static constexpr float UnselectedTabScale = 0.7f;
    // Builds one cell under a page.
    std::function<SkinDataView*(engine::ui::RectTransform& page)> ItemPrefab;
    engine::Handle<engine::ui::CanvasGroup> MainCanvasGroup;
    engine::Handle<engine::ui::CanvasGroup> SkinPreviewScreen;
    engine::Handle<engine::Transform> SkinPreviewEnvironment;
    engine::Handle<engine::Transform> GemPanel;
    engine::Handle<zolvane::PreviewSkin> PreviewSkin;
    std::array<std::string, PageCount> Titles{"COMMON", "RARE", "LEGENDARY"};

    void Init() override;
    void Show() override;
    void Hide() override;

    void Populate(int pageIndex, engine::ui::RectTransform& page);
    void InitSkinItemView(int pageIndex, int itemIndex);
    void UpdateSkinViewState(int pageIndex, int itemIndex);
    // Every cell's thumbnail, the looks made first where they are missing.
    void ShowThumbnails();
    void UpdatePageItemsState(int pageIndex);
    void UpdateAllPages();
    void FocusOnCurrentSkinPage();
    void OnPageChanged(int index);
    int GetCurrentPageUnlockCost() const;
    void UpdateUnlockButtonState();
    void UpdateWatchButtonState(bool asAdReady = true);
    void OnWatchForGemClicked();
    void OnUnlockClicked();
    void StartRandomChooseAnimation(int pageIndex, int selectedIndex, std::function<void()> onFinished);
    void OnItemClicked(int pageIndex, int itemIndex);
    void SelectSkin(const SkinDataPtr& skinData);
    void PlayWatchButtonHighlightAnimation();
    void OnCloseButtonClicked();
    // A tap on a locked cell's "?": tells the player what it is.
    void OnLockedCellClicked();
    void EnableSkinPreviewScreen();
    void DisableSkinPreviewScreen();

    SkinRarity CurrentRarity() const { return _currentRarity; }
    SkinDataView* Cell(int pageIndex, int itemIndex) const;
    const std::vector<SkinDataPtr>& SkinsOfPage(int pageIndex) const;
    // Whether the highlight animation of a random unlock is running.
    bool IsChoosing() const { return _choosing; }
    // The cells the last highlight animation punched, in order.
    const std::vector<int>& LastPunchOrder() const { return _lastPunchOrder; }

private:
    // Stops the running show or hide tweens, shows or hides the preview and starts the fade.
    void BeginTransition(bool showing);

    SkinRarity _currentRarity = SkinRarity::Common;
    glm::vec2 _panelOrigPosition{0.0f};
    engine::Handle<engine::ui::RectTransform> _closeButtonRect;
    std::array<std::vector<SkinDataPtr>, PageCount> SkinsData;
    std::array<std::array<engine::Handle<SkinDataView>, SkinPerPage>, PageCount> SkinDataViews;
    engine::Handle<engine::Transform> _spinner;
    engine::Coroutine _hideRoutine;
    bool _choosing = false;
    // A reveal whose animation was stopped while the screen was closed; it runs at the next Show.
    std::function<void()> _pendingReveal;
    std::vector<int> _lastPunchOrder;
};

}  // namespace zolvane
