#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/GameObject.h"

namespace engine {

// Builds one copy of a template's hierarchy under `root` (a fresh, active object named after the
// template): adds components and children, sets values, and gives `root` the template's own local
// pose. Awake and OnEnable run after it returns.
using TemplateBuilder = std::function<void(GameObject& root)>;

// A template (prefab): a named factory of an object hierarchy. Records refer to templates by pointer
// (`const Template*`); the registry keeps them alive for the life of the World.
class Template {
public:
    Template(std::string name, TemplateBuilder builder)
        : _name(std::move(name)), _builder(std::move(builder)) {}

    const std::string& Name() const { return _name; }
    const TemplateBuilder& Builder() const { return _builder; }

private:
    std::string _name;
    TemplateBuilder _builder;
};

// The templates of one World, by name.
class TemplateRegistry {
public:
    // Registers (or replaces the builder of) a template; the returned reference stays valid.
    const Template& Register(std::string name, TemplateBuilder builder);
    // Null when no template has this name.
    const Template* Find(std::string_view name) const;

private:
    std::map<std::string, std::unique_ptr<Template>, std::less<>> _templates;
};

template <class T, class... Args>
T* Object::InstantiateAs(Args&&... args) {
    GameObject* instance = Instantiate(std::forward<Args>(args)...);
    return instance ? instance->GetComponent<T>() : nullptr;
}

}  // namespace engine
