#pragma once

#include <memory>

#include "engine/routine/Task.h"

namespace Kestro {

// One start-up step of the boot loader. Run starts the step and returns its task; the loader starts
// every step at once and waits for them together.
class IKestroLoaderProcess {
public:
    virtual ~IKestroLoaderProcess() = default;
    virtual engine::Task<void> Run() = 0;
};

using KestroLoaderProcessPtr = std::shared_ptr<IKestroLoaderProcess>;

}  // namespace Kestro
