/*
 * Passes the arguments and standard streams to RunApp and returns its exit code.
 */
#include <iostream>

#include "game/scenes/App.h"

int main(int argc, char** argv) {
    return zolvane::RunApp(argc, argv, std::cout, std::cerr);
}
