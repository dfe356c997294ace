#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "game/board/ThemeData.h"

namespace engine {
class Template;
}

namespace zolvane {

// Holds the themes, remembers the selected one in the preferences store and rebuilds the board
// when the player picks another.
class ThemeManager : public engine::Behaviour {
public:
    static constexpr const char* ThemeKey = "ThemeKey";
    static constexpr const char* DefaultThemeName = "def";

    std::vector<ThemeDataPtr> ThemeDatas;
    ThemeDataPtr CurrentlySelectedTheme;
    // Used when no theme has the requested name.
    ThemeDataPtr DefaultTheme;
    // Camera (child 0) and background sprite (child 3) of each look.
    const engine::Template* PrefabSceneSettings3D = nullptr;
    const engine::Template* PrefabSceneSettings2D = nullptr;

    // The selected theme's name as stored; "def" on a fresh install.
    std::string CurrentThemeName() const;
    void SetCurrentThemeName(const std::string& themeName);

    void Init();
    // The first theme with exactly this name, else DefaultTheme.
    ThemeDataPtr GetThemeData(const std::string& themeName) const;
    // Selects a theme for the next board; stores and rebuilds nothing.
    void SetTheme(const std::string& themeName);
    // The player picked a skin: store it, select it and rebuild the board in the new look.
    void OnThemeSelected(const std::string& themeName);
    // Instantiates the scene settings of the current look, once.
    void SetSceneSettings();

    // The theme manager of the running game (the game manager's, else the first in the scene).
    static ThemeManager* Current();
    // The theme the board is to be built with, or null.
    static ThemeDataPtr CurrentTheme();

private:
    bool _iSceneSettingsActive = false;
};

}  // namespace zolvane
