/*
 * Gives objects their life block and instance id, and forwards the static create and destroy calls
 * to a World. Destruction goes to the world the object belongs to, while creation goes to
 * World::Current(), so the intended world must be current at the time of the call. The overloads
 * that take a name first look the template up in that same world.
 */
#include "engine/scene/Object.h"

#include <atomic>

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
std::atomic<std::uint64_t> nextInstanceId{1};

// Tries the two kinds of object that know their world. A null pointer fails both casts, so null
// comes back and the destroy calls below do nothing.
World* WorldOf(Object* object) {
    if (auto* gameObject = dynamic_cast<GameObject*>(object)) {
        return &gameObject->GetWorld();
    }
    if (auto* component = dynamic_cast<Component*>(object)) {
        return &component->GetWorld();
    }
    return nullptr;
}
}  // namespace

// The new block's count of 1 is the object's own reference, given back in the destructor.
Object::Object() : _life(new detail::LifeBlock), _instanceId(nextInstanceId++) {}

Object::~Object() {
    // Runs after the derived destructors. The flag must change before Release, which may free the
    // block; handles that still hold it then read empty.
    _life->Alive = false;
    detail::Release(_life);
}

void Object::Destroy(Object* object, float delaySeconds) {
    if (World* world = WorldOf(object)) {
        world->Destroy(object, delaySeconds);
    }
}

void Object::DestroyImmediate(Object* object) {
    if (World* world = WorldOf(object)) {
        world->DestroyImmediate(object);
    }
}

GameObject* Object::Instantiate(const Template& original) {
    return World::Current().Instantiate(original, nullptr, false);
}

GameObject* Object::Instantiate(const Template& original, Transform* parent, bool instantiateInWorldSpace) {
    return World::Current().Instantiate(original, parent, instantiateInWorldSpace);
}

GameObject* Object::Instantiate(const Template& original, const glm::vec3& position,
                                const glm::quat& rotation, Transform* parent) {
    return World::Current().Instantiate(original, position, rotation, parent);
}

namespace {

// The template of that name in the world; logs and answers null when there is none.
const Template* FindTemplate(World& world, std::string_view templateName) {
    const Template* original = world.Templates().Find(templateName);
    if (!original) {
        world.GetLogger().Error("Cannot instantiate '" + std::string(templateName) +
                                "': no template has that name");
    }
    return original;
}

}  // namespace

GameObject* Object::Instantiate(std::string_view templateName, Transform* parent,
                                bool instantiateInWorldSpace) {
    World& world = World::Current();
    const Template* original = FindTemplate(world, templateName);
    return original ? world.Instantiate(*original, parent, instantiateInWorldSpace) : nullptr;
}

GameObject* Object::Instantiate(std::string_view templateName, const glm::vec3& position,
                                const glm::quat& rotation, Transform* parent) {
    World& world = World::Current();
    const Template* original = FindTemplate(world, templateName);
    return original ? world.Instantiate(*original, position, rotation, parent) : nullptr;
}

}  // namespace engine
