#pragma once

#include <cstdint>
#include <initializer_list>

namespace engine {

// A set of object layers, one bit per layer (0..31): which layers a ray cast may hit and which a
// camera draws. Made implicitly from the raw bits, so `1u << 8` reads as a mask in scene code.
struct LayerMask {
    std::uint32_t Value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(std::uint32_t bits) : Value(bits) {}

    static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
    static constexpr LayerMask Nothing() { return LayerMask(0u); }
    // Layers outside 0..31 add nothing.
    static constexpr LayerMask FromLayer(int layer) {
        return layer >= 0 && layer < 32 ? LayerMask(1u << static_cast<unsigned>(layer)) : LayerMask();
    }
    static constexpr LayerMask GetMask(std::initializer_list<int> layers) {
        LayerMask mask;
        for (const int layer : layers) {
            mask.Value |= FromLayer(layer).Value;
        }
        return mask;
    }

    constexpr bool Contains(int layer) const { return (Value & FromLayer(layer).Value) != 0; }
    friend constexpr LayerMask operator|(LayerMask a, LayerMask b) { return LayerMask(a.Value | b.Value); }
    friend constexpr LayerMask operator&(LayerMask a, LayerMask b) { return LayerMask(a.Value & b.Value); }
    friend constexpr LayerMask operator~(LayerMask a) { return LayerMask(~a.Value); }
    friend constexpr bool operator==(LayerMask a, LayerMask b) { return a.Value == b.Value; }
};

}  // namespace engine
