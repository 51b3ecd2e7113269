#pragma once
// A recorded or authored sequence of input, applied frame by frame. The text form is JSON:
//   [ {"frame": 10, "pointer": "down", "x": 540, "y": 600},
//     {"frame": 11, "pointer": "move", "x": 560, "y": 700},
//     {"frame": 30, "pointer": "up"},
//     {"frame": 40, "key": "Space", "down": true},
//     {"frame": 41, "key": "Space", "down": false},
//     {"frame": 50, "touches": 4} ]
// Pointer positions are pixels with the origin at the bottom left.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

struct InputEvent {
    enum class Kind { PointerDown, PointerUp, PointerMove, Key, Touches };
    uint64_t frame = 0;
    Kind kind = Kind::PointerMove;
    Vector2 position;
    KeyCode key = KeyCode::None;
    bool down = false;
    int touches = 0;
};

// Applies one event to a state (what a script does for each event of a frame).
void ApplyEvent(InputState& state, const InputEvent& e);

class InputScript {
public:
    InputScript() = default;
    explicit InputScript(std::vector<InputEvent> events);

    // Parses the JSON form; throws DataError naming `file` and the entry at fault.
    static InputScript Parse(const std::string& text, const std::string& file);
    std::string ToJson() const;

    void Add(const InputEvent& e);
    const std::vector<InputEvent>& Events() const { return events; }

    // Applies every event of `frame` to the state (events must be added in frame order).
    void Apply(InputState& state, uint64_t frame);
    bool Finished() const { return next >= events.size(); }
    void Rewind() { next = 0; }

private:
    std::vector<InputEvent> events;
    size_t next = 0;
};

}  // namespace engine
