// Rectangles read inside a layout pass (sizes and canvases remembered) against the same reads
// outside one, and changes made inside a pass.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/engine/ui/UiTestSupport.h"

namespace {

using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using uitest::RectLayout;

// Everything a reader can see of an element.
struct Seen {
    Rect rect, screen;
    Vector2 anchored;
    engine::Canvas* canvas;
    // Equality is exact, floats included, so a remembered value must equal the freshly computed
    // one and not merely come close. The canvas is compared by pointer.
    bool operator==(const Seen&) const = default;
};

Seen Look(const RectTransform& r) { return {r.rect(), r.GetScreenRect(), r.anchoredPosition(), r.canvas()}; }

// GoogleTest prints mismatches through this. The canvas pointer is left out, so two elements that
// differ in canvas alone print the same text.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "rect (" << s.rect.x << ", " << s.rect.y << ", " << s.rect.width << ", " << s.rect.height << ") screen ("
               << s.screen.x << ", " << s.screen.y << ", " << s.screen.width << ", " << s.screen.height << ") anchored ("
               << s.anchored.x << ", " << s.anchored.y << ")";
}

class LayoutPassTest : public uitest::UiTest {
protected:
    // A stretched panel with a bar inside, a stretched inset in the bar and a pinned label in
    // the inset; a plain object (no rectangle) between the inset and a second label.
    void SetUp() override {
        // Every setup starts from the same portrait size, whatever resolution an earlier case left
        // behind.
        engine::Screen::SetResolution(720, 1280);
        canvas = MakeCanvas();
        // The panel spans 0.1 to 0.9 of the canvas width less 20 units. Bar and inset stretch in
        // turn, so a change high up reaches the rectangles below it.
        panel = uitest::MakeRect("Panel", canvas->transform(), {{0.1f, 0.2f}, {0.9f, 0.8f}, {0.5f, 0.5f}, {0, 10}, {-20, 0}});
        bar = uitest::MakeRect("Bar", panel->transform(), {{0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {-40, 120}});
        inset = uitest::MakeRect("Inset", bar->transform(), {{0, 0}, {1, 1}, {0.3f, 0.7f}, {2, 3}, {-16, -16}});
        label = uitest::MakeRect("Label", inset->transform(), {{1, 0.5f}, {1, 0.5f}, {1, 0}, {-8, 0}, {150, 40}});
        engine::GameObject* plain = engine::GameObject::Create("Plain", &inset->transform());
        loose = uitest::MakeRect("Loose", plain->transform(), {{0, 0}, {0, 0}, {0, 0}, {4, 4}, {60, 30}});
        // Parents come before their children, so LookAll() reads from the canvas downwards.
        all = {&canvas->rectTransform(), panel, bar, inset, label, loose};
    }
    std::vector<Seen> LookAll() const {
        std::vector<Seen> out;
        for (const RectTransform* r : all) out.push_back(Look(*r));
        return out;
    }

public:
    engine::Canvas* canvas = nullptr;
    // Public because the change functions below reach them through a LayoutPassTest reference,
    // which protected access would refuse even inside a derived test class.
    RectTransform *panel = nullptr, *bar = nullptr, *inset = nullptr, *label = nullptr, *loose = nullptr;
    std::vector<RectTransform*> all;
};

TEST_F(LayoutPassTest, ReadsInAPassMatchReadsOutsideOne) {
    for (auto [w, h] : {std::pair{720, 1280}, std::pair{1280, 720}, std::pair{1080, 2340}}) {
        engine::Screen::SetResolution(w, h);
        // Read before any pass exists in this round, as the reference for the reads that follow.
        const std::vector<Seen> outside = LookAll();
        {
            const RectTransform::LayoutPass pass;
            EXPECT_EQ(LookAll(), outside) << w << "x" << h << ", first reads";
            EXPECT_EQ(LookAll(), outside) << w << "x" << h << ", remembered reads";
            // Destroyed before the outer pass, since locals go in reverse order.
            const RectTransform::LayoutPass nested;
            EXPECT_EQ(LookAll(), outside) << w << "x" << h << ", nested pass";
        }
        canvas->UpdateLayout();
        EXPECT_EQ(LookAll(), outside) << w << "x" << h << ", after a layout";
    }
}

TEST_F(LayoutPassTest, ChangesMadeInAPassAreSeenAtOnce) {
    struct Case {
        const char* what;
        std::function<void(LayoutPassTest&)> change;
    };
    // Each entry changes an ancestor or the element itself after its values have been remembered.
    // A setter that failed to drop them would leave stale rectangles in the second read.
    const Case cases[] = {
        {"panel resized", [](LayoutPassTest& t) { t.panel->SetSizeDelta(Vector2(-300, 50)); }},
        {"bar's lower anchor moved", [](LayoutPassTest& t) { t.bar->SetAnchorMin(Vector2(0.25f, 0.5f)); }},
        {"bar's upper anchor moved", [](LayoutPassTest& t) { t.bar->SetAnchorMax(Vector2(0.75f, 1)); }},
        {"inset's pivot moved", [](LayoutPassTest& t) { t.inset->SetPivot(Vector2(1, 0)); }},
        {"inset sized along one axis",
         [](LayoutPassTest& t) { t.inset->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 30); }},
        {"a canvas on the bar, then the outer canvas disabled",
         [](LayoutPassTest& t) {
             // With its own canvas the bar no longer depends on the outer one for its canvas, so
             // this entry also tests the remembered canvas pointers.
             t.bar->gameObject().AddComponent<engine::Canvas>();
             t.canvas->SetEnabled(false);
         }},
    };
    for (const Case& c : cases) {
        // Builds a fresh hierarchy and repoints the members, so one case's change does not carry
        // over into the next.
        SetUp();
        std::vector<Seen> inPass;
        {
            const RectTransform::LayoutPass pass;
            LookAll();  // remembered before the change
            c.change(*this);
            inPass = LookAll();
        }
        // The reference is read after the pass has ended, with the same change in place, so no
        // expected numbers need writing down.
        EXPECT_EQ(inPass, LookAll()) << c.what;
    }
}

TEST_F(LayoutPassTest, NothingRememberedOutlivesItsPass) {
    std::vector<Seen> before;
    {
        const RectTransform::LayoutPass pass;
        before = LookAll();
    }
    // Changes no pass could see: the screen and a re-parenting.
    engine::Screen::SetResolution(1280, 720);
    label->transform().SetParent(&panel->transform(), false);
    const std::vector<Seen> after = LookAll();
    // Proves that the changes moved something; otherwise the last comparison would pass even with
    // stale values.
    EXPECT_NE(after, before);
    const RectTransform::LayoutPass next;
    EXPECT_EQ(LookAll(), after);
}

}  // namespace
