/*
 * Converts hoop marks to and from their text by exact, case-sensitive comparison, so "stripe" is
 * refused.
 */
#include "game/board/TowerItemData.h"

namespace zolvane {

bool ParseHoopMark(std::string_view text, HoopMark& mark) {
    if (text == "None") {
        mark = HoopMark::None;
    } else if (text == "Stripe") {
        mark = HoopMark::Stripe;
    } else if (text == "Dots") {
        mark = HoopMark::Dots;
    } else {
        // The caller's mark keeps its old value here.
        return false;
    }
    return true;
}

const char* ToString(HoopMark mark) {
    switch (mark) {
        case HoopMark::None:
            return "None";
        case HoopMark::Stripe:
            return "Stripe";
        case HoopMark::Dots:
            return "Dots";
    }
    // Reached only by a value outside the three enumerators.
    return "None";
}

}  // namespace zolvane
