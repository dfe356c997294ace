/*
 * Runs the game on the standard streams and returns RunApp's exit code.
 */
#include <iostream>

#include "game/app/App.h"

int main(int argc, char** argv) {
    return zolvane::RunApp(argc, argv, std::cout, std::cerr);
}
