#include "engine/render/Material.h"

namespace engine {

MaterialSlot::MaterialSlot(const MaterialSlot& other)
    : _shared(other._shared),
      _instance(other._instance ? std::make_unique<Material>(*other._instance) : nullptr) {}

MaterialSlot& MaterialSlot::operator=(const MaterialSlot& other) {
    if (this != &other) {
        _shared = other._shared;
        _instance = other._instance ? std::make_unique<Material>(*other._instance) : nullptr;
    }
    return *this;
}

void MaterialSlot::SetSharedMaterial(std::shared_ptr<Material> shared) {
    _shared = std::move(shared);
    _instance.reset();
}

Material& MaterialSlot::InstanceMaterial() {
    if (!_instance) {
        _instance = std::make_unique<Material>(_shared ? *_shared : Material{});
        _instance->Name += " (Instance)";
    }
    return *_instance;
}

const Material& MaterialSlot::Current() const {
    static const Material fallback{};
    if (_instance) {
        return *_instance;
    }
    return _shared ? *_shared : fallback;
}

}  // namespace engine
