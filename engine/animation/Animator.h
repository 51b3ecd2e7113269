#pragma once
// An animation controller: named states, each a clip of a given length, one current state
// whose time advances every frame. `Play` switches state; `GetCurrentAnimatorStateInfo(0)`
// tells which state runs and how far it is (normalizedTime 0 at the start, 1 at the end of
// the clip, and it keeps counting past 1 like a clip that holds or loops).
//
// A state may carry property tracks: curves over the clip's seconds that set a local
// position/scale/rotation component, an anchored position component or a canvas group's alpha
// of the animator's object or of a descendant (by path). Properties that some state animates
// return to the values they had when the animator was set up whenever the current state does
// not animate them. States without tracks only keep time.
//
// Data:
//   {"type": "Animator", "defaultState": "Idle", "speed": 1, "updateMode": "UnscaledTime",
//    "states": [{"name": "Show", "length": 0.3, "loop": false,
//                "tracks": [{"path": "Panel", "property": "localScale",
//                            "curve": [[0, 0.6], [0.3, 1]]}]}]}
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class CanvasGroup;
class RectTransform;

enum class AnimatorUpdateMode {
    Normal,        // scaled frame time: stops while the time scale is 0
    UnscaledTime,  // real frame time
};

enum class AnimatedProperty {
    LocalPositionX, LocalPositionY, LocalPositionZ,
    LocalScale,  // uniform
    LocalScaleX, LocalScaleY, LocalScaleZ,
    LocalEulerX, LocalEulerY, LocalEulerZ,
    AnchoredPositionX, AnchoredPositionY,
    Alpha,  // the CanvasGroup on the target
};

struct AnimationTrack {
    std::string path;  // "" or "." for the animator's own object, else a descendant path
    AnimatedProperty property = AnimatedProperty::LocalScale;
    AnimationCurve curve;  // time in seconds from the start of the clip

    static void Describe(FieldSet<AnimationTrack>& f);
};

struct AnimatorState {
    std::string name;
    float length = 0;  // seconds
    bool loop = false;
    std::vector<AnimationTrack> tracks;

    static void Describe(FieldSet<AnimatorState>& f);
};

// The set of states an animator plays (shareable between animators, e.g. all pedestrians).
struct AnimatorController {
    std::vector<AnimatorState> states;
    std::string defaultState;  // empty: the first state

    const AnimatorState* Find(std::string_view name) const;
    // The state an animator enters when it is enabled (null when there are no states).
    const AnimatorState* Default() const;

    static void Describe(FieldSet<AnimatorController>& f);
};

struct AnimatorStateInfo {
    const AnimatorState* state = nullptr;
    float normalizedTime = 0;
    float length = 0;
    bool loop = false;

    bool IsName(std::string_view name) const { return state && state->name == name; }
};

class Animator final : public Component {
public:
    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    const AnimatorController& runtimeAnimatorController() const { return controller; }
    // Replaces the states (binding their tracks anew) and enters the default state.
    void SetRuntimeAnimatorController(AnimatorController value);

    // Starts a state at a normalised time (0 = its start). Only layer 0 exists; -1 means it.
    // An unknown state name or layer logs a warning and changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);

    // The running state of a layer (empty info for a layer other than 0 or when there are
    // no states).
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

    bool HasState(std::string_view name) const { return controller.Find(name) != nullptr; }
    // The clip length of a state, 0 when there is no such state.
    float GetClipLength(std::string_view name) const;

    static void Describe(FieldSet<Animator>& f);
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    struct Binding {
        Ref<Transform> target;
        Ref<RectTransform> rect;
        Ref<CanvasGroup> group;
        uint32_t mask = 0;  // bits of AnimatedProperty animated by some state
        Vector3 restPosition, restScale, restEuler;
        Vector2 restAnchored;
        float restAlpha = 1;
        Vector3 writtenEuler;
        bool eulerWritten = false;
    };
    struct Pose {
        Vector3 position, scale, euler;
        Vector2 anchored;
        float alpha = 1;
    };
    struct BoundTrack {
        int binding;
        AnimatedProperty property;
        const AnimationCurve* curve;
    };

    void Bind();
    void RestoreRest();
    void Enter(const AnimatorState* state, float normalizedTime);
    void Evaluate();

    AnimatorController controller;
    std::vector<Binding> bindings;
    std::vector<std::vector<BoundTrack>> stateTracks;  // by state index
    std::vector<Pose> scratch;                          // one per binding
    const AnimatorState* current = nullptr;
    int currentIndex = -1;
    float seconds = 0;  // time into the current state
    uint64_t enteredFrame = 0;
    bool bound = false;
};

template <>
struct EnumNames<AnimatorUpdateMode> {
    static const std::vector<std::pair<const char*, AnimatorUpdateMode>>* Get();
};
template <>
struct EnumNames<AnimatedProperty> {
    static const std::vector<std::pair<const char*, AnimatedProperty>>* Get();
};

}  // namespace engine
