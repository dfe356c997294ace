/*
 * Stores the hoops bottom first, so the back of the vector is the top hoop and a slot number is a
 * plain index.
 */
#include "game/board/TowerItemStack.h"

#include "game/board/TowerItem.h"

namespace zolvane {

void TowerItemStack::Push(TowerItem* item) {
    _items.emplace_back(item);
}

TowerItem* TowerItemStack::Pop() {
    if (_items.empty()) {
        return nullptr;
    }
    // Read before pop_back, which destroys the handle. A destroyed hoop still counts until popped
    // and then gives null.
    TowerItem* top = _items.back().Get();
    _items.pop_back();
    return top;
}

TowerItem* TowerItemStack::Peek() const {
    return _items.empty() ? nullptr : _items.back().Get();
}

std::vector<TowerItem*> TowerItemStack::ToArray() const {
    std::vector<TowerItem*> out;
    out.reserve(_items.size());
    // Walks backwards: slots A, B, C come out as C, B, A.
    for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
        out.push_back(it->Get());
    }
    return out;
}

TowerItem* TowerItemStack::AtSlot(int slot) const {
    return slot >= 0 && slot < Count() ? _items[static_cast<std::size_t>(slot)].Get() : nullptr;
}

}  // namespace zolvane
