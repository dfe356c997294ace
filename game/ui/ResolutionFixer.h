#pragma once

#include "engine/scene/Component.h"

namespace zolvane {

// Adapts a canvas, or a full-screen panel under it, to the display's shape when it is created. On
// displays taller than 16:9 the main canvas gives up a strip at its top (where notches and status
// bars sit) and full-screen panels grow by the same strip so that they still reach the top edge.
// The main canvas also matches its scaling to the width on phones and leans to the width less on
// wider displays such as tablets.
class ResolutionFixer : public engine::Behaviour {
public:
    // The strip a tall display loses at the top of the main canvas, in reference units.
    static constexpr float TallInset = 75.0f;
    // Height over width of 16:9, as the layout was made for (a rounded constant, on purpose).
    static constexpr float ReferenceRatio = 1.777777f;

    bool IsMainCanvas = false;

    // Sets the canvas scaler's width-or-height match on the main canvas: the phone match above a
    // ratio of 1.5, the tablet match otherwise. Other components leave the scaling alone.
    void SetCanvasScaleMatch(float aspectRatio);

    void Awake() override;

private:
    float _mobileCanvasScaleMatch = 0.5f;
    float _tabletCanvasScaleMatch = 0.33f;
};

}  // namespace zolvane
