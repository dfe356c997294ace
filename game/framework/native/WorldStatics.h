#pragma once

#include "engine/scene/World.h"

namespace KestroNative {

// Class-level state of the bridges lives in the running world, so a new world (each test) starts
// with none of it.
template <class T>
T& WorldStatics() {
    return engine::World::Current().Statics<T>();
}

}  // namespace KestroNative
