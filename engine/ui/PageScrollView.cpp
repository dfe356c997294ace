/*
 * Scrolls a row of viewport-wide pages by dragging or by request and settles on a whole page. The
 * scroll position is measured in pages, and ApplyPosition turns it into an offset of the content.
 * While a drag runs, OnDrag sets the position and LateUpdate estimates its velocity; OnEndDrag
 * then picks a target, and LateUpdate glides there until Rest fixes the page and raises
 * OnPageChanged. Dragging and gliding exclude each other, since starting one clears the flag of
 * the other.
 */
#include "engine/ui/PageScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

namespace {

// How far a drag of `over` pages beyond the end shows: less and less, never a whole page.
float Rubber(float over) {
    const float sign = over < 0.0f ? -1.0f : 1.0f;
    // One page beyond the end shows as 1 - 1 / 1.55, about 0.35 of a page; the result approaches 1
    // but the sign and the zero at no overshoot are kept.
    return sign * (1.0f - 1.0f / (std::abs(over) * 0.55f + 1.0f));
}

}  // namespace

void PageScrollView::SetContent(RectTransform* content) {
    _content = content;
    ApplyLayout();
}

RectTransform* PageScrollView::Viewport() const {
    if (RectTransform* viewport = _viewport.Get()) {
        return viewport;
    }
    return RectOf(GetGameObject());
}

int PageScrollView::PageCount() const {
    const RectTransform* content = _content.Get();
    if (!content) {
        return 0;
    }
    int count = 0;
    for (const Transform* child : content->Children()) {
        // This test must match the one in ApplyLayout, or page numbers would no longer agree with
        // the places the pages are given.
        if (dynamic_cast<const RectTransform*>(child) && child->GetGameObject().ActiveSelf()) {
            ++count;
        }
    }
    return count;
}

void PageScrollView::SetDecelerationRate(float rate) {
    // Staying strictly between 0 and 1 keeps the logarithm in OnEndDrag finite and below zero, so
    // a coast runs in the direction of the velocity.
    _deceleration = std::clamp(rate, 0.001f, 0.999f);
}

float PageScrollView::PageWidth() const {
    const RectTransform* viewport = Viewport();
    return viewport ? viewport->Rect().Size.x : 0.0f;
}

void PageScrollView::ApplyLayout() {
    RectTransform* content = _content.Get();
    const RectTransform* viewport = Viewport();
    if (!content || !viewport) {
        return;
    }
    const glm::vec2 page = viewport->Rect().Size;
    int index = 0;
    for (Transform* child : content->Children()) {
        auto* rect = dynamic_cast<RectTransform*>(child);
        if (!rect || !child->GetGameObject().ActiveSelf()) {
            continue;
        }
        rect->SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
        rect->SetPivot({0.5f, 0.5f});
        rect->SetSizeDelta({page.x, 0.0f});
        // The pivot is central, so the position is the page's middle: with a width of 300, page 2
        // sits at 750.
        rect->SetAnchoredPosition({(static_cast<float>(index) + 0.5f) * page.x, 0.0f});
        ++index;
    }
    content->SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    // With the pivot on the left edge, an offset of minus the position times the page width brings
    // that page to the viewport's left edge.
    content->SetPivot({0.0f, 0.5f});
    content->SetSizeDelta({page.x * static_cast<float>(index), 0.0f});
    // The page width may have changed, so the offset is worked out again from the position in
    // pages, which stays the same.
    ApplyPosition();
}

void PageScrollView::ApplyPosition() {
    if (RectTransform* content = _content.Get()) {
        content->SetAnchoredPosition({-_position * PageWidth(), 0.0f});
    }
}

void PageScrollView::GoToPage(int page, bool animated) {
    const int count = PageCount();
    if (count == 0) {
        return;
    }
    page = std::clamp(page, 0, count - 1);
    // Takes over from a drag in progress: later OnDrag and OnEndDrag calls return early until a
    // new drag begins.
    _dragging = false;
    if (!animated) {
        _position = static_cast<float>(page);
        _velocity = 0.0f;
        _target = page;
        ApplyPosition();
        Rest();
        return;
    }
    // The velocity is kept, so a glide already under way bends towards the new target without a
    // jolt.
    _target = page;
    _moving = true;
}

void PageScrollView::Rest() {
    _moving = false;
    _velocity = 0.0f;
    _position = static_cast<float>(_target);
    _currentPage = _target;
    ApplyPosition();
    // Raised last, when the state is settled, so a listener may call GoToPage from here.
    OnPageChanged.Invoke(_currentPage);
}

void PageScrollView::LateUpdate() {
    // Unscaled time keeps paging independent of the game's time scale.
    const float dt = GetWorld().GetClock().UnscaledDeltaTime();
    if (_dragging) {
        if (dt > 0.0f) {
            const float measured = (_position - _lastPosition) / dt;
            // Blends towards the measured speed to smooth out jitter, with a weight of about 0.17
            // at 60 frames per second. Holding the finger still lets the velocity fade, so a pause
            // before release removes the flick.
            _velocity += (measured - _velocity) * std::min(dt * 10.0f, 1.0f);
        }
        _lastPosition = _position;
        return;
    }
    if (!_moving || dt <= 0.0f) {
        return;
    }
    // Critically damped approach to the target page.
    const float target = static_cast<float>(_target);
    const float omega = 2.0f / _snapTime;
    const float x = omega * dt;
    // Approximates exp(-x), keeping the glide stable on long frames. With a snap time of 0.18 at
    // 60 frames per second, x is about 0.185 and decay about 0.83.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = _position - target;
    const float temp = (_velocity + omega * change) * dt;
    _velocity = (_velocity - omega * temp) * decay;
    _position = target + (change + temp) * decay;
    // A zero width would make both products below zero and end the glide at once.
    const float width = std::max(PageWidth(), 1.0f);
    // Within half a canvas unit and slow: at rest.
    if (std::abs(_position - target) * width < 0.5f && std::abs(_velocity) * width < 5.0f) {
        Rest();
    } else {
        ApplyPosition();
    }
}

void PageScrollView::OnDisable() {
    if (_dragging || _moving) {
        _dragging = false;
        if (!_moving) {
            // An interrupted drag has no target yet, so it takes the nearest page; an interrupted
            // glide keeps the one it had. The inner max gives clamp a valid range when there are
            // no pages.
            _target = std::clamp(static_cast<int>(std::lround(_position)), 0, std::max(PageCount() - 1, 0));
        }
        // Whatever was under way ends on its page, so the view never stays between two.
        _position = static_cast<float>(_target);
        _moving = false;
        _velocity = 0.0f;
        _currentPage = _target;
        ApplyPosition();
    }
}

bool PageScrollView::PointerX(const PointerEventData& data, float& x) const {
    const RectTransform* viewport = Viewport();
    Canvas* canvas = viewport ? viewport->RootCanvas() : nullptr;
    if (!canvas) {
        return false;
    }
    // Measured in the viewport, which stays put while the content moves; measuring in the content
    // would feed the scroll back into the drag.
    x = viewport->InverseTransformPoint(canvas->ScreenToWorld(data.Position)).x;
    return true;
}

void PageScrollView::OnInitializePotentialDrag(PointerEventData& data) {
    (void)data;
}

void PageScrollView::OnBeginDrag(PointerEventData& data) {
    // From where the finger went down, so the pages stay under it once the drag threshold is passed.
    PointerEventData atPress = data;
    atPress.Position = data.PressPosition;
    if (PageCount() == 0 || PageWidth() <= 0.0f || !PointerX(atPress, _dragStartX)) {
        return;
    }
    _dragging = true;
    _moving = false;
    // May be fractional when the drag catches a glide midway, so the pages carry on from where
    // they are.
    _dragStartPosition = _position;
    _lastPosition = _position;
}

void PageScrollView::OnDrag(PointerEventData& data) {
    float x = 0.0f;
    if (!_dragging || !PointerX(data, x)) {
        return;
    }
    const float last = static_cast<float>(PageCount() - 1);
    // Moving the finger left raises the position: 150 units left on pages 300 wide adds 0.5.
    float position = _dragStartPosition - (x - _dragStartX) / PageWidth();
    if (position < 0.0f) {
        position = Rubber(position);
    } else if (position > last) {
        position = last + Rubber(position - last);
    }
    _position = position;
    ApplyPosition();
}

void PageScrollView::OnEndDrag(PointerEventData& data) {
    (void)data;
    if (!_dragging) {
        return;
    }
    _dragging = false;
    const int count = PageCount();
    if (count == 0) {
        return;
    }
    // Where the view would coast to: velocity decays by the rate each second.
    const float coast = _inertia ? _velocity * (-1.0f / std::log(_deceleration)) : 0.0f;
    const int start = std::clamp(static_cast<int>(std::lround(_dragStartPosition)), 0, count - 1);
    const int nearest = static_cast<int>(std::lround(_position + coast));
    // Released at 0.3 with velocity 1, a drag from page 0 coasts to about 0.8 and turns to page 1.
    // At velocity 6 it would reach 3.3, but the inner clamp still allows only page 1, and the
    // outer one keeps to existing pages.
    _target = std::clamp(std::clamp(nearest, start - 1, start + 1), 0, count - 1);
    _moving = true;
}

}  // namespace engine::ui
