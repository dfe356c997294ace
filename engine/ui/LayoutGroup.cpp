/*
 * Positions child rectangles in a grid or along a single line. Each ApplyLayout gathers the
 * participating children, measures the block they form, and uses the alignment fraction to share
 * out the space left inside the padding. It works in coordinates that start at the group's
 * top-left with y pointing down, and PlaceChild converts these to anchored positions. A group
 * without a RectTransform or without participating children does nothing.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"

namespace engine::ui {

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (Transform* child : GetTransform().Children()) {
        auto* rect = dynamic_cast<RectTransform*>(child);
        if (!rect || !rect->GetGameObject().ActiveSelf()) {
            continue;
        }
        const auto* element = rect->GetGameObject().GetComponent<LayoutElement>();
        // A disabled LayoutElement has no effect, so its child is laid out as usual.
        if (element && element->Enabled() && element->IgnoreLayout()) {
            continue;
        }
        out.push_back(rect);
    }
    return out;
}

glm::vec2 LayoutGroup::AlignmentFraction() const {
    // Relies on the enum running row by row, three per row from the upper left: index 5 gives x =
    // 1 and y = 0.5.
    const int index = static_cast<int>(_alignment);
    return {static_cast<float>(index % 3) * 0.5f, static_cast<float>(index / 3) * 0.5f};
}

void LayoutGroup::PlaceChild(RectTransform& child, glm::vec2 topLeft, glm::vec2 size) {
    // Both anchors sit on the parent's top-left corner, so the size delta is the child's full size
    // whatever the parent's size.
    child.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    child.SetSizeDelta(size);
    const glm::vec2 pivot = child.Pivot();
    // The anchored position locates the pivot, and y points up, hence the negation and 1 -
    // pivot.y. A 100 by 40 child at (10, 20) with a centred pivot lands at (60, -40).
    child.SetAnchoredPosition({topLeft.x + size.x * pivot.x, -(topLeft.y + size.y * (1.0f - pivot.y))});
}

glm::ivec2 GridLayoutGroup::GridSize(int childCount) const {
    if (childCount <= 0) {
        return {0, 0};
    }
    int columns = 1;
    switch (_constraint) {
        case GridConstraint::FixedColumnCount:
            columns = _constraintCount;
            break;
        case GridConstraint::FixedRowCount:
            // Rounds up, so 7 children in 3 rows need 3 columns. SetConstraintCount keeps the
            // divisor at 1 or more.
            columns = (childCount + _constraintCount - 1) / _constraintCount;
            break;
        case GridConstraint::Flexible: {
            const auto* rect = dynamic_cast<const RectTransform*>(&GetTransform());
            const float width = rect ? rect->Rect().Size.x - GetPadding().Left - GetPadding().Right : 0.0f;
            const float step = _cellSize.x + _spacing.x;
            // A row has one gap fewer than it has cells, so one spacing is added to the width
            // before dividing: width 320, cell 100 and spacing 10 give 330 / 110 = 3. The small
            // extra term keeps float rounding from losing a column that fits exactly.
            columns = step > 0.0f ? static_cast<int>(std::floor((width + _spacing.x + 0.001f) / step)) : 1;
            break;
        }
    }
    // A group too narrow for one cell still gets a column, and columns beyond the number of
    // children would distort the alignment of the block.
    columns = std::clamp(columns, 1, childCount);
    const int rows = (childCount + columns - 1) / columns;
    return {columns, rows};
}

void GridLayoutGroup::ApplyLayout() {
    auto* self = dynamic_cast<RectTransform*>(&GetTransform());
    if (!self) {
        return;
    }
    const std::vector<RectTransform*> children = LayoutChildren();
    const glm::ivec2 grid = GridSize(static_cast<int>(children.size()));
    // Also protects the modulo and division by grid.x below.
    if (grid.x == 0) {
        return;
    }
    const ui::Padding& pad = GetPadding();
    const glm::vec2 available = self->Rect().Size - glm::vec2(pad.Left + pad.Right, pad.Top + pad.Bottom);
    const glm::vec2 used{
        static_cast<float>(grid.x) * _cellSize.x + static_cast<float>(grid.x - 1) * _spacing.x,
        static_cast<float>(grid.y) * _cellSize.y + static_cast<float>(grid.y - 1) * _spacing.y};
    // With 400 available, 320 used and a fraction of 0.5, the block starts 40 after the padding. A
    // block larger than the space gives a negative offset and spills over according to the
    // alignment.
    const glm::vec2 start = glm::vec2(pad.Left, pad.Top) + (available - used) * AlignmentFraction();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const int column = static_cast<int>(i) % grid.x;
        const int row = static_cast<int>(i) / grid.x;
        const glm::vec2 topLeft = start + glm::vec2(static_cast<float>(column) * (_cellSize.x + _spacing.x),
                                                    static_cast<float>(row) * (_cellSize.y + _spacing.y));
        PlaceChild(*children[i], topLeft, _cellSize);
    }
}

void LinearLayoutGroup::ApplyLayout() {
    auto* self = dynamic_cast<RectTransform*>(&GetTransform());
    if (!self) {
        return;
    }
    const std::vector<RectTransform*> children = LayoutChildren();
    if (children.empty()) {
        return;
    }
    // Indexes into the vectors, 0 for x and 1 for y, so one code path serves both rows and
    // columns.
    const int main = _vertical ? 1 : 0;
    const int cross = 1 - main;
    const ui::Padding& pad = GetPadding();
    const glm::vec2 available = self->Rect().Size - glm::vec2(pad.Left + pad.Right, pad.Top + pad.Bottom);
    // Sizes are collected before anything is placed, because the starting point depends on their
    // total.
    std::vector<glm::vec2> sizes;
    float total = 0.0f;
    for (RectTransform* child : children) {
        glm::vec2 size = child->Rect().Size;
        if (_controlCross) {
            size[cross] = available[cross];
        }
        sizes.push_back(size);
        total += size[main];
    }
    total += _spacing * static_cast<float>(children.size() - 1);
    const glm::vec2 fraction = AlignmentFraction();
    // Three children of 80 with spacing 10 total 260; centred in 300 they start at 20, 110 and 200
    // past the padding.
    float along = (main == 0 ? pad.Left : pad.Top) + (available[main] - total) * fraction[main];
    for (std::size_t i = 0; i < children.size(); ++i) {
        glm::vec2 topLeft;
        topLeft[main] = along;
        topLeft[cross] =
            (cross == 0 ? pad.Left : pad.Top) + (available[cross] - sizes[i][cross]) * fraction[cross];
        PlaceChild(*children[i], topLeft, sizes[i]);
        along += sizes[i][main] + _spacing;
    }
}

}  // namespace engine::ui
