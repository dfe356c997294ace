/*
 * Shows messages on a text label by fading its alpha; each function first kills the label's
 * running fades, so an earlier message's delayed fade-out cannot hide a newer one.
 */
#include "game/ui/InfoText.h"

#include "engine/tween/Shortcuts.h"

namespace zolvane {

void ShowInfoMessage(engine::ui::Text& label, const std::string& info) {
    engine::DOKill(label);
    label.SetColor(label.GetColor().WithAlpha(0.0f));
    label.SetText(info);
    engine::DOFade(label, 1.0f, InfoFadeSeconds)
        .OnComplete([handle = engine::Handle<engine::ui::Text>(&label)] {
            // The label may be destroyed during the fade in, hence a handle and not a reference.
            if (handle) {
                engine::DOFade(*handle, 0.0f, InfoFadeSeconds).SetDelay(InfoHoldSeconds);
            }
        });
}

void ShowLastingMessage(engine::ui::Text& label, const std::string& info) {
    engine::DOKill(label);
    label.SetColor(label.GetColor().WithAlpha(0.0f));
    label.SetText(info);
    engine::DOFade(label, 1.0f, InfoFadeSeconds);
}

void HideInfoMessage(engine::ui::Text& label) {
    engine::DOKill(label);
    engine::DOFade(label, 0.0f, InfoFadeSeconds);
}

}  // namespace zolvane
