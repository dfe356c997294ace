#include "engine/scene/Template.h"

namespace engine {

const Template& TemplateRegistry::Register(std::string name, TemplateBuilder builder) {
    auto it = _templates.find(name);
    if (it != _templates.end()) {
        // Replaced in place so that records holding the old pointer see the new builder.
        *it->second = Template(it->first, std::move(builder));
        return *it->second;
    }
    auto stored = std::make_unique<Template>(name, std::move(builder));
    const Template& result = *stored;
    _templates.emplace(std::move(name), std::move(stored));
    return result;
}

const Template* TemplateRegistry::Find(std::string_view name) const {
    auto it = _templates.find(name);
    return it == _templates.end() ? nullptr : it->second.get();
}

}  // namespace engine
