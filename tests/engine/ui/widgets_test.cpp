// Images, texts, scrollbars and interface data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/data/Resources.h"
#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using engine::Color;
using engine::Vector2;
using uitest::Centered;

class WidgetsTest : public uitest::UiTest {};

TEST_F(WidgetsTest, FillAmountIsClamped) {
    engine::Canvas* canvas = MakeCanvas();
    engine::Image* bar = MakeImage("Progress", canvas->transform(), Centered({0, 0}, {400, 40}));
    bar->type = engine::Image::Type::Filled;
    // Shared by the fill amount and the group's alpha, which clamp alike. Infinity becomes 1 and
    // NaN becomes 0; NaN needs care because it compares false with both limits and would slip
    // through a plain range check.
    const std::pair<float, float> cases[] = {
        {0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.5f, 0.0f}, {1.7f, 1.0f},
        {std::numeric_limits<float>::infinity(), 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (auto [in, out] : cases) {
        bar->SetFillAmount(in);
        EXPECT_EQ(bar->fillAmount(), out) << in;
    }
    auto* group = canvas->gameObject().AddComponent<engine::CanvasGroup>();
    for (auto [in, out] : cases) {
        group->SetAlpha(in);
        EXPECT_EQ(group->alpha(), out) << in;
    }
}

// What one run of parsed text should hold. A run is a stretch of text in a single colour.
struct ExpectedRun {
    std::string text;
    Color color;
};

// A tag counts only when its value is valid and it has a partner; everything else stays in the
// text as typed. Neighbouring runs of equal colour are joined, so the number of runs is part of
// what is checked.
TEST_F(WidgetsTest, RichTextRuns) {
    const Color base(1, 1, 1, 1);
    // The named green is 128/255, about 0.502, not full green.
    const Color red(1, 0, 0, 1), green(0, 0.5019608f, 0, 1), blue(0, 0, 1, 1);
    const Color aqua(0, 1, 1, 1);
    struct Case {
        const char* what;
        std::string source;
        std::vector<ExpectedRun> runs;
    };
    // A closing tag pairs with the nearest open one. In the last entry the single closing tag
    // therefore belongs to blue: b turns blue, and the red tag is left without a partner and stays
    // as plain text in the base colour. In the console entry the last two hex digits, 80, are the
    // alpha: 128 of 255.
    const Case cases[] = {
        {"plain", "Kills 3", {{"Kills 3", base}}},
        {"empty", "", {}},
        {"named colour", "1 <color=red>Bob</color>", {{"1 ", base}, {"Bob", red}}},
        {"hex colour", "<color=#00ffff>x</color>", {{"x", aqua}}},
        {"hex with alpha (console lines)", "<color=#FF000080>warn</color>", {{"warn", Color(1, 0, 0, 128 / 255.0f)}}},
        {"quoted name", "<color=\"blue\">b</color>", {{"b", blue}}},
        {"nested: innermost wins", "a<color=red>b<color=green>c</color>d</color>e",
         {{"a", base}, {"b", red}, {"c", green}, {"d", red}, {"e", base}}},
        {"adjacent same colour merges", "<color=red>a</color><color=red>b</color>", {{"ab", red}}},
        {"empty tag pair leaves nothing", "x<color=red></color>y", {{"xy", base}}},
        {"unclosed opening tag is literal", "<color=red>abc", {{"<color=red>abc", base}}},
        {"stray closing tag is literal", "abc</color>", {{"abc</color>", base}}},
        {"extra closing tag is literal", "<color=red>a</color></color>", {{"a", red}, {"</color>", base}}},
        {"unknown colour is literal", "<color=reddish>a</color>", {{"<color=reddish>a</color>", base}}},
        {"bad hex length is literal", "<color=#12345>a</color>", {{"<color=#12345>a</color>", base}}},
        {"bad hex digit is literal", "<color=#12345g>a</color>", {{"<color=#12345g>a</color>", base}}},
        {"empty value is literal", "<color=>a</color>", {{"<color=>a</color>", base}}},
        {"unterminated tag is literal", "<color=red a</color>", {{"<color=red a</color>", base}}},
        {"other tags are text", "<b>bold</b> 3 < 4", {{"<b>bold</b> 3 < 4", base}}},
        {"upper-case tag is text", "<COLOR=red>a</COLOR>", {{"<COLOR=red>a</COLOR>", base}}},
        {"inner unclosed tag is literal, outer pair holds",
         "<color=red>a<color=blue>b</color>", {{"<color=red>a", base}, {"b", blue}}},
    };
    // Reused for every case, so the parser has to replace what the previous one left. The empty
    // source, second in the table, would otherwise still show the run of the first.
    std::string display;
    std::vector<engine::TextRun> runs;
    for (const Case& c : cases) {
        engine::ParseRichText(c.source, base, display, runs);
        // Fatal, because the loop below indexes both lists by the same number.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.what;
        std::string joined;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << c.what << " run " << i;
            EXPECT_TRUE(Color::Approximately(runs[i].color, c.runs[i].color)) << c.what << " run " << i;
            joined += c.runs[i].text;
        }
        // The display text must be exactly the runs put end to end, with the accepted tags gone
        // and the literal ones kept.
        EXPECT_EQ(display, joined) << c.what;
    }
}

TEST_F(WidgetsTest, TextRunsFollowTheText) {
    engine::Canvas* canvas = MakeCanvas();
    // Created as a plain object, so the rectangle found at the end can only have come with the
    // text component.
    engine::GameObject* label = engine::GameObject::Create("Label", &canvas->transform());
    auto* t = label->AddComponent<engine::Text>();
    t->color = Color(1, 1, 1, 0.5f);
    t->text = "<color=#ff0000>4 Bob</color>";
    ASSERT_EQ(t->Runs().size(), 1u);
    EXPECT_EQ(t->Runs()[0].text, "4 Bob");
    // The six-digit tag has full alpha, so 1 times the text's 0.5 gives 0.5, while red, green and
    // blue come from the tag alone.
    EXPECT_TRUE(Color::Approximately(t->Runs()[0].color, Color(1, 0, 0, 0.5f))) << "tag alpha times text alpha";
    // The text itself is untouched; flipping the switch must be enough to drop the runs parsed
    // before and show the tags as typed.
    t->supportRichText = false;
    EXPECT_EQ(t->displayedText(), "<color=#ff0000>4 Bob</color>");
    t->text = "Kills 2";
    t->supportRichText = true;
    // Text, switch and colour all change before the next read, which must reflect the three
    // together. Without a tag the run takes the text's own colour, alpha included.
    t->color = Color(0, 1, 0, 1);
    ASSERT_EQ(t->Runs().size(), 1u);
    EXPECT_EQ(t->Runs()[0].text, "Kills 2");
    EXPECT_EQ(t->Runs()[0].color, Color(0, 1, 0, 1));
    EXPECT_NE(label->GetComponent<engine::RectTransform>(), nullptr) << "a text brings its rectangle";
}

TEST_F(WidgetsTest, ScrollbarValueAndDrag) {
    engine::Canvas* canvas = MakeCanvas();
    // Centred on the 1080x1920 screen, the track reaches from y 460 to 1460. The numbers below are
    // measured from these ends.
    engine::Image* track = MakeImage("Scrollbar", canvas->transform(), Centered({0, 0}, {40, 1000}));
    engine::Image* handle = MakeImage("Handle", track->transform(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    auto* bar = track->gameObject().AddComponent<engine::Scrollbar>();
    bar->direction = engine::Scrollbar::Direction::BottomToTop;
    // The scrollbar places this rectangle within the track according to its size and value; the
    // handle's own layout is merely a starting point.
    bar->handleRect = &handle->rectTransform();
    std::vector<float> seen;
    bar->onValueChanged.Add([&](float v) { seen.push_back(v); });

    bar->SetSize(0.2f);
    bar->SetValue(0.5f);
    bar->SetValue(0.5f);  // unchanged: no event
    // Clamped to 1, and the event carries the clamped value, not the 3.
    bar->SetValue(3);
    // Moves the handle to the bottom without an event, so the list holds just 0.5 and 1.
    bar->SetValueWithoutNotify(0);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
    // The handle covers the bottom fifth at value 0.
    const engine::Rect h = handle->rectTransform().GetScreenRect();
    // The handle takes 0.2 of the 1000 pixel track, 200 pixels, starting at the bottom edge at
    // 460.
    EXPECT_NEAR(h.yMin(), 460, 1e-3f);
    EXPECT_NEAR(h.height, 200, 1e-3f);

    // Drag the handle by its middle from the bottom to the top of the track.
    seen.clear();
    // The handle's middle is at 560. It can travel 800 pixels, the track less its own length, and
    // the pointer moves 900, so the value has to stop at 1.
    engine::DragPointer(engine, {540, 560}, {540, 1460}, 6);
    EXPECT_NEAR(bar->value(), 1.0f, 1e-5f);
    EXPECT_FALSE(seen.empty());
    EXPECT_NEAR(handle->rectTransform().GetScreenRect().yMax(), 1460, 1e-3f);

    // Pressing the track centres the handle under the pointer.
    engine::TapAt(engine, {540, 960});
    // Centred on 960 the handle starts at 860, which is 400 of the 800 pixels of travel, hence
    // 0.5. Before the tap it stood at the top, from 1260 to 1460, so the tap lands on bare track.
    EXPECT_NEAR(bar->value(), 0.5f, 1e-5f);
}

// Builds interfaces from JSON text by writing it to a temporary file and loading that, so file
// names and paths in error messages are exercised as well.
class UiDataTest : public uitest::UiTest {
protected:
    testsupport::TempDir dir;

    // The sprite library is shared by the whole program, so sprites registered in one test would
    // be found by the next.
    void TearDown() override { engine::SpriteLibrary::Clear(); }

    engine::GameObject* Build(const std::string& json) {
        auto path = dir.Write("layout.json", json);
        // Each call writes to the same file name. Without clearing the cache a second build could
        // get the template of the earlier text.
        engine::DataLoader::ClearCache();
        return engine::DataLoader::BuildTemplate(engine, path.string(), nullptr, true);
    }
    // Returns the message of the data error, or a fixed text when the build succeeds. That text
    // contains none of the expected parts, so a missing error fails the caller's checks.
    std::string BuildError(const std::string& json) {
        try {
            Build(json);
        } catch (const engine::DataError& e) {
            return e.what();
        }
        return "no error";
    }
};

// Play has a plain position of 999 beside its rectangle on purpose, to show which one wins. Its
// sprite is given by name and must be registered before the build, while Progress describes its
// sprite in place.
const char* kLayout = R"({
  "name": "MainScreen",
  "components": [{"type": "Canvas", "sortingOrder": 2}],
  "children": [
    {"name": "Play", "position": [999, 999, 0],
     "components": [
       {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
        "anchoredPosition": [0, 120], "sizeDelta": [600, 160]},
       {"type": "Image", "color": "#3ccf6e", "sprite": "ButtonGreen"},
       {"type": "Button", "colors": {"pressedColor": "#cccccc"}}],
     "children": [
       {"name": "Label", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"type": "Text", "text": "PLAY", "fontSize": 44, "alignment": "MiddleCenter", "fontStyle": "Bold"},
         {"type": "Outline", "effectColor": "#00000080"}]}]},
    {"name": "Progress", "components": [
       {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [-40, 40]},
       {"type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.25,
        "raycastTarget": false, "sprite": {"shape": "RoundedRect", "cornerRadius": 20}}]},
    {"name": "Group", "components": [{"type": "CanvasGroup", "alpha": 0.5, "interactable": false}]}
  ]})";

TEST_F(UiDataTest, LayoutsFromDataWork) {
    engine::Sprite green;
    green.name = "ButtonGreen";
    green.shape = engine::SpriteShape::RoundedRect;
    green.cornerRadius = 32;
    // Has to come before Build(), because an unknown sprite name in the data is an error.
    engine::SpriteLibrary::Register(green);

    engine::GameObject* root = Build(kLayout);
    auto* canvas = root->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder, 2);
    auto* play = root->transform().Find("Play")->gameObject().GetComponent<engine::Button>();
    ASSERT_NE(play, nullptr);
    int clicks = 0;
    play->onClick.Add([&] { ++clicks; });
    // Anchor and pivot are both at the bottom centre: x is 540 less half of 600, which is 240, and
    // y is the anchored 120.
    EXPECT_EQ(play->GetScreenRect(), engine::Rect(240, 120, 600, 160)) << "anchors win over a plain position";
    EXPECT_EQ(play->GetComponent<engine::Image>()->sprite, green);
    // Goes through the real input path, so it also shows that a button built from data can be hit
    // and that its label does not get in the way.
    engine::Tap(engine, *play);
    EXPECT_EQ(clicks, 1);

    auto* label = root->transform().Find("Play/Label")->gameObject().GetComponent<engine::Text>();
    EXPECT_EQ(label->fontSize, 44);
    EXPECT_EQ(label->fontStyle, engine::FontStyle::Bold);
    EXPECT_NE(label->GetComponent<engine::Outline>(), nullptr);
    auto* progress = root->transform().Find("Progress")->gameObject().GetComponent<engine::Image>();
    EXPECT_EQ(progress->type, engine::Image::Type::Filled);
    EXPECT_FLOAT_EQ(progress->fillAmount(), 0.25f);
    EXPECT_EQ(progress->sprite.shape, engine::SpriteShape::RoundedRect);
    // Stretched over the width less 40 gives 1040, centred from x 20. Anchor and pivot at the top
    // put the lower edge at 1920 less 40, which is 1880.
    EXPECT_EQ(progress->rectTransform().GetScreenRect(), engine::Rect(20, 1880, 1040, 40));
    auto* group = root->transform().Find("Group")->gameObject().GetComponent<engine::CanvasGroup>();
    EXPECT_FLOAT_EQ(group->alpha(), 0.5f);
    EXPECT_FALSE(group->interactable);

    // A copy made at run time starts where its original is now, not where the data put it.
    play->GetComponent<engine::RectTransform>()->SetAnchoredPosition({50, 300});
    engine::GameObject* copy = engine::Instantiate(play->gameObject(), &root->transform());
    EXPECT_EQ(copy->GetComponent<engine::RectTransform>()->anchoredPosition(), Vector2(50, 300));
    // The button's rectangle again with the new offset: x is 540 plus 50 less 300, which is 290,
    // and y is 300. The data would have given (240, 120).
    EXPECT_EQ(copy->GetComponent<engine::Button>()->GetScreenRect(), engine::Rect(290, 300, 600, 160));
}

TEST_F(UiDataTest, BadLayoutDataIsNamed) {
    // Each layout has a single fault, paired with a part of the message it must cause. The slash
    // paths lead to the faulty value, counting from 0, so /components/0/pivot is the pivot of the
    // first component.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"components": [{"type": "Image", "fillAmount": 1.5}]})", "/components/0/fillAmount: fillAmount must be between 0 and 1"},
        {R"({"components": [{"type": "Image", "sprite": "Nope"}]})", "/components/0/sprite: unknown sprite 'Nope'"},
        {R"({"components": [{"type": "Image", "sprite": {"shape": "Icon"}}]})", "an Icon sprite needs an \"icon\" name"},
        {R"({"components": [{"type": "Text", "alignment": "Middle"}]})", "/components/0/alignment: unknown value 'Middle'"},
        {R"({"components": [{"type": "Text", "fontSize": 0}]})", "fontSize must be positive"},
        {R"({"components": [{"type": "CanvasGroup", "alpha": -0.1}]})", "alpha must be between 0 and 1"},
        {R"({"components": [{"type": "Canvas", "referenceResolution": [0, 1920]}]})", "must be positive"},
        {R"({"components": [{"type": "Scrollbar", "value": 2}]})", "/components/0/value: must be between 0 and 1"},
        {R"({"components": [{"type": "RectTransform", "pivot": [0.5]}]})", "/components/0/pivot: expected [x, y]"},
    };
    for (auto [json, expected] : cases) {
        const std::string error = BuildError(json);
        // The message has to name the file too, not just the place inside it.
        EXPECT_NE(error.find("layout.json"), std::string::npos) << error;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

TEST_F(UiDataTest, SpriteLibraryFile) {
    testsupport::TempDir data;
    data.Write("ui/sprites.json", R"({"sprites": [
        {"name": "Star", "shape": "Icon", "icon": "star", "size": [64, 64]},
        {"name": "Knob", "shape": "Circle"}]})");
    // The resource root is global, so it is kept here and put back at the end for the tests that
    // follow.
    const auto oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(data.path());
    // Nothing loads the file explicitly; the lookup itself brings in ui/sprites.json from the
    // current root.
    auto star = engine::SpriteLibrary::Find("Star");
    ASSERT_TRUE(star.has_value());
    EXPECT_EQ(star->icon, "star");
    EXPECT_EQ(star->size, Vector2(64, 64));
    // An unknown name gives an empty result here, whereas the same mistake inside a layout is an
    // error.
    EXPECT_FALSE(engine::SpriteLibrary::Find("Moon").has_value());

    data.Write("ui/sprites.json", R"({"sprites": [{"name": "Knob"}, {"name": "Knob"}]})");
    // Forgets the sprites already loaded, so that the next lookup reads the rewritten file.
    engine::SpriteLibrary::Clear();
    try {
        engine::SpriteLibrary::Find("Knob");
        // Records the failure without leaving the test, so the root is still put back below.
        ADD_FAILURE() << "a sprite defined twice must be an error";
    } catch (const engine::DataError& e) {
        // The error points at the second entry, index 1, where the name is repeated, not at the
        // first one that took it.
        EXPECT_NE(std::string(e.what()).find("/sprites/1/name: sprite 'Knob' is defined twice"), std::string::npos)
            << e.what();
    }
    engine::Resources::SetRoot(oldRoot);
}

}  // namespace
