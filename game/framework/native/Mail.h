#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"

// Sends the feedback mail through the app's mail plugin. As a scene component it is also where the
// plugin reports the end of the mail flow.
class Mail : public engine::Behaviour {
public:
    static constexpr std::string_view PluginClassName = "com.mycompany.mail.Plugin";
    static constexpr std::string_view ChooserTitle = "Send via...";

    // Hands the mail to the plugin, which lets the player pick the mail app. A failure of the
    // plugin (no mail app, no plugin) is thrown as sdk::android::JavaException: the rate popup
    // stays open when the mail could not go out. Returns whether the plugin reports later whether
    // the mail went out (TakeMailOutcome); when not, the hand-over is all there is to know.
    static bool SendMail(const std::string& email, const std::string& subject, const std::string& body);

    // Whether the plugin has reported the mail handed over (true) or not taken by anything
    // (false) since the last call; nothing while it has not answered. Never waits.
    static std::optional<bool> TakeMailOutcome();

    // The plugin's result ("sent", "cancelled", ...); nothing to do for any of them.
    void OnMailFinished(std::string_view result);
};
