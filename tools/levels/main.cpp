/*
 * Runs LevelTool on the standard output streams and exits with its result.
 */
#include <iostream>

#include "tools/levels/LevelTool.h"

int main(int argc, char** argv) {
    return zolvane::LevelTool::Run(argc, argv, std::cout, std::cerr);
}
