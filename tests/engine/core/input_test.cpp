/*
 * Replays a scripted list of pointer and key events through the engine and checks on which frame a
 * component sees the press, hold and release. The script reaches the input state through
 * engine.inputFeeder, and PointerProbe copies what Input reports in its Update, so the recorded
 * vectors can be compared frame by frame. A second test feeds broken scripts to the parser and
 * checks that the error text points at the faulty entry.
 */
#include <gtest/gtest.h>

#include "engine/data/DataError.h"
#include "engine/input/InputScript.h"
#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;

namespace {
struct Seen {
    bool pressed, held, released;
    float x, y;
};

class PointerProbe : public Component {
public:
    std::vector<Seen> frames;
    std::vector<bool> space;
    void Update() override {
        Vector3 p = Input::mousePosition();
        frames.push_back({Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0), p.x, p.y});
        space.push_back(Input::GetKeyDown(KeyCode::Space));
    }
};
}  // namespace

TEST_F(EngineTest, ScriptedPointerGivesPressHoldReleaseOnTheRightFrames) {
    auto* probe = engine.CreateGameObject("p")->AddComponent<PointerProbe>();
    InputScript script = InputScript::Parse(R"([
        {"frame": 2, "pointer": "down", "x": 540, "y": 100},
        {"frame": 3, "pointer": "move", "x": 600, "y": 120},
        {"frame": 4, "pointer": "up", "x": 600, "y": 120},
        {"frame": 6, "pointer": "down", "x": 10, "y": 10},
        {"frame": 6, "pointer": "up", "x": 10, "y": 10},
        {"frame": 8, "key": "Space", "down": true},
        {"frame": 9, "key": "Space", "down": false}
    ])", "script.json");
    // The feeder holds script by reference, so script has to stay alive for as long as frames are
    // stepped.
    engine.inputFeeder = [&](InputState& s, uint64_t frame) { script.Apply(s, frame); };
    Frames(9);
    ASSERT_EQ(probe->frames.size(), 9u);
    // Script frames count from 1 and the vector from 0, so f(2) reads frames[1].
    auto f = [&](int frame) { return probe->frames[static_cast<size_t>(frame - 1)]; };
    EXPECT_FALSE(f(1).held);
    EXPECT_TRUE(f(2).pressed && f(2).held && !f(2).released);
    EXPECT_TRUE(!f(3).pressed && f(3).held);
    EXPECT_FLOAT_EQ(f(3).x, 600);
    EXPECT_TRUE(f(4).released && !f(4).held);
    // A tap inside one frame is a press in that frame and a release in the next.
    EXPECT_TRUE(f(6).pressed && f(6).held);
    // Frame 7 has no event of its own; the release seen here comes from the "up" of frame 6.
    EXPECT_TRUE(f(7).released && !f(7).pressed);
    // The index is one below the frame number: space[7] was recorded on frame 8, where the key
    // goes down.
    EXPECT_TRUE(probe->space[7]);
    EXPECT_FALSE(probe->space[8]);
    EXPECT_TRUE(script.Finished());

    // The text form reads back to the same events.
    InputScript again = InputScript::Parse(script.ToJson(), "again.json");
    ASSERT_EQ(again.Events().size(), script.Events().size());
    // Events 3 and 4 share frame 6, so finding the "up" at index 4 shows that the order within a
    // frame survives the round trip.
    EXPECT_EQ(again.Events()[4].kind, InputEvent::Kind::PointerUp);
    EXPECT_EQ(again.Events()[5].key, KeyCode::Space);
}

TEST(InputScript, BadScriptsNameTheEntry) {
    // The fragment starts with the zero-based place of the bad entry, so "/1/frame" means the
    // frame field of the second event.
    struct Case {
        const char* text;
        const char* fragment;
    } cases[] = {
        {R"({"frame": 1})", "array of events"},
        {R"([{"frame": 2, "pointer": "down"}, {"frame": 1, "pointer": "up"}])", "/1/frame: events must be in frame order"},
        {R"([{"frame": 1, "key": "Hyper", "down": true}])", "/0/key: unknown key 'Hyper'"},
        {R"([{"frame": 1, "pointer": "tap"}])", "/0/pointer"},
        {R"([{"frame": 1}])", "needs \"pointer\""},
    };
    for (const Case& c : cases) {
        // A plain EXPECT_THROW would not show the message, so the exception is caught by hand and
        // a Parse that returns is reported as a failure.
        try {
            InputScript::Parse(c.text, "s.json");
            ADD_FAILURE() << c.text;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}
