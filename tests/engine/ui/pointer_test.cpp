// Pointer routing through the real input path: press and release are set on the engine's
// input and frames are stepped.
#include <gtest/gtest.h>

#include "tests/engine/ui/UiTestSupport.h"

namespace {

using engine::Vector2;
using uitest::Centered;

class PointerTest : public uitest::UiTest {};

// Canvas units match pixels at this size, so an offset given to Centered() can be added to this
// point to get the element's middle on screen.
const Vector2 kCentre(540, 960);  // of the 1080x1920 default screen

// The counters run on through the whole test, so each expectation includes the clicks of the steps
// before it. A step inserted in the middle shifts the later numbers.
TEST_F(PointerTest, ClickLandsOnTopmostButton) {
    engine::Canvas* canvas = MakeCanvas();
    int below = 0, above = 0;
    MakeButton("Below", canvas->transform(), Centered({0, 0}, {400, 200}), &below);
    // Below spans x 340 to 740 and Above 440 to 840. The centre at 540 lies in both, while the
    // second tap at 390 meets Below alone.
    engine::Button* top = MakeButton("Above", canvas->transform(), Centered({100, 0}, {400, 200}), &above);

    Tap(kCentre);  // both cover the centre: the later sibling is on top
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);

    Tap(kCentre + Vector2(-150, 0));  // only the lower one is there
    EXPECT_EQ(below, 1);

    // An inactive button is out of the way entirely, so the tap falls through to the one beneath.
    top->gameObject().SetActive(false);
    Tap(kCentre);
    EXPECT_EQ(below, 2);
    EXPECT_EQ(above, 1);

    // A disabled button still covers what is beneath it; it just does not react.
    top->gameObject().SetActive(true);
    top->interactable = false;
    Tap(kCentre);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 2);

    // Canvases: a lower sorting order lies beneath, a higher one on top, and an equal order
    // falls back to the order the canvases were enabled in (later on top).
    engine::Canvas* overlay = MakeCanvas("Overlay", -1);
    int overlayClicks = 0;
    MakeButton("Front", overlay->transform(), Centered({0, 0}, {100, 100}), &overlayClicks);
    top->interactable = true;
    Tap(kCentre);
    EXPECT_EQ(above, 2);
    EXPECT_EQ(overlayClicks, 0);
    // Raising the order is enough to bring the small front button over the same spot; nothing is
    // re-created or re-enabled.
    overlay->sortingOrder = 1;
    Tap(kCentre);
    EXPECT_EQ(overlayClicks, 1);
    EXPECT_EQ(above, 2);
    overlay->sortingOrder = 0;
    Tap(kCentre);
    EXPECT_EQ(overlayClicks, 2);
    canvas->sortingOrder = 0;
    // Both canvases are switched off and on, the first canvas last. That makes it the latest
    // enabled at equal order, so its button takes the tap although the overlay was created later.
    overlay->gameObject().SetActive(false);
    overlay->gameObject().SetActive(true);  // enabled again: now the later one
    canvas->gameObject().SetActive(false);
    canvas->gameObject().SetActive(true);
    Tap(kCentre);
    EXPECT_EQ(above, 3);
}

TEST_F(PointerTest, ClickReachesButtonThroughItsOwnChildren) {
    engine::Canvas* canvas = MakeCanvas();
    int clicks = 0;
    engine::Button* b = MakeButton("Play", canvas->transform(), Centered({0, 0}, {400, 200}), &clicks);
    // The label covers x 390 to 690 around the centre, so the tap meets the text before the
    // button's own image.
    engine::RectTransform* label = uitest::MakeRect("Label", b->transform(), Centered({0, 0}, {300, 100}));
    label->gameObject().AddComponent<engine::Text>()->text = "PLAY";
    Tap(kCentre);  // lands on the label (a raycast target) and goes to its button
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, CanvasGroupsDecideInteraction) {
    engine::Canvas* canvas = MakeCanvas();
    engine::RectTransform* window = uitest::MakeRect("Window", canvas->transform(), Centered({0, 0}, {800, 800}));
    auto* outer = window->gameObject().AddComponent<engine::CanvasGroup>();
    // The row sits between window and button so that an inner group can be added on a level of its
    // own, below the outer one.
    engine::RectTransform* row = uitest::MakeRect("Row", window->transform(), Centered({0, 0}, {600, 300}));
    int clicks = 0;
    engine::Button* ok = MakeButton("Ok", row->transform(), Centered({0, 0}, {200, 100}), &clicks);

    outer->interactable = false;
    Tap(kCentre);
    EXPECT_EQ(clicks, 0) << "a group above that is not interactable silences the button";
    EXPECT_FALSE(ok->IsInteractable());

    auto* inner = row->gameObject().AddComponent<engine::CanvasGroup>();
    Tap(kCentre);
    EXPECT_EQ(clicks, 0) << "an interactable inner group does not lift the outer one";
    // The outer group is still not interactable here. The click gets through because the search
    // for groups stops at the inner one.
    inner->ignoreParentGroups = true;
    Tap(kCentre);
    EXPECT_EQ(clicks, 1) << "a group that ignores its parents shuts them out";

    // Parents count again from here, so the next click can be explained only by the outer group
    // being disabled, not by the inner one shutting it out.
    inner->ignoreParentGroups = false;
    outer->SetEnabled(false);
    Tap(kCentre);
    EXPECT_EQ(clicks, 2) << "a disabled group does nothing";

    // The group's own button state: a group directly on the button counts too.
    outer->SetEnabled(true);
    // With the outer group enabled and interactable, and the inner one interactable too, the group
    // on the button itself is the sole reason for the missing click.
    outer->interactable = true;
    auto* own = ok->gameObject().AddComponent<engine::CanvasGroup>();
    own->interactable = false;
    Tap(kCentre);
    EXPECT_EQ(clicks, 2);
}

// The panel is a later sibling stretched over the whole canvas and has no button. A tap that lands
// on it is swallowed, which shows up as no click on the button behind.
TEST_F(PointerTest, PanelsBlockWhatLiesBeneath) {
    engine::Canvas* canvas = MakeCanvas();
    int clicks = 0;
    MakeButton("Behind", canvas->transform(), Centered({0, 0}, {300, 300}), &clicks);
    engine::Image* panel = MakeImage("Panel", canvas->transform(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});

    struct Case {
        const char* what;
        bool raycastTarget, active, groupBlocks, graphicEnabled;
        bool blocked;
    };
    const Case cases[] = {
        {"opaque panel", true, true, true, true, true},
        {"panel not a raycast target", false, true, true, true, false},
        {"panel inactive", true, false, true, true, false},
        {"panel's group lets the pointer through", true, true, false, true, false},
        {"panel graphic disabled", true, true, true, false, false},
    };
    auto* group = panel->gameObject().AddComponent<engine::CanvasGroup>();
    for (const Case& c : cases) {
        // All four switches are set in every round, so no case inherits a state from the one
        // before.
        panel->raycastTarget = c.raycastTarget;
        panel->gameObject().SetActive(c.active);
        group->blocksRaycasts = c.groupBlocks;
        panel->SetEnabled(c.graphicEnabled);
        // Clicks add up over the cases, so each one is judged by the difference its own tap makes.
        const int before = clicks;
        Tap(kCentre);
        EXPECT_EQ(clicks - before, c.blocked ? 0 : 1) << c.what;
        engine.input.MovePointer(kCentre);
        // True in every case: when the panel does not count, the button behind it still lies under
        // the centre.
        EXPECT_EQ(engine::EventSystem::IsPointerOverUI(), true) << c.what << ": the button or the panel is there";
    }
    engine.input.MovePointer(Vector2(5, 5));
    // The button spans 390 to 690 by 810 to 1110, so at (5, 5) the panel would be the one thing
    // that could be hit. It is hidden before asking.
    panel->gameObject().SetActive(false);
    EXPECT_FALSE(engine::EventSystem::IsPointerOverUI()) << "nothing but the world at the corner";
}

TEST_F(PointerTest, ClickNeedsPressAndReleaseOverTheSameButton) {
    engine::Canvas* canvas = MakeCanvas();
    int a = 0, b = 0;
    engine::Button* left = MakeButton("A", canvas->transform(), Centered({-300, 0}, {200, 200}), &a);
    MakeButton("B", canvas->transform(), Centered({300, 0}, {200, 200}), &b);
    // The middles of the two buttons, (240, 960) and (840, 960). Each button reaches 100 pixels
    // either way, so there is a wide gap between them.
    const Vector2 pa = kCentre + Vector2(-300, 0), pb = kCentre + Vector2(300, 0);

    engine::DragPointer(engine, pa, pb);
    EXPECT_EQ(a + b, 0) << "pressed on A, released on B";

    // The drag starts at y 1360, well above B's upper edge at 1060, so no button owns the press
    // when it is released over B.
    engine::DragPointer(engine, pb + Vector2(0, 400), pb);
    EXPECT_EQ(b, 0) << "pressed on nothing, released on B";

    // Out and back in while held still clicks, and the button shows pressed only while over it.
    engine.input.SetPointer(true, pa);
    // Setting the pointer only changes the input; the press reaches the button when a frame is
    // stepped. Each change below is followed by a frame for that reason.
    Frames(1);
    EXPECT_TRUE(left->isPressed());
    engine.input.MovePointer(pb);
    Frames(1);
    // Leaving the button clears its pressed look but not its claim on the press, which is why
    // coming back and releasing still gives a click.
    EXPECT_FALSE(left->isPressed());
    engine.input.MovePointer(pa);
    Frames(1);
    engine.input.SetPointer(false, pa);
    Frames(1);
    EXPECT_EQ(a, 1);

    // Losing interactability while held cancels the click.
    engine.input.SetPointer(true, pa);
    Frames(1);
    // Cleared before the release is processed, so the check has to be made at the release and not
    // just at the press.
    left->interactable = false;
    engine.input.SetPointer(false, pa);
    Frames(1);
    EXPECT_EQ(a, 1);
    // Restored so that in the next step the destruction alone can prevent the click.
    left->interactable = true;

    // Destroyed while held: the release finds nothing and nothing breaks.
    engine.input.SetPointer(true, pa);
    Frames(1);
    // From here on left must not be used; the remaining checks go through the counter and the
    // input.
    engine::Destroy(&left->gameObject());
    Frames(1);
    engine.input.SetPointer(false, pa);
    Frames(1);
    EXPECT_EQ(a, 1);
}

TEST_F(PointerTest, ClickHandlersMayChangeTheInterface) {
    engine::Canvas* canvas = MakeCanvas();
    int clicks = 0;
    engine::Button* b = MakeButton("Continue", canvas->transform(), Centered({0, 0}, {300, 150}), &clicks);
    // Runs from inside the click event itself, alongside the counting handler. The second tap then
    // meets a button that is no longer interactable, and the count stays at 1.
    b->onClick.Add([b] { b->interactable = false; });  // a second press does nothing
    engine::Tap(engine, *b);
    engine::Tap(engine, *b);
    EXPECT_EQ(clicks, 1);
}

// The effective colour is the image's own colour multiplied channel by channel by the tint of the
// button's state, then by the group's alpha.
TEST_F(PointerTest, TintFollowsPressAndInteractability) {
    engine::Canvas* canvas = MakeCanvas();
    engine::Button* b = MakeButton("Buy", canvas->transform(), Centered({0, 0}, {300, 150}), nullptr);
    b->colors.pressedColor = engine::Color(0.5f, 0.5f, 0.5f, 1);
    b->colors.disabledColor = engine::Color(1, 1, 1, 0.3f);
    auto* image = b->GetComponent<engine::Image>();
    image->color = engine::Color(0, 1, 0, 1);
    Frames(1);
    EXPECT_EQ(image->EffectiveColor(), engine::Color(0, 1, 0, 1));
    engine.input.SetPointer(true, kCentre);
    Frames(1);
    // Green (0, 1, 0, 1) times the pressed tint (0.5, 0.5, 0.5, 1) gives (0, 0.5, 0, 1).
    EXPECT_EQ(image->EffectiveColor(), engine::Color(0, 0.5f, 0, 1)) << "pressed shows in the frame of the press";
    engine.input.SetPointer(false, kCentre);
    // The release and the loss of interactability fall into one frame, after which the disabled
    // tint must show and the pressed one must be gone.
    b->interactable = false;
    Frames(1);
    EXPECT_EQ(image->EffectiveColor(), engine::Color(0, 1, 0, 0.3f));
    auto* group = b->gameObject().AddComponent<engine::CanvasGroup>();
    group->SetAlpha(0.5f);
    // 0.3 from the disabled tint times 0.5 from the group. No frame is stepped in between, so the
    // group's alpha has to act at once.
    EXPECT_FLOAT_EQ(image->EffectiveColor().a, 0.15f);
}

TEST_F(PointerTest, DrawOrderFollowsCanvasesAndHierarchy) {
    // Created first but sorted last: the order number decides between canvases, not the order of
    // creation.
    engine::Canvas* top = MakeCanvas("Top", 2);
    engine::Canvas* bottom = MakeCanvas("Bottom", 0);
    engine::Image* a = MakeImage("A", bottom->transform(), Centered({0, 0}, {10, 10}));
    engine::Image* a1 = MakeImage("A1", a->transform(), Centered({0, 0}, {10, 10}));
    engine::Image* b = MakeImage("B", bottom->transform(), Centered({0, 0}, {10, 10}));
    engine::Image* t = MakeImage("T", top->transform(), Centered({0, 0}, {10, 10}));
    engine::Image* hidden = MakeImage("Hidden", bottom->transform(), Centered({0, 0}, {10, 10}));
    hidden->gameObject().SetActive(false);
    std::vector<engine::Graphic*> order;
    engine.Service<engine::EventSystem>().CollectGraphics(order);
    // Drawn from back to front: a parent before its child, the child before the parent's next
    // sibling, then the higher canvas. The inactive image is left out.
    EXPECT_EQ(order, (std::vector<engine::Graphic*>{a, a1, b, t}));
}

}  // namespace
