/*
 * Picks the board's theme by its stored name and sets up the camera and background that go with
 * it. Init turns the preference into CurrentlySelectedTheme, which the other methods read or
 * replace; OnThemeSelected also stores the choice and has the level manager build the board again.
 * Init or a selection has to come before SetSceneSettings, which reads the selected theme and does
 * its work a single time.
 */
#include "game/board/ThemeManager.h"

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

void ThemeManager::SetCurrentThemeName(const std::string& themeName) {
    engine::World::Current().GetPreferences().SetString(ThemeKey, themeName);
}

void ThemeManager::Init() {
    const std::string stored = CurrentThemeName();
    CurrentlySelectedTheme = GetThemeData(stored);
    engine::Log().Info(stored);
}

// Null entries are skipped. DefaultTheme may itself be null, so callers must cope with a null
// result.
ThemeDataPtr ThemeManager::GetThemeData(const std::string& themeName) const {
    for (const ThemeDataPtr& theme : ThemeDatas) {
        if (theme && theme->name == themeName) {
            return theme;
        }
    }
    return DefaultTheme;
}

void ThemeManager::SetTheme(const std::string& themeName) {
    CurrentlySelectedTheme = GetThemeData(themeName);
}

// The selection has to precede CreateLevel, so that the new board can read the new theme. An
// unknown name is stored as given while DefaultTheme becomes the selected theme.
void ThemeManager::OnThemeSelected(const std::string& themeName) {
    SetCurrentThemeName(themeName);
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
    // Set before the template is checked, so a missing template is warned about once and not tried
    // again.
    _iSceneSettingsActive = true;
    const ThemeDataPtr theme = CurrentlySelectedTheme;
    // With no theme selected the solid look applies.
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

ThemeManager* ThemeManager::Current() {
    if (GameManager* manager = GameManager::Instance()) {
        if (manager->ThemeManager) {
            return manager->ThemeManager.Get();
        }
    }
    return engine::Object::FindObjectOfType<ThemeManager>();
}

// Null both when no manager is found and when the manager has no theme selected.
ThemeDataPtr ThemeManager::CurrentTheme() {
    ThemeManager* manager = Current();
    return manager ? manager->CurrentlySelectedTheme : nullptr;
}

}  // namespace zolvane
