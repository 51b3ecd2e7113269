/*
 * Replays timed input into an InputState and converts the event list to and from JSON. Events sit
 * in one vector in frame order: the constructor sorts it, Add inserts in place, and Parse rejects
 * text that is out of order. Apply relies on that order, since it walks the list with a single
 * cursor that moves forward until Rewind, handing each due event to ApplyEvent. ToJson writes the
 * field names that Parse reads.
 */
#include "engine/input/InputScript.h"

#include <algorithm>

#include "engine/data/DataError.h"
#include "engine/data/JsonWriter.h"
#include "engine/data/Fields.h"

namespace engine {

InputScript::InputScript(std::vector<InputEvent> e) : events(std::move(e)) {
    // The sort must be stable: events of one frame take effect in list order, so a press and
    // release both at frame 10 must not swap.
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
}

void InputScript::Add(const InputEvent& e) {
    // upper_bound finds the first later frame, so a new event lands behind those of its own frame:
    // adding 20 to 10, 20, 20, 30 inserts at index 3.
    auto it = std::upper_bound(events.begin(), events.end(), e.frame,
                               [](uint64_t f, const InputEvent& x) { return f < x.frame; });
    events.insert(it, e);
}

// Reads only the fields that belong to e.kind; the rest may hold defaults. A move changes the
// position without pressing or releasing.
void ApplyEvent(InputState& state, const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::PointerDown: state.SetPointer(true, e.position); break;
        case InputEvent::Kind::PointerUp: state.SetPointer(false, e.position); break;
        case InputEvent::Kind::PointerMove: state.MovePointer(e.position); break;
        case InputEvent::Kind::Key: state.SetKey(e.key, e.down); break;
        case InputEvent::Kind::Touches: state.SetTouchCount(e.touches); break;
    }
}

// Frames should not decrease between calls, as the cursor never steps back here. With events at
// 10, 10 and 12, a first call for frame 11 passes both tens and applies nothing; frame 12 then
// applies the last.
void InputScript::Apply(InputState& state, uint64_t frame) {
    while (next < events.size() && events[next].frame < frame) ++next;  // late start: skip the past
    while (next < events.size() && events[next].frame == frame) ApplyEvent(state, events[next++]);
}

InputScript InputScript::Parse(const std::string& text, const std::string& file) {
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::exception& e) {
        throw DataError(file, "", std::string("invalid JSON: ") + e.what());
    }
    ReadContext ctx{file, "", nullptr};
    if (!doc.is_array()) ctx.Fail("an input script is an array of events");
    std::vector<InputEvent> events;
    uint64_t lastFrame = 0;
    for (size_t i = 0; i < doc.size(); ++i) {
        const Json& j = doc[i];
        ReadContext c = ctx.At(i);
        if (!j.is_object()) c.Fail("an event is an object");
        InputEvent e;
        auto f = j.find("frame");
        // Negative and fractional numbers are refused too. The dereference below depends on Fail
        // not returning.
        if (f == j.end() || !f->is_number_unsigned()) c.At("frame").Fail("expected a frame number");
        e.frame = f->get<uint64_t>();
        // Equal frames pass, so 10, 10, 11 is accepted and 10, 9 fails at the second entry.
        if (e.frame < lastFrame) c.At("frame").Fail("events must be in frame order");
        lastFrame = e.frame;
        auto readPos = [&] {
            if (j.contains("x") || j.contains("y")) {
                float x = 0, y = 0;
                // Both keys must exist before the lookups below, because operator[] on a const
                // Json does not insert a missing key.
                if (!j.contains("x") || !j.contains("y")) c.Fail("a pointer position needs both x and y");
                FieldIO<float>::Read(j["x"], x, c.At("x"));
                FieldIO<float>::Read(j["y"], y, c.At("y"));
                e.position = Vector2(x, y);
            }
        };
        // The first match decides the kind: an entry with both "pointer" and "key" is a pointer
        // event and its key is ignored.
        if (auto p = j.find("pointer"); p != j.end()) {
            std::string what;
            FieldIO<std::string>::Read(*p, what, c.At("pointer"));
            if (what == "down") e.kind = InputEvent::Kind::PointerDown;
            else if (what == "up") e.kind = InputEvent::Kind::PointerUp;
            else if (what == "move") e.kind = InputEvent::Kind::PointerMove;
            else c.At("pointer").Fail("expected \"down\", \"up\" or \"move\"");
            readPos();
        } else if (auto k = j.find("key"); k != j.end()) {
            std::string name;
            FieldIO<std::string>::Read(*k, name, c.At("key"));
            auto key = KeyFromName(name);
            if (!key || *key == KeyCode::None) c.At("key").Fail("unknown key '" + name + "'");
            e.kind = InputEvent::Kind::Key;
            e.key = *key;
            auto d = j.find("down");
            // Required, since the default of false would turn an omission into a key release.
            if (d == j.end()) c.Fail("a key event needs \"down\": true or false");
            FieldIO<bool>::Read(*d, e.down, c.At("down"));
        } else if (auto t = j.find("touches"); t != j.end()) {
            e.kind = InputEvent::Kind::Touches;
            FieldIO<int>::Read(*t, e.touches, c.At("touches"));
            if (e.touches < 0) c.At("touches").Fail("a touch count cannot be negative");
        } else {
            c.Fail("an event needs \"pointer\", \"key\" or \"touches\"");
        }
        events.push_back(e);
    }
    return InputScript(std::move(events));
}

std::string InputScript::ToJson() const {
    JsonWriter w;
    w.BeginArray();
    for (const InputEvent& e : events) {
        w.BeginObject();
        w.Key("frame");
        w.UInt(e.frame);
        switch (e.kind) {
            case InputEvent::Kind::PointerDown:
            case InputEvent::Kind::PointerUp:
            case InputEvent::Kind::PointerMove:
                w.Key("pointer");
                w.String(e.kind == InputEvent::Kind::PointerDown ? "down"
                         : e.kind == InputEvent::Kind::PointerUp ? "up"
                                                                  : "move");
                // Both coordinates are written for every pointer kind, which meets Parse's rule
                // that x and y come together.
                w.Key("x");
                w.Float(e.position.x);
                w.Key("y");
                w.Float(e.position.y);
                break;
            case InputEvent::Kind::Key:
                w.Key("key");
                w.String(KeyName(e.key));
                w.Key("down");
                w.Bool(e.down);
                break;
            case InputEvent::Kind::Touches:
                w.Key("touches");
                w.Int(e.touches);
                break;
        }
        w.EndObject();
    }
    w.EndArray();
    return w.str();
}

}  // namespace engine
