/*
 * Keeps the list of themes, loads the unread ones through their readers when they are needed, and
 * holds the selected one for the board. Lookups by name go through GetThemeData, which falls back
 * to the default theme. Loading happens in Get, which marks the entry as read and flags the list
 * behind ThemeDatas as stale. SetThemeSources or AddTheme has to run before Init, because Init
 * resolves the stored name against the list. Afterwards Update loads at most one unread theme a
 * frame, while MayReadAhead allows it.
 */
#include "game/board/ThemeManager.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/view/Camera.h"
#include "engine/view/SpriteRenderer.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"

namespace zolvane {

std::string ThemeManager::CurrentThemeName() const {
    return engine::World::Current().GetPreferences().GetString(ThemeKey, DefaultThemeName);
}

// Writes the preference only; CurrentlySelectedTheme stays as it is until Init, SetTheme or
// OnThemeSelected resolves a name.
void ThemeManager::SetCurrentThemeName(const std::string& themeName) {
    engine::World::Current().GetPreferences().SetString(ThemeKey, themeName);
}

void ThemeManager::Init() {
    const std::string stored = CurrentThemeName();
    CurrentlySelectedTheme = GetThemeData(stored);
    engine::Log().Info(stored);
}

ThemeDataPtr ThemeManager::GetThemeData(const std::string& themeName) const {
    for (std::size_t i = 0; i < _themes.size(); ++i) {
        if (_themes[i].Source.Name == themeName) {
            if (ThemeDataPtr theme = Get(i)) {
                return theme;
            }
            // Only the first entry of that name is tried. If its read gave null, the default theme
            // steps in, and that can be null too.
            break;
        }
    }
    return DefaultTheme();
}

void ThemeManager::SetThemeSources(std::vector<ThemeSource> sources) {
    _themes.clear();
    for (ThemeSource& source : sources) {
        _themes.push_back(Entry{.Source = std::move(source), .Theme = nullptr, .Read = false});
    }
    const auto named = std::find_if(_themes.begin(), _themes.end(),
                                    [](const Entry& entry) { return entry.Source.Name == DefaultThemeName; });
    // Index 0 also stands in for an empty list, so DefaultTheme checks for emptiness before it
    // uses the index.
    _defaultIndex = named == _themes.end() ? 0 : static_cast<std::size_t>(named - _themes.begin());
    _everyThemeStale = true;
}

void ThemeManager::AddTheme(ThemeDataPtr theme) {
    if (!theme) {
        return;
    }
    // Name and size are copied here, before the next line moves the theme away. Appending leaves
    // _defaultIndex pointing at the same entry.
    ThemeSource source{.Name = theme->name, .Size = SizeOf(*theme), .Read = nullptr};
    _themes.push_back(Entry{.Source = std::move(source), .Theme = std::move(theme), .Read = true});
    _everyThemeStale = true;
}

ThemeDataPtr ThemeManager::Get(std::size_t index) const {
    Entry& entry = _themes[index];
    if (!entry.Read) {
        // Marked before the reader runs, so a read that yields null is not tried again on later
        // calls. The entry is held by reference across the read, so a reader must not change the
        // theme list.
        entry.Read = true;
        entry.Theme = entry.Source.Read ? entry.Source.Read() : nullptr;
        _everyThemeStale = true;
    }
    return entry.Theme;
}

// The pointer leads into _themes and holds only until that list is changed.
const ThemeManager::Entry* ThemeManager::Find(const std::string& themeName) const {
    const auto found = std::find_if(_themes.begin(), _themes.end(),
                                    [&](const Entry& entry) { return entry.Source.Name == themeName; });
    return found == _themes.end() ? nullptr : &*found;
}

const std::vector<ThemeDataPtr>& ThemeManager::ThemeDatas() const {
    // All reads come first because each one sets the stale flag; the list is then rebuilt once.
    for (std::size_t i = 0; i < _themes.size(); ++i) {
        Get(i);
    }
    if (_everyThemeStale) {
        _everyTheme.clear();
        for (const Entry& entry : _themes) {
            // Themes whose read gave null are left out, so positions here need not match
            // ThemeNames or ThemeSizes: three sources with a failed second give two themes but
            // three names.
            if (entry.Theme) {
                _everyTheme.push_back(entry.Theme);
            }
        }
        _everyThemeStale = false;
    }
    return _everyTheme;
}

std::vector<std::string> ThemeManager::ThemeNames() const {
    std::vector<std::string> names;
    names.reserve(_themes.size());
    for (const Entry& entry : _themes) {
        names.push_back(entry.Source.Name);
    }
    return names;
}

bool ThemeManager::HasTheme(const std::string& themeName) const {
    return Find(themeName) != nullptr;
}

std::vector<ThemeSize> ThemeManager::ThemeSizes() const {
    std::vector<ThemeSize> sizes;
    sizes.reserve(_themes.size());
    for (const Entry& entry : _themes) {
        sizes.push_back(entry.Source.Size);
    }
    return sizes;
}

// Counts attempted reads, including those that yielded null.
std::size_t ThemeManager::ReadThemeCount() const {
    return static_cast<std::size_t>(
        std::count_if(_themes.begin(), _themes.end(), [](const Entry& entry) { return entry.Read; }));
}

bool ThemeManager::IsThemeRead(const std::string& themeName) const {
    const Entry* entry = Find(themeName);
    return entry && entry->Read;
}

bool ThemeManager::ReadNextTheme() {
    for (std::size_t i = 0; i < _themes.size(); ++i) {
        if (!_themes[i].Read) {
            Get(i);
            // True means that a read was attempted, even if it gave null. Get has marked the
            // entry, so the next call moves on to a later one.
            return true;
        }
    }
    return false;
}

ThemeDataPtr ThemeManager::DefaultTheme() const {
    return _themes.empty() ? nullptr : Get(_defaultIndex);
}

bool ThemeManager::MayReadAhead() const {
    const GameManager* manager = GameManager::Instance();
    return ReadAheadWhileIdle && manager && manager->IsGameSceneLoaded() &&
           engine::Input::Of(GetWorld()).TouchCount() == 0;
}

void ThemeManager::Update() {
    if (MayReadAhead()) {
        ReadNextTheme();
    }
}

void ThemeManager::SetTheme(const std::string& themeName) {
    CurrentlySelectedTheme = GetThemeData(themeName);
}

void ThemeManager::OnThemeSelected(const std::string& themeName) {
    SetCurrentThemeName(themeName);
    // The selection changes before the level is created, since CurrentTheme hands out this field
    // as the look to build with.
    CurrentlySelectedTheme = GetThemeData(themeName);
    GameManager* manager = GameManager::Instance();
    if (manager && manager->LevelManager) {
        manager->LevelManager->CreateLevel();
    }
}

void ThemeManager::SetSceneSettings() {
    if (_iSceneSettingsActive) {
        return;
    }
    // Set before the template is looked up, so a missing template is warned about once and later
    // calls do nothing, even after a change of look.
    _iSceneSettingsActive = true;
    const ThemeDataPtr theme = CurrentlySelectedTheme;
    // Without a selected theme the solid look is used, and the sprite and colour steps below are
    // skipped.
    const bool is3D = !theme || theme->Is3D;
    const engine::Template* prefab = is3D ? PrefabSceneSettings3D : PrefabSceneSettings2D;
    if (!prefab) {
        engine::Log().Warning(std::string("ThemeManager has no scene settings template for the ") +
                              (is3D ? "solid" : "flat") + " look; the scene's own camera stays");
        return;
    }
    engine::GameObject* instance = engine::Object::Instantiate(*prefab);
    if (!instance) {
        return;
    }
    instance->SetActive(true);
    engine::Transform& root = instance->GetTransform();
    if (theme && theme->BackgroundSprite) {
        engine::Transform* background = root.GetChild(3);
        auto* renderer =
            background ? background->GetGameObject().GetComponent<engine::SpriteRenderer>() : nullptr;
        if (renderer) {
            renderer->SetSprite(theme->BackgroundSprite);
        }
    }
    engine::Transform* cameraChild = root.GetChild(0);
    auto* camera = cameraChild ? cameraChild->GetGameObject().GetComponent<engine::Camera>() : nullptr;
    if (camera && theme) {
        camera->SetBackgroundColor(theme->BackgroundColor);
    }
}

// Prefers the manager that the game manager refers to; the search through the scene serves when
// there is no game manager or its reference is empty.
ThemeManager* ThemeManager::Current() {
    if (GameManager* manager = GameManager::Instance()) {
        if (manager->ThemeManager) {
            return manager->ThemeManager.Get();
        }
    }
    return engine::Object::FindObjectOfType<ThemeManager>();
}

ThemeDataPtr ThemeManager::CurrentTheme() {
    ThemeManager* manager = Current();
    return manager ? manager->CurrentlySelectedTheme : nullptr;
}

}  // namespace zolvane
