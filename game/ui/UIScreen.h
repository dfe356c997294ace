#pragma once

#include "engine/scene/Component.h"

namespace zolvane {

// The screens of the interface, by number.
enum class UIScreens : int { Start = 0, Skins = 1, Game = 2, Win = 3, GiftScreen = 4, LoadingScreen = 5 };

// The member name, as the screen-switch log line writes it.
const char* ToString(UIScreens screen);

// A full-screen panel of the interface; the screen manager shows one at a time.
class UIScreen : public engine::Behaviour {
public:
    // One-time wiring, by the screen manager's Init.
    virtual void Init() = 0;
    // Visible, with its contents brought up to date.
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

}  // namespace zolvane
