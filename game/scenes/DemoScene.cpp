/*
 * Builds a sample screen with a spinning torus above a panel that shows one of each widget.
 * BuildDemoScene makes the 3D part first, then a canvas whose controls are placed by fixed offsets
 * from anchors on their parents. Small helpers create the rectangles, labels and images and return
 * them, so that the caller can restyle them or wire them to a control. Controls respond through
 * listeners that hold plain pointers to graphics in the same scene, and nothing is saved or passed
 * on to the rest of the game.
 */
#include "game/scenes/DemoScene.h"

#include <memory>
#include <string>

#include "engine/render/Mesh.h"
#include "engine/render/SpriteShapes.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/PageScrollView.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/view/Camera.h"
#include "engine/view/Light.h"
#include "engine/view/MeshRenderer.h"

namespace zolvane {

namespace {

using engine::Color;
using engine::ui::RectTransform;

// Turns its object about the vertical axis and tilts it gently.
class DemoSpinner : public engine::Behaviour {
public:
    // Scaling by the frame time makes the speed independent of the frame rate: 40 degrees a second
    // is a full turn in 9 seconds. The whole local rotation is rewritten each frame, so a rotation
    // set on the object from elsewhere does not last; the 60 degree tilt is constant.
    void Update() override {
        _angle += 40.0f * engine::Time::DeltaTime();
        GetTransform().SetLocalEulerAngles({60.0f, _angle, 0.0f});
    }

private:
    // Degrees turned so far, kept here instead of being read back from the transform.
    float _angle = 0.0f;
};

constexpr Color Panel = Color::FromHex(0x1E2A44E6u);
constexpr Color Accent = Color::FromHex(0x35C46AFFu);
constexpr Color LightText = Color::FromHex(0xF2F4F8FFu);

// The static sprite is built on the first call and shared from then on, so the image is generated
// once. Its 32 pixel borders equal the corner radius, which leaves a 32 pixel middle in the 96
// pixel image (32 + 32 + 32). Sliced drawing stretches that middle and leaves the corners
// undistorted.
engine::Sprite RoundedSprite() {
    static const engine::Sprite sprite =
        engine::MakeSprite(engine::MakeTexture(engine::MakeRoundedRectImage(96, 96, 32.0f)), 100.0f,
                           {0.5f, 0.5f}, glm::vec4(32.0f));
    return sprite;
}

// Using one point for both anchors gives a fixed size that does not follow the parent. The offset
// is measured from that point: anchor {0.25, 1} with offset {0, -100} on the 1000 wide panel is
// 250 from its left edge and 100 below its top.
RectTransform* Box(const std::string& name, engine::Transform* parent, glm::vec2 anchor, glm::vec2 offset,
                   glm::vec2 size) {
    RectTransform* rect = engine::ui::CreateUiObject(name, parent, size);
    rect->SetAnchors(anchor, anchor);
    rect->SetAnchoredPosition(offset);
    return rect;
}

// Returns the label so that callers can change what is preset here, as the title does with bold
// and the input field with its colour.
engine::ui::Text* AddText(RectTransform& rect, const std::string& text, float size,
                          engine::ui::TextAnchor alignment = engine::ui::TextAnchor::MiddleCenter) {
    auto* label = rect.GetGameObject().AddComponent<engine::ui::Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetAlignment(alignment);
    label->SetColor(LightText);
    // Labels stay out of hit tests, so a press on the words reaches the control's own graphic
    // behind them.
    label->SetRaycastTarget(false);
    return label;
}

// The image is also what a control takes as its target graphic, so callers keep the returned
// pointer. Since the rounded sprite is shared, the colour is set on the image and not on the
// sprite.
engine::ui::Image* AddImage(RectTransform& rect, const Color& color, bool rounded = true) {
    auto* image = rect.GetGameObject().AddComponent<engine::ui::Image>();
    image->SetColor(color);
    if (rounded) {
        image->SetSprite(RoundedSprite());
        image->SetType(engine::ui::ImageType::Sliced);
    }
    return image;
}

// Anchored to the top centre of the parent, so offsets have a negative y. The 460 width matches
// the left column's controls; a wider row resizes the returned rectangle.
RectTransform* Caption(engine::Transform* parent, const std::string& text, glm::vec2 offset) {
    RectTransform* rect = Box("Caption", parent, {0.5f, 1.0f}, offset, {460.0f, 60.0f});
    AddText(*rect, text, 36.0f);
    return rect;
}

void BuildTorus() {
    engine::GameObject* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->SetTag(engine::Camera::MainCameraTag);
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetBackgroundColor(Color::FromHex(0x101726FFu));
    camera->SetFieldOfView(40.0f);
    cameraObject->GetTransform().SetPosition({0.0f, 0.0f, -9.0f});

    engine::GameObject* lightObject = engine::GameObject::Create("Directional Light");
    lightObject->AddComponent<engine::Light>();
    lightObject->GetTransform().SetEulerAngles({40.0f, 30.0f, 0.0f});

    // The mesh is static and const, so building the scene again reuses it, while the material
    // below is made anew for each build.
    static const auto torus = std::make_shared<const engine::Mesh>(engine::MakeTorus(0.62f, 0.24f, 48, 20));
    engine::GameObject* hoop = engine::GameObject::Create("Torus");
    hoop->AddComponent<engine::MeshFilter>()->SetSharedMesh(torus);
    auto* renderer = hoop->AddComponent<engine::MeshRenderer>();
    auto material = std::make_shared<engine::Material>();
    material->BaseColor = Color::FromHex(0xFF7A3DFFu);
    material->Specular = 0.6f;
    renderer->SetSharedMaterial(material);
    // Raised 1.7 above the camera's height of 0, which puts the torus in the upper part of the
    // view, away from the panel at the bottom.
    hoop->GetTransform().SetPosition({0.0f, 1.7f, 0.0f});
    hoop->AddComponent<DemoSpinner>();
}

}  // namespace

// The scene argument is unused; the objects come from static create calls, and the UI root is made
// with no parent.
void BuildDemoScene(engine::Scene& scene) {
    (void)scene;
    BuildTorus();

    RectTransform* root = engine::ui::CreateUiObject("UI", nullptr, {0.0f, 0.0f});
    root->GetGameObject().AddComponent<engine::ui::Canvas>();
    root->GetGameObject().AddComponent<engine::ui::CanvasScaler>();

    RectTransform* title = Box("Title", root, {0.5f, 1.0f}, {0.0f, -90.0f}, {1000.0f, 120.0f});
    AddText(*title, "Zolvane widgets", 76.0f)->SetBold(true);

    // Half of the 1060 height is 530, so a middle placed 560 above the bottom edge leaves a margin
    // of 30.
    RectTransform* panel = Box("Panel", root, {0.5f, 0.0f}, {0.0f, 560.0f}, {1000.0f, 1060.0f});
    AddImage(*panel, Panel);

    // Button with a press counter.
    RectTransform* button = Box("Button", panel, {0.25f, 1.0f}, {0.0f, -100.0f}, {400.0f, 120.0f});
    auto* buttonImage = AddImage(*button, Accent);
    auto* buttonComponent = button->GetGameObject().AddComponent<engine::ui::Button>();
    buttonComponent->SetTargetGraphic(buttonImage);
    engine::ui::Text* buttonText =
        AddText(*Box("Label", button, {0.5f, 0.5f}, {}, {400.0f, 120.0f}), "Pressed 0", 44.0f);
    // The count sits behind a shared pointer because a lambda that is not mutable cannot change
    // its own captured copy, and copies of the listener then share one count. It is raised before
    // it is shown, so the first press reads "Pressed 1".
    buttonComponent->OnClick.AddListener([buttonText, count = std::make_shared<int>(0)] {
        buttonText->SetText("Pressed " + std::to_string(++*count));
    });

    // Toggle.
    RectTransform* toggle = Box("Toggle", panel, {0.75f, 1.0f}, {-120.0f, -100.0f}, {100.0f, 100.0f});
    auto* toggleImage = AddImage(*toggle, LightText);
    RectTransform* check = Box("Check", toggle, {0.5f, 0.5f}, {}, {64.0f, 64.0f});
    auto* checkImage = AddImage(*check, Accent);
    auto* toggleComponent = toggle->GetGameObject().AddComponent<engine::ui::Toggle>();
    toggleComponent->SetTargetGraphic(toggleImage);
    toggleComponent->SetCheckGraphic(checkImage);
    toggleComponent->SetIsOn(true);
    // The toggle's centre is at 750 - 120 = 630 and the label's at 750 + 80 = 830, so the toggle
    // ends at 680 and the label starts at 700, a gap of 20.
    AddText(*Box("ToggleLabel", panel, {0.75f, 1.0f}, {80.0f, -100.0f}, {260.0f, 100.0f}), "Toggle", 44.0f,
            engine::ui::TextAnchor::MiddleLeft);

    // Slider with a fill, and a radial fill that follows it.
    Caption(panel, "Slider and radial fill", {-230.0f, -200.0f});
    RectTransform* slider = Box("Slider", panel, {0.5f, 1.0f}, {-230.0f, -290.0f}, {460.0f, 40.0f});
    AddImage(*slider, Color::FromHex(0x3A4766FFu));
    RectTransform* fillArea = engine::ui::CreateUiObject("Fill", slider);
    fillArea->Stretch();
    AddImage(*fillArea, Accent);
    auto* sliderComponent = slider->GetGameObject().AddComponent<engine::ui::Slider>();
    sliderComponent->SetFillRect(fillArea);
    RectTransform* radial = Box("Radial", panel, {0.5f, 1.0f}, {260.0f, -270.0f}, {150.0f, 150.0f});
    auto* radialImage = radial->GetGameObject().AddComponent<engine::ui::Image>();
    radialImage->SetSprite(engine::MakeSprite(engine::MakeTexture(engine::MakeCircleImage(128))));
    radialImage->SetType(engine::ui::ImageType::Filled);
    radialImage->SetFillMethod(engine::ui::FillMethod::Radial360);
    radialImage->SetColor(Color::FromHex(0x4FA3F0FFu));
    // The listener has to be added before the value is set below, or the radial image would miss
    // the starting value and differ from the slider until the first drag. The value is used
    // unchanged as the fill amount, so 0.65 fills 234 of 360 degrees.
    sliderComponent->OnValueChanged.AddListener(
        [radialImage](float value) { radialImage->SetFillAmount(value); });
    sliderComponent->SetValue(0.65f);

    // Text input.
    Caption(panel, "Input field", {-230.0f, -370.0f});
    RectTransform* input = Box("InputField", panel, {0.5f, 1.0f}, {-230.0f, -450.0f}, {460.0f, 90.0f});
    auto* inputImage = AddImage(*input, LightText);
    RectTransform* inputTextRect = engine::ui::CreateUiObject("Text", input);
    // A 16 unit margin on each side leaves 428 by 58 of the 460 by 90 field. The placeholder uses
    // the same margin, so typed text begins where the hint did.
    inputTextRect->Stretch(16.0f);
    engine::ui::Text* inputText = AddText(*inputTextRect, "", 40.0f, engine::ui::TextAnchor::MiddleLeft);
    // AddText colours labels with LightText, which is also this field's background, so typed text
    // would be invisible without a darker colour.
    inputText->SetColor(Color::FromHex(0x1E2A44FFu));
    RectTransform* placeholderRect = engine::ui::CreateUiObject("Placeholder", input);
    placeholderRect->Stretch(16.0f);
    engine::ui::Text* placeholder =
        AddText(*placeholderRect, "Type here", 40.0f, engine::ui::TextAnchor::MiddleLeft);
    placeholder->SetColor(Color::FromHex(0x8A93A6FFu));
    auto* field = input->GetGameObject().AddComponent<engine::ui::InputField>();
    field->SetTargetGraphic(inputImage);
    field->SetTextComponent(inputText);
    field->SetPlaceholder(placeholder);
    field->SetCharacterLimit(16);

    // Press-and-hold area.
    RectTransform* hold = Box("Hold", panel, {0.5f, 1.0f}, {260.0f, -430.0f}, {300.0f, 130.0f});
    auto* holdImage = AddImage(*hold, Color::FromHex(0xB46CF0FFu));
    AddText(*Box("HoldLabel", hold, {0.5f, 0.5f}, {}, {300.0f, 130.0f}), "Hold me", 40.0f);
    auto* trigger = hold->GetGameObject().AddComponent<engine::ui::EventTrigger>();
    trigger->AddListener(engine::ui::EventTriggerType::PointerDown,
                         [holdImage](engine::ui::PointerEventData&) { holdImage->SetColor(Accent); });
    // Release puts back the colour given at creation. The value is written out in both places, so
    // change them together.
    trigger->AddListener(engine::ui::EventTriggerType::PointerUp, [holdImage](engine::ui::PointerEventData&) {
        holdImage->SetColor(Color::FromHex(0xB46CF0FFu));
    });

    // A grid of swatches inside a half-transparent group.
    Caption(panel, "Grid in a faded group", {-230.0f, -540.0f});
    RectTransform* grid = Box("Grid", panel, {0.5f, 1.0f}, {-230.0f, -700.0f}, {460.0f, 230.0f});
    auto* group = grid->GetGameObject().AddComponent<engine::ui::CanvasGroup>();
    group->SetAlpha(0.6f);
    auto* layout = grid->GetGameObject().AddComponent<engine::ui::GridLayoutGroup>();
    layout->SetCellSize({100.0f, 100.0f});
    layout->SetSpacing({20.0f, 20.0f});
    // Four cells of 100 with three gaps of 20 fill the 460 width exactly. The eight swatches make
    // two rows, 220 high within 230; a ninth would start a third row and need 340.
    layout->SetConstraint(engine::ui::GridConstraint::FixedColumnCount);
    layout->SetConstraintCount(4);
    constexpr std::uint32_t Swatches[] = {0xFF5A5FFFu, 0xFFC145FFu, 0x35C46AFFu, 0x4FA3F0FFu,
                                          0xB46CF0FFu, 0xFF8FD0FFu, 0x2EC4B6FFu, 0xF2F4F8FFu};
    for (const std::uint32_t swatch : Swatches) {
        // Swatches get no position or size here because the grid layout sets both, in the order
        // they are created.
        AddImage(*engine::ui::CreateUiObject("Swatch", grid), Color::FromHex(swatch));
    }

    // Raw image of a procedural texture.
    RectTransform* raw = Box("RawImage", panel, {0.5f, 1.0f}, {260.0f, -700.0f}, {220.0f, 220.0f});
    // A raw image takes the texture directly, so no sprite is made for it.
    raw->GetGameObject().AddComponent<engine::ui::RawImage>()->SetTexture(
        engine::MakeTexture(engine::MakeStarImage(256)));

    // Pages that snap.
    Caption(panel, "Swipe the pages", {0.0f, -860.0f})->SetSizeDelta({900.0f, 60.0f});
    RectTransform* viewport = Box("Pages", panel, {0.5f, 1.0f}, {0.0f, -970.0f}, {900.0f, 140.0f});
    // Clips the pages to the viewport, so a neighbouring page shows only as far as it has been
    // swiped in.
    viewport->GetGameObject().AddComponent<engine::ui::RectMask2D>();
    auto* pages = viewport->GetGameObject().AddComponent<engine::ui::PageScrollView>();
    RectTransform* content = engine::ui::CreateUiObject("Content", viewport);
    content->Stretch();
    pages->SetContent(content);
    constexpr std::uint32_t PageColors[] = {0xFF5A5FFFu, 0x35C46AFFu, 0x4FA3F0FFu};
    // The bound must match the length of PageColors, as a larger one would read past its end. Each
    // page has the viewport's 900 by 140 size, so one page fills it. Labels count from 1 while the
    // index counts from 0.
    for (int i = 0; i < 3; ++i) {
        RectTransform* page = engine::ui::CreateUiObject("Page", content, {900.0f, 140.0f});
        AddImage(*page, Color::FromHex(PageColors[i]));
        AddText(*Box("PageLabel", page, {0.5f, 0.5f}, {}, {900.0f, 140.0f}), "Page " + std::to_string(i + 1),
                48.0f);
    }
}

}  // namespace zolvane
