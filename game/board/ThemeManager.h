#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "game/board/ThemeData.h"

namespace engine {
class Template;
}

namespace zolvane {

// A theme known from its checked record: its name and size at once, the theme itself read (meshes,
// pictures, templates) on first use. A read that yields null leaves the theme out.
struct ThemeSource {
    std::string Name;
    ThemeSize Size;
    std::function<ThemeDataPtr()> Read;
};

// Holds the themes, remembers the selected one in the preferences store and rebuilds the board
// when the player picks another. A start reads only the theme it shows (and the default when that
// one is missing); the rest are read on first use, or one a frame while the game idles.
class ThemeManager : public engine::Behaviour {
public:
    static constexpr const char* ThemeKey = "ThemeKey";
    static constexpr const char* DefaultThemeName = "def";

    ThemeDataPtr CurrentlySelectedTheme;
    // Camera (child 0) and background sprite (child 3) of each look.
    const engine::Template* PrefabSceneSettings3D = nullptr;
    const engine::Template* PrefabSceneSettings2D = nullptr;
    // Read the unread themes one a frame once the game scene is up, on frames without a finger
    // down, so that the skin screen opens without reading them all at once.
    bool ReadAheadWhileIdle = true;

    // The themes in content order; the default is "def", else the first.
    void SetThemeSources(std::vector<ThemeSource> sources);
    // Offers a theme already read, after the others.
    void AddTheme(ThemeDataPtr theme);
    // Every theme, in content order; reads those not read yet.
    const std::vector<ThemeDataPtr>& ThemeDatas() const;
    // What is known of the themes without reading them.
    std::size_t ThemeCount() const { return _themes.size(); }
    std::vector<std::string> ThemeNames() const;
    bool HasTheme(const std::string& themeName) const;
    std::vector<ThemeSize> ThemeSizes() const;
    std::size_t ReadThemeCount() const;
    bool IsThemeRead(const std::string& themeName) const;
    // Reads the first theme not read yet; false when there was none.
    bool ReadNextTheme();
    // Whether this frame may read ahead: ReadAheadWhileIdle, the game scene up, no finger down.
    // What else is made ahead of use (the skin thumbnails) follows the same rule.
    bool MayReadAhead() const;
    // Used when no theme has the requested name.
    ThemeDataPtr DefaultTheme() const;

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

    void Update() override;

    // The theme manager of the running game (the game manager's, else the first in the scene).
    static ThemeManager* Current();
    // The theme the board is to be built with, or null.
    static ThemeDataPtr CurrentTheme();

private:
    struct Entry {
        ThemeSource Source;
        ThemeDataPtr Theme;
        bool Read = false;
    };
    // Reading fills the entry in; what the theme is never changes, hence const.
    ThemeDataPtr Get(std::size_t index) const;
    const Entry* Find(const std::string& themeName) const;

    mutable std::vector<Entry> _themes;
    // ThemeDatas' answer, made again after a read or an addition.
    mutable std::vector<ThemeDataPtr> _everyTheme;
    mutable bool _everyThemeStale = true;
    std::size_t _defaultIndex = 0;
    bool _iSceneSettingsActive = false;
};

}  // namespace zolvane
