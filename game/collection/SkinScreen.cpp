/*
 * Drives the skin collection screen: it fills three rarity pages with cells, slides the panel in
 * and out, and sells random unlocks for gems. The skin lists are fetched from the catalogue once
 * in Init; afterwards the cells are redrawn from the IsUnlocked and IsActive flags of those same
 * records. A purchase is stored at once but revealed only after a highlight animation, with
 * _choosing blocking a second purchase until then. Choosing a skin rebuilds the board, which stops
 * running tweens, so several steps here are ordered or restarted around that.
 */
#include "game/collection/SkinScreen.h"

#include <algorithm>
#include <memory>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "engine/tween/Shortcuts.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/LayoutGroup.h"
#include "game/ads/Analytics.h"
#include "game/ads/RewardType.h"
#include "game/ads/VideoAdsMoPub.h"
#include "game/board/ThemeManager.h"
#include "game/collection/SkinManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/framework/CollectionExtensions.h"
#include "game/framework/KestroCoroutine.h"
#include "game/ui/UIManager.h"

namespace zolvane {

namespace {

GameManager* Manager() {
    return GameManager::Instance();
}

// Looked up anew on each call instead of being kept, and null when there is no game manager or it
// has no catalogue, so callers test the result.
SkinManager* Skins() {
    GameManager* manager = Manager();
    return manager ? manager->SkinManager.Get() : nullptr;
}

UIManager* Screens() {
    GameManager* manager = Manager();
    return manager ? manager->UIManager.Get() : nullptr;
}

int CurrentLevelNo() {
    GameManager* manager = Manager();
    return manager ? manager->GetCurrentLevel() : 0;
}

// Page 0 and any page outside the range count as Common. FocusOnCurrentSkinPage holds the reverse
// mapping and GetCurrentPageUnlockCost uses the same page order, so a change here has to be made
// in all three.
SkinRarity RarityOfPage(int page) {
    switch (page) {
        case 1:
            return SkinRarity::Rare;
        case 2:
            return SkinRarity::Legendary;
        default:
            return SkinRarity::Common;
    }
}

void MoveUnder(engine::Transform& element, engine::Transform& parent) {
    if (element.Parent() != &parent) {
        element.SetParent(&parent, false);
    }
}

// SkinsOfPage returns a reference, so its answer for a bad page index must outlive the call; a
// local empty vector would dangle.
const std::vector<SkinDataPtr> NoSkins;

}  // namespace

// ---- cells ---------------------------------------------------------------------------------------

void SkinDataView::Apply(const engine::Color& face, const engine::Color& tint, bool unlocked) {
    if (Face) {
        Face->SetColor(engine::Color{face.R * tint.R, face.G * tint.G, face.B * tint.B, face.A * tint.A});
    }
    if (QuestionMark) {
        QuestionMark->SetActive(!unlocked);
    }
    if (Thumbnail) {
        Thumbnail->GetGameObject().SetActive(unlocked);
    }
    if (Button) {
        Button->SetInteractable(unlocked);
    }
}

void SkinDataView::Select() {
    _state = Look::Selected;
    Apply(Selected, _opaque, true);
}

void SkinDataView::Deselect() {
    _state = Look::Deselected;
    Apply(Default, _transparent, true);
}

void SkinDataView::Disable() {
    _state = Look::Disabled;
    Apply(Default, _transparent, false);
}

// ---- the screen ----------------------------------------------------------------------------------

void SkinScreen::Init() {
    if (CloseButton) {
        CloseButton->OnClick.AddListener([this] { OnCloseButtonClicked(); });
    }
    if (WatchButton) {
        WatchButton->OnClick.AddListener([this] { OnWatchForGemClicked(); });
    }
    if (UnlockRandomButton) {
        UnlockRandomButton->OnClick.AddListener([this] { OnUnlockClicked(); });
    }
    if (Panel) {
        // The resting place has to be read before the panel is moved, since Show slides back to it
        // and Hide reuses its x. The start position is one panel height below zero: a height of
        // 800 puts y at -800.
        _panelOrigPosition = Panel->AnchoredPosition();
        Panel->SetAnchoredPosition({_panelOrigPosition.x, -Panel->SizeDelta().y});
    }
    if (CloseButton) {
        _closeButtonRect = engine::ui::RectOf(CloseButton->GetGameObject());
    }
    if (Scroll) {
        Scroll->OnPageChanged.AddListener([this](int index) { OnPageChanged(index); });
    }
    for (int page = 0; page < PageCount; ++page) {
        if (const auto& tab = PageTabs[static_cast<std::size_t>(page)]) {
            // The page is captured by value, so that each tab keeps its own number after the loop
            // has moved on.
            tab->OnClick.AddListener([this, page] {
                if (Scroll) {
                    Scroll->GoToPage(page, false);
                }
            });
        }
    }
    if (WatchPrizeText) {
        WatchPrizeText->SetText(std::to_string(GameManager::Economy().VideoWatchGemPrize));
    }
    SkinManager* skins = Skins();
    // These lists must be in place before Populate runs below, because each cell looks its skin up
    // in them and is hidden when it finds none.
    for (int page = 0; page < PageCount; ++page) {
        SkinsData[static_cast<std::size_t>(page)] =
            skins ? skins->GetAllSkinsOf(RarityOfPage(page)) : std::vector<SkinDataPtr>{};
    }
    if (Pages[0]) {
        auto* grid = Pages[0]->GetComponent<engine::ui::GridLayoutGroup>();
        const auto* parent = Pages[0]->GetTransform().Parent();
        const auto* parentRect = parent ? engine::ui::RectOf(parent->GetGameObject()) : nullptr;
        if (grid && parentRect) {
            // Two rows of square cells and three vertical gaps fill the height of the first page's
            // parent. A height of 620 with a spacing of 20 gives (620 - 60) * 0.5 = 280. The one
            // size is used for all the pages.
            const float side = (parentRect->Rect().Height() - 3.0f * grid->Spacing().y) * 0.5f;
            for (const auto& page : Pages) {
                if (auto* pageGrid = page ? page->GetComponent<engine::ui::GridLayoutGroup>() : nullptr) {
                    pageGrid->SetCellSize({side, side});
                }
            }
        }
    }
    _currentRarity = SkinRarity::Common;
    for (int page = 0; page < PageCount; ++page) {
        if (Pages[static_cast<std::size_t>(page)]) {
            Populate(page, *Pages[static_cast<std::size_t>(page)]);
        }
    }
    UpdateWatchButtonState(true);
    if (PreviewSkin) {
        if (engine::Transform* parent = PreviewSkin->GetTransform().Parent()) {
            parent->GetGameObject().SetActive(false);
        }
    }
}

// Without ItemPrefab the page gets no cells and its handles stay null; Cell then returns null,
// which the update methods accept.
void SkinScreen::Populate(int pageIndex, engine::ui::RectTransform& page) {
    if (!ItemPrefab) {
        return;
    }
    for (int item = 0; item < SkinPerPage; ++item) {
        SkinDataView* cell = ItemPrefab(page);
        SkinDataViews[static_cast<std::size_t>(pageIndex)][static_cast<std::size_t>(item)] = cell;
        InitSkinItemView(pageIndex, item);
    }
}

// Null for an index out of range as well as for a cell that was not built, so callers need only
// the one check.
SkinDataView* SkinScreen::Cell(int pageIndex, int itemIndex) const {
    if (pageIndex < 0 || pageIndex >= PageCount || itemIndex < 0 || itemIndex >= SkinPerPage) {
        return nullptr;
    }
    return SkinDataViews[static_cast<std::size_t>(pageIndex)][static_cast<std::size_t>(itemIndex)].Get();
}

const std::vector<SkinDataPtr>& SkinScreen::SkinsOfPage(int pageIndex) const {
    if (pageIndex < 0 || pageIndex >= PageCount) {
        return NoSkins;
    }
    return SkinsData[static_cast<std::size_t>(pageIndex)];
}

// Does the one-time wiring of a cell and then hands over to UpdateSkinViewState. It adds click
// listeners, so running it again on the same cell would make one tap count twice; later refreshes
// go through UpdateSkinViewState, which adds none.
void SkinScreen::InitSkinItemView(int pageIndex, int itemIndex) {
    SkinDataView* cell = Cell(pageIndex, itemIndex);
    if (!cell) {
        return;
    }
    const std::vector<SkinDataPtr>& skins = SkinsOfPage(pageIndex);
    const bool exists = itemIndex < static_cast<int>(skins.size());
    cell->GetGameObject().SetActive(exists);
    if (!exists) {
        return;
    }
    const SkinDataPtr& skin = skins[static_cast<std::size_t>(itemIndex)];
    if (cell->Thumbnail && skin->Thumbnail) {
        cell->Thumbnail->SetSprite(*skin->Thumbnail);
    }
    if (cell->Button) {
        cell->Button->OnClick.AddListener(
            [this, pageIndex, itemIndex] { OnItemClicked(pageIndex, itemIndex); });
        // The locked cell's button takes no click; its "?" says what it stands for.
        if (cell->QuestionMark) {
            if (auto* trigger = cell->QuestionMark->GetComponent<engine::ui::EventTrigger>()) {
                trigger->AddListener(engine::ui::EventTriggerType::PointerClick,
                                     [this](engine::ui::PointerEventData&) { OnLockedCellClicked(); });
            }
        }
    }
    UpdateSkinViewState(pageIndex, itemIndex);
}

void SkinScreen::UpdateSkinViewState(int pageIndex, int itemIndex) {
    SkinDataView* cell = Cell(pageIndex, itemIndex);
    if (!cell) {
        return;
    }
    const std::vector<SkinDataPtr>& skins = SkinsOfPage(pageIndex);
    const bool exists = itemIndex < static_cast<int>(skins.size());
    cell->GetGameObject().SetActive(exists);
    if (!exists) {
        return;
    }
    const SkinDataPtr& skin = skins[static_cast<std::size_t>(itemIndex)];
    // The lock is tested before the active flag, so a locked skin shows its question mark whatever
    // IsActive says.
    if (!skin->IsUnlocked) {
        cell->Disable();
        return;
    }
    if (skin->IsActive) {
        cell->Select();
    } else {
        cell->Deselect();
    }
    if (cell->Thumbnail && skin->Thumbnail) {
        cell->Thumbnail->SetSprite(*skin->Thumbnail);
    }
}

void SkinScreen::ShowThumbnails() {
    // Usually painted while the game idled after its start; whatever is missing is made now.
    if (SkinManager* skins = Skins()) {
        skins->PrepareLooks();
    }
    for (int page = 0; page < PageCount; ++page) {
        const std::vector<SkinDataPtr>& skins = SkinsOfPage(page);
        for (int item = 0; item < SkinPerPage && item < static_cast<int>(skins.size()); ++item) {
            SkinDataView* cell = Cell(page, item);
            const SkinDataPtr& skin = skins[static_cast<std::size_t>(item)];
            if (cell && cell->Thumbnail && skin->Thumbnail) {
                cell->Thumbnail->SetSprite(*skin->Thumbnail);
            }
        }
    }
}

void SkinScreen::UpdatePageItemsState(int pageIndex) {
    for (int item = 0; item < SkinPerPage; ++item) {
        UpdateSkinViewState(pageIndex, item);
    }
}

void SkinScreen::UpdateAllPages() {
    // A closed screen is not redrawn. Nothing is lost by that, since Show calls this again once
    // the screen is active.
    if (!GetGameObject().ActiveSelf()) {
        return;
    }
    for (int page = 0; page < PageCount; ++page) {
        UpdatePageItemsState(page);
    }
}

void SkinScreen::Show() {
    // A hide still waiting to switch the screen off would otherwise close it again up to 0.25
    // seconds after it was reopened.
    if (_hideRoutine) {
        StopCoroutine(_hideRoutine);
    }
    GetGameObject().SetActive(true);
    ShowThumbnails();
    // The postponed reveal runs after SetActive, because UpdateAllPages ignores an inactive
    // screen, and before BeginTransition, because selecting the skin rebuilds the board and would
    // stop the opening tweens. The member is emptied before the call, so the reveal cannot run a
    // second time from here.
    if (_pendingReveal) {
        std::function<void()> reveal = std::move(_pendingReveal);
        _pendingReveal = nullptr;
        reveal();
    }
    if (GemPanel) {
        MoveUnder(*GemPanel, GetTransform());
        GemPanel->GetGameObject().SetActive(true);
    }
    BeginTransition(true);
    engine::Handle<SkinScreen> self(this);
    // Runs when the panel has finished sliding in, or at once if there is no panel. It holds a
    // handle instead of this, so a screen destroyed during the slide is noticed. A Hide during the
    // slide kills the tween, and the preview is then not opened.
    const auto arrived = [self] {
        SkinScreen* screen = self.Get();
        if (!screen) {
            return;
        }
        if (engine::ui::RectTransform* close = screen->_closeButtonRect.Get()) {
            engine::DOAnchorPos(*close, {close->AnchoredPosition().x, 27.0f}, 0.2f)
                .SetEase(engine::Ease::OutBack);
        }
        screen->EnableSkinPreviewScreen();
        if (SkinManager* skins = Skins()) {
            skins->UpdateSkinPreview();
        }
    };
    if (Panel) {
        engine::DOAnchorPos(*Panel, _panelOrigPosition, PanelInSeconds)
            .SetEase(engine::Ease::OutCirc)
            .OnComplete(arrived);
    } else {
        arrived();
    }
    UpdateAllPages();
    UpdateUnlockButtonState();
    Kestro::KestroCoroutine::RunNextFrame(this, [this] { FocusOnCurrentSkinPage(); });
}

void SkinScreen::BeginTransition(bool showing) {
    // Whatever the last show or hide left running stops where it is.
    if (Panel) {
        engine::DOKill(*Panel);
    }
    if (PageBg) {
        engine::DOKill(*PageBg);
    }
    if (MainCanvasGroup) {
        engine::DOKill(*MainCanvasGroup);
    }
    if (_closeButtonRect) {
        engine::DOKill(*_closeButtonRect);
    }
    // The environment is switched at once, in both directions, while the canvas group needs
    // FadeSeconds to follow.
    if (SkinPreviewEnvironment) {
        SkinPreviewEnvironment->GetGameObject().SetActive(showing);
    }
    if (MainCanvasGroup) {
        engine::DOFade(*MainCanvasGroup, showing ? 1.0f : 0.0f, FadeSeconds);
    }
}

void SkinScreen::Hide() {
    if (!GetGameObject().ActiveSelf()) {
        return;
    }
    BeginTransition(false);
    DisableSkinPreviewScreen();
    if (Panel) {
        engine::Handle<engine::ui::RectTransform> close = _closeButtonRect;
        engine::DOAnchorPos(*Panel, {_panelOrigPosition.x, -Panel->SizeDelta().y}, PanelOutSeconds)
            .SetEase(engine::Ease::InQuint)
            .OnStart([close] {
                if (engine::ui::RectTransform* rect = close.Get()) {
                    engine::DOAnchorPos(*rect, {rect->AnchoredPosition().x, -49.0f}, 0.2f)
                        .SetEase(engine::Ease::InBack);
                }
            });
    }
    // The screen stays active until the panel is out, as its tweens would otherwise not be seen.
    // The routine is kept so that Show can cancel it.
    _hideRoutine = Kestro::KestroCoroutine::RunDelayed(this, PanelOutSeconds,
                                                       [this] { GetGameObject().SetActive(false); });
}

// Turns to the page holding the active skin, such as page 2 for a Legendary one; with no active
// skin it falls back to the Common page.
void SkinScreen::FocusOnCurrentSkinPage() {
    SkinManager* skins = Skins();
    const SkinDataPtr active = skins ? skins->CurrentHoopSkin() : nullptr;
    const SkinRarity rarity = active ? active->Rarity : SkinRarity::Common;
    const int page = rarity == SkinRarity::Legendary ? 2 : rarity == SkinRarity::Rare ? 1 : 0;
    if (Scroll) {
        Scroll->GoToPage(page, false);
    }
}

void SkinScreen::OnPageChanged(int index) {
    // The index is clamped before it is used on the arrays: -1 becomes 0 and 5 becomes 2.
    const int page = std::clamp(index, 0, PageCount - 1);
    const SkinPageLook& look = PageLooks[static_cast<std::size_t>(page)];
    if (PageBg) {
        PageBg->SetColor(look.Bg);
    }
    if (closeButtonImage) {
        closeButtonImage->SetColor(look.CloseBg);
    }
    if (HoopsImage) {
        HoopsImage->SetColor(look.ButtonBg);
    }
    // Has to be set before UpdateUnlockButtonState below, which counts the locked skins of
    // _currentRarity.
    _currentRarity = RarityOfPage(page);
    if (Title) {
        Title->SetText(Titles[static_cast<std::size_t>(page)]);
    }
    for (int other = 0; other < PageCount; ++other) {
        if (engine::Transform* pill = PageTabPills[static_cast<std::size_t>(other)].Get()) {
            const float scale = other == page ? 1.0f : UnselectedTabScale;
            pill->SetLocalScale({scale, scale, 1.0f});
        }
    }
    UpdateUnlockButtonState();
    UpdateWatchButtonState(true);
}

int SkinScreen::GetCurrentPageUnlockCost() const {
    const EconomyConstants economy = GameManager::Economy();
    switch (Scroll ? Scroll->CurrentPage() : 0) {
        case 0:
            return economy.CommonUnlockCost;
        case 1:
            return economy.RareUnlockCost;
        case 2:
            return economy.LegendaryUnlockCost;
        default:
            return 0;
    }
}

void SkinScreen::UpdateUnlockButtonState() {
    const int cost = GetCurrentPageUnlockCost();
    if (UnlockCostText) {
        UnlockCostText->SetText(std::to_string(cost));
    }
    SkinManager* skins = Skins();
    if (!UnlockRandomButton) {
        return;
    }
    if (!skins || skins->GetLockedSkinCountOf(_currentRarity) <= 0) {
        UnlockRandomButton->SetInteractable(false);
        return;
    }
    GameManager* manager = Manager();
    const int gems = manager ? manager->CollectedGemCount() : 0;
    // Too few gems only change the button's colour. It stays clickable, because OnUnlockClicked
    // answers that tap by shaking the watch button; only a page with nothing left to unlock, or a
    // running choice, turns it off.
    if (UnlockButtonImage) {
        UnlockButtonImage->SetColor(gems < cost ? UnlockButtonDisabledSprite : UnlockButtonDefaultSprite);
    }
    UnlockRandomButton->SetInteractable(!_choosing);
}

// The loading image covers the button unless a gem video can be offered; passing false shows it
// without asking the ads object. Its first child is the spinner.
void SkinScreen::UpdateWatchButtonState(bool asAdReady) {
    GameManager* manager = Manager();
    const bool offered =
        asAdReady && manager && manager->Ads && manager->Ads->ShouldOfferRewardedVideo(RewardType::Gem);
    if (!watchButtonLoading) {
        return;
    }
    watchButtonLoading->GetGameObject().SetActive(!offered);
    engine::Transform* spinner = watchButtonLoading->GetTransform().GetChild(0);
    if (!spinner) {
        return;
    }
    // One endless turn at a time, however often the state is refreshed.
    engine::DOKill(*spinner);
    // The killed turn may have stopped at any angle, say 130 degrees, so the spinner goes back to
    // zero before a new turn of 360 is added.
    spinner->SetLocalEulerAngles(glm::vec3(0.0f));
    engine::DORotate(*spinner, {0.0f, 0.0f, 360.0f}, SpinnerTurnSeconds, engine::RotateMode::WorldAxisAdd)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Restart);
}

void SkinScreen::OnWatchForGemClicked() {
    GameManager* manager = Manager();
    if (!manager || !manager->Ads || !manager->Ads->ShowRewarded(RewardType::Gem)) {
        if (UIManager* ui = Screens()) {
            ui->ShowInfoText(AdNotReadyText);
        }
        return;
    }
    // Shows the loading state for half a second after the video was accepted, then asks again
    // whether another one can be offered.
    UpdateWatchButtonState(false);
    Kestro::KestroCoroutine::RunDelayed(this, 0.5f, [this] { UpdateWatchButtonState(true); });
}

// Checks, picks, charges, stores and only then reveals. The skin is picked before the gems are
// taken, so a page with nothing left costs nothing. With 120 gems and a cost of 100, 20 are stored
// together with the unlock.
void SkinScreen::OnUnlockClicked() {
    GameManager* manager = Manager();
    SkinManager* skins = Skins();
    if (!manager || !skins || _choosing) {
        return;
    }
    const int cost = GetCurrentPageUnlockCost();
    const int gems = manager->CollectedGemCount();
    if (gems < cost) {
        PlayWatchButtonHighlightAnimation();
        return;
    }
    const int page = Scroll ? Scroll->CurrentPage() : 0;
    const SkinRarity rarity = RarityOfPage(page);
    // Counted before the purchase is stored, so it includes the skin about to be unlocked; a count
    // of 1 means that there is no choice to animate.
    const int lockedCount = skins->GetLockedSkinCountOf(rarity);
    const SkinDataPtr selected = skins->GetRandomSkin(rarity, false);
    if (!selected) {
        engine::Log().Info("Something bad happened. There is no available skin but we still show unlock?");
        return;
    }
    const std::vector<SkinDataPtr>& pageSkins = SkinsOfPage(page);
    // A skin not on the page gives an index equal to the list's size, which OnItemClicked turns
    // away.
    const int selectedIndex =
        static_cast<int>(std::find(pageSkins.begin(), pageSkins.end(), selected) - pageSkins.begin());

    // The price and the unlock go to the store in one commit, so that a game killed during the
    // reveal keeps both or neither; only the reveal waits for the animation.
    manager->SetCollectedGemCount(gems - cost);
    skins->StoreUnlock(*selected);
    GetWorld().GetPreferences().Save();
    if (UIManager* ui = Screens(); ui && ui->StartScreen && ui->StartScreen->GemCountText) {
        ui->StartScreen->GemCountText->SetText(std::to_string(manager->CollectedGemCount()));
    }

    const auto finish = [this, selected, page, selectedIndex] {
        Analytics::OnSkinUnlock("SkinPage", selected->SkinName, CurrentLevelNo());
        // The unlock comes first because OnItemClicked ignores a skin that still counts as locked;
        // that last call then makes the new skin the active one.
        if (SkinManager* catalogue = Skins()) {
            catalogue->UnlockSkin(selected);
        }
        UpdateAllPages();
        OnItemClicked(page, selectedIndex);
    };
    if (lockedCount == 1) {
        finish();
        UpdateUnlockButtonState();
        return;
    }
    _choosing = true;
    if (UnlockRandomButton) {
        UnlockRandomButton->SetInteractable(false);
    }
    StartRandomChooseAnimation(page, selectedIndex, [this, finish] {
        finish();
        // Cleared before UpdateUnlockButtonState, which keeps the button off while a choice is
        // running and also has the last word if the page has no locked skin left.
        _choosing = false;
        if (UnlockRandomButton) {
            UnlockRandomButton->SetInteractable(true);
        }
        UpdateUnlockButtonState();
    });
}

void SkinScreen::StartRandomChooseAnimation(int pageIndex, int selectedIndex,
                                            std::function<void()> onFinished) {
    const std::vector<SkinDataPtr>& skins = SkinsOfPage(pageIndex);
    engine::Log().Info(std::to_string(skins.size()));
    std::vector<int> order;
    for (std::size_t i = 0; i < skins.size(); ++i) {
        // The flags still show the chosen skin locked: its reveal is this animation's end.
        if (!skins[i]->IsUnlocked) {
            engine::Log().Info(std::to_string(pageIndex) + " -- " + std::to_string(i));
            order.push_back(static_cast<int>(i));
        }
    }
    // The locked cells are punched in two separately shuffled rounds, and the chosen one comes
    // last. With cells 1, 3 and 4 locked and 3 chosen, the order could be 4, 1, 3, then 3, 4, 1,
    // then 3: seven punches.
    Kestro::CollectionExtensions::Shuffle(order);
    std::vector<int> again = order;
    Kestro::CollectionExtensions::Shuffle(again);
    order.insert(order.end(), again.begin(), again.end());
    order.push_back(selectedIndex);
    _lastPunchOrder = order;

    engine::Sequence sequence = engine::Tweens().NewSequence();
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (SkinDataView* cell = Cell(pageIndex, order[k])) {
            sequence.Append(engine::DOPunchScale(cell->GetTransform(), glm::vec3(0.1f), 0.25f, 10, 1.0f));
        }
        // The pauses grow by a hundredth of a second, so the run slows towards its end: for seven
        // punches from 0.05 up to 0.11 seconds.
        sequence.AppendInterval(0.05f + 0.01f * static_cast<float>(k));
    }
    sequence.SetEase(engine::Ease::Linear);
    // A board rebuilt meanwhile (another cell chosen) stops every tween; the reveal then comes on
    // the next frame instead of never, so the screen is not left waiting with its button off.
    auto finished = std::make_shared<bool>(false);
    auto finishOnce = [finished, onFinished = std::move(onFinished)] {
        if (!*finished) {
            *finished = true;
            onFinished();
        }
    };
    engine::Handle<SkinScreen> self(this);
    sequence.OnComplete(finishOnce);
    sequence.OnKill([self, finished, finishOnce] {
        SkinScreen* screen = self.Get();
        if (*finished || !screen) {
            return;
        }
        // The reveal rebuilds the board itself, so it waits a frame instead of running inside the
        // rebuild that killed the sequence. On a closed screen it is left for Show; _choosing
        // stays true meanwhile, so no other purchase can start.
        if (screen->GetGameObject().ActiveInHierarchy()) {
            Kestro::KestroCoroutine::RunNextFrame(screen, finishOnce);
        } else {
            screen->_pendingReveal = finishOnce;
        }
    });
    sequence.Play();
}

void SkinScreen::OnLockedCellClicked() {
    if (UIManager* ui = Screens()) {
        ui->ShowInfoText(LockedCellText);
    }
}

void SkinScreen::OnItemClicked(int pageIndex, int itemIndex) {
    const std::vector<SkinDataPtr>& skins = SkinsOfPage(pageIndex);
    if (itemIndex < 0 || itemIndex >= static_cast<int>(skins.size())) {
        return;
    }
    const SkinDataPtr skin = skins[static_cast<std::size_t>(itemIndex)];
    // A tap on the active skin does nothing, which spares a needless board rebuild.
    if (!skin->IsUnlocked || skin->IsActive) {
        return;
    }
    SelectSkin(skin);
    UpdateAllPages();
    if (SkinManager* catalogue = Skins()) {
        catalogue->UpdateSkinPreview();
    }
}

void SkinScreen::SelectSkin(const SkinDataPtr& skinData) {
    SkinManager* skins = Skins();
    if (!skins || !skinData) {
        return;
    }
    skins->SetSkinActive(skinData);
    skins->OnSkinActivated(skinData);
    if (ThemeManager* themes = ThemeManager::Current()) {
        // The skin's name doubles as the name of its theme, so the two have to match.
        themes->OnThemeSelected(skinData->SkinName);
    }
    // The new board stopped every tween, the spinner's endless turn among them.
    UpdateWatchButtonState(true);
}

void SkinScreen::PlayWatchButtonHighlightAnimation() {
    if (!WatchButton) {
        return;
    }
    engine::Transform& button = WatchButton->GetTransform();
    engine::DOKill(button);
    // A highlight cut short by another tap leaves the button part-way through its punch and shake.
    // Fixed values are set first, so that repeated taps do not add up to a drifting size or angle.
    button.SetLocalScale(glm::vec3(0.7f));
    button.SetLocalEulerAngles(glm::vec3(0.0f));
    engine::DOShakeRotation(button, 0.3f, {0.0f, 0.0f, 20.0f}, 20, 20.0f, true);
    engine::DOPunchScale(button, glm::vec3(0.1f), 0.3f, 10, 1.0f);
}

void SkinScreen::OnCloseButtonClicked() {
    UIManager* ui = Screens();
    if (GemPanel && ui && ui->StartScreen) {
        // Show moved the gem panel under this screen. It goes back before the change of screen, as
        // it would otherwise disappear when this one is switched off.
        MoveUnder(*GemPanel, ui->StartScreen->GetTransform());
    }
    if (ui) {
        ui->ChangeScreen(UIScreens::Start);
    }
}

void SkinScreen::EnableSkinPreviewScreen() {
    if (!SkinPreviewScreen) {
        return;
    }
    // A fade-out still running would switch the preview off at its end, so it is killed before the
    // preview is shown.
    engine::DOKill(*SkinPreviewScreen);
    SkinPreviewScreen->GetGameObject().SetActive(true);
    engine::DOFade(*SkinPreviewScreen, 1.0f, FadeSeconds);
}

void SkinScreen::DisableSkinPreviewScreen() {
    if (!SkinPreviewScreen) {
        return;
    }
    engine::DOKill(*SkinPreviewScreen);
    // The group is switched off only when the fade is over, and through a handle, since it may be
    // gone by then.
    engine::Handle<engine::ui::CanvasGroup> group = SkinPreviewScreen;
    engine::DOFade(*SkinPreviewScreen, 0.0f, FadeSeconds).OnComplete([group] {
        if (engine::ui::CanvasGroup* live = group.Get()) {
            live->GetGameObject().SetActive(false);
        }
    });
}

}  // namespace zolvane
