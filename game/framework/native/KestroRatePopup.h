#pragma once

#include <string_view>

#include "sdk/android/IJavaBridge.h"

namespace Plugins::KestroNative::RatePopup {

// The system's store-rating dialog. Java failures are passed on as JavaException.
class KestroRatePopup {
public:
    static constexpr std::string_view AndroidClassName = "com.corvellan.kestronativeandroid.RatePopup";

    // Creates the dialog object on first use, then asks it to show with the product name.
    static void ShowRatePopup();

private:
    struct Statics {
        sdk::android::JavaRef _class;
    };
    static Statics& State();
};

}  // namespace Plugins::KestroNative::RatePopup
