#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// A component that places the rectangles of its children. The canvas runs every enabled
// controller top-down in each layout pass, so a controller sees its own rectangle already placed.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void ApplyLayout() = 0;
};

// Marks a child that layout groups leave where it is.
class LayoutElement : public Behaviour {
public:
    bool IgnoreLayout() const { return _ignore; }
    void SetIgnoreLayout(bool ignore) { _ignore = ignore; }

private:
    bool _ignore = false;
};

struct Padding {
    float Left = 0.0f;
    float Right = 0.0f;
    float Top = 0.0f;
    float Bottom = 0.0f;
};

class LayoutGroup : public Behaviour, public ILayoutController {
public:
    const ui::Padding& GetPadding() const { return _padding; }
    void SetPadding(const ui::Padding& padding) { _padding = padding; }
    TextAnchor ChildAlignment() const { return _alignment; }
    void SetChildAlignment(TextAnchor alignment) { _alignment = alignment; }

    // The children that take part: active, with a RectTransform, not ignoring layout.
    std::vector<RectTransform*> LayoutChildren() const;

protected:
    // 0, 0.5 or 1 along each axis for the alignment (x from the left, y from the top).
    glm::vec2 AlignmentFraction() const;
    // Places a child with its top-left corner at `topLeft` (from the group's top-left, y down).
    static void PlaceChild(RectTransform& child, glm::vec2 topLeft, glm::vec2 size);

private:
    ui::Padding _padding;
    TextAnchor _alignment = TextAnchor::UpperLeft;
};

enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

// Cells of CellSize in rows from the top-left, left to right, with Spacing between them; the
// block of cells is aligned inside the padded rectangle by ChildAlignment.
class GridLayoutGroup : public LayoutGroup {
public:
    glm::vec2 CellSize() const { return _cellSize; }
    void SetCellSize(glm::vec2 size) { _cellSize = size; }
    glm::vec2 Spacing() const { return _spacing; }
    void SetSpacing(glm::vec2 spacing) { _spacing = spacing; }
    GridConstraint Constraint() const { return _constraint; }
    void SetConstraint(GridConstraint constraint) { _constraint = constraint; }
    int ConstraintCount() const { return _constraintCount; }
    void SetConstraintCount(int count) { _constraintCount = count < 1 ? 1 : count; }

    // Columns and rows used for `childCount` children in the current rectangle.
    glm::ivec2 GridSize(int childCount) const;

    void ApplyLayout() override;

private:
    glm::vec2 _cellSize{100.0f, 100.0f};
    glm::vec2 _spacing{0.0f};
    GridConstraint _constraint = GridConstraint::Flexible;
    int _constraintCount = 2;
};

// Children in one row (or column) at their own sizes, Spacing apart; with ControlChildSize the
// children are also stretched across the other axis.
class LinearLayoutGroup : public LayoutGroup {
public:
    explicit LinearLayoutGroup(bool vertical) : _vertical(vertical) {}

    float Spacing() const { return _spacing; }
    void SetSpacing(float spacing) { _spacing = spacing; }
    bool ControlChildCrossSize() const { return _controlCross; }
    void SetControlChildCrossSize(bool control) { _controlCross = control; }

    void ApplyLayout() override;

private:
    bool _vertical;
    float _spacing = 0.0f;
    bool _controlCross = false;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(false) {}
};

class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    VerticalLayoutGroup() : LinearLayoutGroup(true) {}
};

}  // namespace engine::ui
