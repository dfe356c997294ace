/*
 * Gives a game state's enumerator name as text; a value outside the four enumerators falls through
 * to "Unknown".
 */
#include "game/flow/GameTypes.h"

namespace zolvane {

const char* ToString(State state) {
    switch (state) {
        case State::WaitingToStart:
            return "WaitingToStart";
        case State::Playing:
            return "Playing";
        case State::Lost:
            return "Lost";
        case State::Won:
            return "Won";
    }
    return "Unknown";
}

}  // namespace zolvane
