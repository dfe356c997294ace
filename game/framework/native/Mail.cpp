/*
 * Passes a feedback mail to the Java plugin and later picks the plugin's answer out of the
 * bridge's message queue.
 */
#include "game/framework/native/Mail.h"

#include "game/framework/native/NativeServices.h"

bool Mail::SendMail(const std::string& email, const std::string& subject, const std::string& body) {
    sdk::android::IJavaBridge& bridge = KestroNative::JavaBridge();
    const sdk::android::JavaClassScope plugin(bridge, PluginClassName);
    bridge.CallStatic(plugin.Ref(), "sendMail", {email, subject, body, std::string(ChooserTitle)});
    return bridge.DeliversPluginMessages();
}

std::optional<bool> Mail::TakeMailOutcome() {
    std::optional<bool> outcome;
    // With several mail reports waiting, the last one decides; messages for other receivers are
    // taken from the queue as well and dropped.
    for (const sdk::android::PluginMessage& message : KestroNative::JavaBridge().TakeMessages()) {
        // The mail plugin is the only one that reports back.
        if (message.Receiver == "Mail" && message.Method == "OnMailFinished") {
            // A result other than "sent", such as "cancelled", gives false.
            outcome = message.Value == "sent";
        }
    }
    return outcome;
}

void Mail::OnMailFinished(std::string_view result) {
    (void)result;
}
