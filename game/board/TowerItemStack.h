#pragma once

#include <vector>

#include "engine/scene/Object.h"

namespace zolvane {

class TowerItem;

// The hoops of one tower as a stack: the last pushed is the top hoop. Holds handles, so a hoop
// destroyed with its board reads as gone instead of dangling.
class TowerItemStack {
public:
    void Push(TowerItem* item);
    // The top hoop, removed; null when the stack is empty.
    TowerItem* Pop();
    // The top hoop; null when the stack is empty.
    TowerItem* Peek() const;
    int Count() const { return static_cast<int>(_items.size()); }
    bool Empty() const { return _items.empty(); }
    // From the top hoop (index 0) down to the bottom one.
    std::vector<TowerItem*> ToArray() const;
    // By slot, bottom (0) up; null outside the stack.
    TowerItem* AtSlot(int slot) const;
    void Clear() { _items.clear(); }

private:
    std::vector<engine::Handle<TowerItem>> _items;
};

}  // namespace zolvane
