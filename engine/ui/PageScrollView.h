#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

// A horizontal scroll view that rests on whole pages. The pages are the active children of
// Content; each is sized to the viewport and laid side by side. A drag moves the pages with the
// finger (resisting past the first and the last); on release the view glides, with the drag's
// momentum, to the page nearest to where it would coast, at most one page from the page the drag
// started on, so a drag past half a page (or a flick) turns the page and a short slow drag
// returns. OnPageChanged reports the page each time the view comes to rest after a drag or a
// GoToPage, also when that is the page it started from.
class PageScrollView : public Behaviour,
                       public ILayoutController,
                       public IInitializePotentialDragHandler,
                       public IBeginDragHandler,
                       public IDragHandler,
                       public IEndDragHandler {
public:
    UiEvent<int> OnPageChanged;

    RectTransform* Content() const { return _content.Get(); }
    void SetContent(RectTransform* content);
    // The visible area; its own rectangle when unset.
    RectTransform* Viewport() const;
    void SetViewport(RectTransform* viewport) { _viewport = viewport; }

    int PageCount() const;
    // The page the view last came to rest on (0 before it has moved).
    int CurrentPage() const { return _currentPage; }
    // The page it is heading for while it moves, else the current page.
    int TargetPage() const { return _moving ? _target : _currentPage; }
    bool IsMoving() const { return _moving || _dragging; }
    // Pages from the first, fractional while moving.
    float ScrollPosition() const { return _position; }

    // Moves to page `page` (clamped to the pages there are): at once, reporting it straight away,
    // or gliding there and reporting it on arrival.
    void GoToPage(int page, bool animated = true);

    // Seconds the glide takes to settle, roughly.
    float SnapTime() const { return _snapTime; }
    void SetSnapTime(float seconds) { _snapTime = seconds > 0.01f ? seconds : 0.01f; }
    bool Inertia() const { return _inertia; }
    void SetInertia(bool inertia) { _inertia = inertia; }
    // Share of the velocity left after one second of coasting.
    float DecelerationRate() const { return _deceleration; }
    void SetDecelerationRate(float rate);

    void ApplyLayout() override;
    void LateUpdate() override;
    void OnDisable() override;

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;

private:
    float PageWidth() const;
    bool PointerX(const PointerEventData& data, float& x) const;
    void ApplyPosition();
    void Rest();

    Handle<RectTransform> _content;
    Handle<RectTransform> _viewport;
    float _position = 0.0f;
    float _velocity = 0.0f;  // pages per second
    float _lastPosition = 0.0f;
    bool _dragging = false;
    float _dragStartPosition = 0.0f;
    float _dragStartX = 0.0f;
    bool _moving = false;
    int _target = 0;
    int _currentPage = 0;
    float _snapTime = 0.18f;
    bool _inertia = true;
    float _deceleration = 0.135f;
};

}  // namespace engine::ui
