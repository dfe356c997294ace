/*
 * Passes the mail's three texts and the chooser title, in that order, to a static Java method, and
 * lets a Java failure through to the caller.
 */
#include "game/framework/native/Mail.h"

#include "game/framework/native/NativeServices.h"

void Mail::SendMail(const std::string& email, const std::string& subject, const std::string& body) {
    sdk::android::IJavaBridge& bridge = KestroNative::JavaBridge();
    const sdk::android::JavaClassScope plugin(bridge, PluginClassName);
    bridge.CallStatic(plugin.Ref(), "sendMail", {email, subject, body, std::string(ChooserTitle)});
}

void Mail::OnMailFinished(std::string_view result) {
    (void)result;
}
