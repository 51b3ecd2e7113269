/*
 * Plays named states, made of curve tracks, onto transforms, anchored positions and alpha. Reading
 * the data checks the states; Bind then resolves tracks to targets and records their rest values,
 * and Enter chooses a state and its start time. Update advances the time, and Evaluate lays the
 * current state's curves over the rest values and writes the result. The current state and the
 * bound tracks point into the controller's state list, so replacing that list must be followed by
 * Bind and Enter.
 */
#include "engine/animation/Animator.h"

#include <cmath>
#include <set>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

GLOOPOLIS_COMPONENT(engine::Animator, "Animator");

const std::vector<std::pair<const char*, AnimatorUpdateMode>>* EnumNames<AnimatorUpdateMode>::Get() {
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const std::vector<std::pair<const char*, AnimatorUpdateMode>> names = {
        {"Normal", AnimatorUpdateMode::Normal},
        {"UnscaledTime", AnimatorUpdateMode::UnscaledTime},
    };
    return &names;
}

const std::vector<std::pair<const char*, AnimatedProperty>>* EnumNames<AnimatedProperty>::Get() {
    static const std::vector<std::pair<const char*, AnimatedProperty>> names = {
        {"localPosition.x", AnimatedProperty::LocalPositionX},
        {"localPosition.y", AnimatedProperty::LocalPositionY},
        {"localPosition.z", AnimatedProperty::LocalPositionZ},
        {"localScale", AnimatedProperty::LocalScale},
        {"localScale.x", AnimatedProperty::LocalScaleX},
        {"localScale.y", AnimatedProperty::LocalScaleY},
        {"localScale.z", AnimatedProperty::LocalScaleZ},
        {"localEulerAngles.x", AnimatedProperty::LocalEulerX},
        {"localEulerAngles.y", AnimatedProperty::LocalEulerY},
        {"localEulerAngles.z", AnimatedProperty::LocalEulerZ},
        {"anchoredPosition.x", AnimatedProperty::AnchoredPositionX},
        {"anchoredPosition.y", AnimatedProperty::AnchoredPositionY},
        {"alpha", AnimatedProperty::Alpha},
    };
    return &names;
}

// ---------------------------------------------------------------- data

void AnimationTrack::Describe(FieldSet<AnimationTrack>& f) {
    f.Field("path", &AnimationTrack::path);
    f.Field("property", &AnimationTrack::property);
    f.Field("curve", &AnimationTrack::curve);
}

void AnimatorState::Describe(FieldSet<AnimatorState>& f) {
    f.Field("name", &AnimatorState::name);
    f.Custom("length", [](AnimatorState& s, const Json& j, const ReadContext& c) {
        FieldIO<float>::Read(j, s.length, c);
        // Written as a negation so that NaN, which fails every comparison, is refused too.
        if (!(s.length >= 0) || !std::isfinite(s.length)) c.Fail("a clip length must be 0 or more seconds");
    });
    f.Field("loop", &AnimatorState::loop);
    f.Field("tracks", &AnimatorState::tracks);
}

namespace {

bool HasStateNamed(const std::vector<AnimatorState>& states, const std::string& name) {
    for (const auto& s : states)
        if (s.name == name) return true;
    return false;
}

std::string StateNames(const std::vector<AnimatorState>& states) {
    std::string all;
    for (const auto& s : states) all += (all.empty() ? "" : ", ") + s.name;
    // The fallback word keeps the error messages readable when the list is empty.
    return all.empty() ? "none" : all;
}

// Keys are read in any order, so each of the two checks whichever of them came first.
void ReadStates(AnimatorController& ctl, const Json& j, const ReadContext& c) {
    // Checks run on a local list; the controller receives it as the last step.
    std::vector<AnimatorState> states;
    FieldIO<std::vector<AnimatorState>>::Read(j, states, c);
    std::set<std::string> seen;
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name.empty()) c.At(i).At("name").Fail("a state needs a name");
        // insert reports false for a name already seen, so the error is placed at the later of two
        // equal names.
        if (!seen.insert(states[i].name).second) c.At(i).At("name").Fail("state '" + states[i].name + "' is defined twice");
    }
    if (!ctl.defaultState.empty() && !HasStateNamed(states, ctl.defaultState))
        c.Fail("the default state '" + ctl.defaultState + "' is not among the states (" + StateNames(states) + ")");
    ctl.states = std::move(states);
}

void ReadDefault(AnimatorController& ctl, const Json& j, const ReadContext& c) {
    FieldIO<std::string>::Read(j, ctl.defaultState, c);
    // While the states are still empty there is nothing to compare with; ReadStates makes the
    // check if they follow.
    if (!ctl.states.empty() && !ctl.defaultState.empty() && !HasStateNamed(ctl.states, ctl.defaultState))
        c.Fail("no state named '" + ctl.defaultState + "' (states: " + StateNames(ctl.states) + ")");
}

}  // namespace

void AnimatorController::Describe(FieldSet<AnimatorController>& f) {
    f.Custom("states", [](AnimatorController& a, const Json& j, const ReadContext& c) { ReadStates(a, j, c); });
    f.Custom("defaultState", [](AnimatorController& a, const Json& j, const ReadContext& c) { ReadDefault(a, j, c); });
}

void Animator::Describe(FieldSet<Animator>& f) {
    // The component's own data holds the controller inline, so it shares these two readers with
    // AnimatorController and gets the same checks.
    f.Custom("states", [](Animator& a, const Json& j, const ReadContext& c) { ReadStates(a.controller, j, c); });
    f.Custom("defaultState", [](Animator& a, const Json& j, const ReadContext& c) { ReadDefault(a.controller, j, c); });
    f.Field("speed", &Animator::speed);
    f.Field("updateMode", &Animator::updateMode);
}

// The result points into states and is valid only as long as that list is not changed.
const AnimatorState* AnimatorController::Find(std::string_view name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimatorState* AnimatorController::Default() const {
    // An empty or unknown default name falls through to the first state, and an empty list gives
    // null.
    if (!defaultState.empty())
        if (const AnimatorState* s = Find(defaultState)) return s;
    return states.empty() ? nullptr : &states.front();
}

// ---------------------------------------------------------------- playing

namespace {
// One bit per property in a 32-bit mask, so the enumerator values must stay below 32.
constexpr uint32_t Bit(AnimatedProperty p) { return 1u << static_cast<unsigned>(p); }
constexpr uint32_t kPositionBits = Bit(AnimatedProperty::LocalPositionX) | Bit(AnimatedProperty::LocalPositionY) |
                                   Bit(AnimatedProperty::LocalPositionZ);
constexpr uint32_t kScaleBits = Bit(AnimatedProperty::LocalScale) | Bit(AnimatedProperty::LocalScaleX) |
                                Bit(AnimatedProperty::LocalScaleY) | Bit(AnimatedProperty::LocalScaleZ);
constexpr uint32_t kEulerBits =
    Bit(AnimatedProperty::LocalEulerX) | Bit(AnimatedProperty::LocalEulerY) | Bit(AnimatedProperty::LocalEulerZ);
constexpr uint32_t kAnchoredBits = Bit(AnimatedProperty::AnchoredPositionX) | Bit(AnimatedProperty::AnchoredPositionY);
constexpr uint32_t kAlphaBits = Bit(AnimatedProperty::Alpha);
}  // namespace

// Puts back what Bind recorded, limited to the property groups that tracks animate. Vectors are
// restored whole: if only x is animated, y and z also return to their values at the time of
// binding. Targets that no longer resolve are skipped.
void Animator::RestoreRest() {
    for (const Binding& b : bindings) {
        Transform* t = b.target.get();
        if (!t) continue;
        if (b.mask & kPositionBits) t->SetLocalPosition(b.restPosition);
        if (b.mask & kScaleBits) t->SetLocalScale(b.restScale);
        if (b.mask & kEulerBits) t->SetLocalEulerAngles(b.restEuler);
        if (RectTransform* r = b.rect.get()) r->SetAnchoredPosition(b.restAnchored);
        if (CanvasGroup* g = b.group.get()) g->SetAlpha(b.restAlpha);
    }
}

void Animator::Bind() {
    // A new set of states starts from the true rest pose, not from an animated one.
    RestoreRest();
    // Tells Awake and Enter that binding is done, even if some tracks below turn out to have no
    // target.
    bound = true;
    bindings.clear();
    // Parallel to controller.states, so currentIndex selects a state's tracks here.
    stateTracks.assign(controller.states.size(), {});
    for (size_t si = 0; si < controller.states.size(); ++si) {
        const AnimatorState& state = controller.states[si];
        for (const AnimationTrack& track : state.tracks) {
            // An empty path or a single dot means the animator's own object. A track whose target
            // is missing is skipped with a warning, and the others still play.
            Transform* target = (track.path.empty() || track.path == ".") ? &transform() : transform().Find(track.path);
            if (!target) {
                Debug::LogWarning("Animator on '" + gameObject().Path() + "': state '" + state.name +
                                  "' animates a missing object '" + track.path + "'");
                continue;
            }
            const uint32_t bit = Bit(track.property);
            RectTransform* rect = nullptr;
            CanvasGroup* group = nullptr;
            // The component checks come before the binding is created or extended, so a skipped
            // track leaves no bit in the mask and its property is not written because of it.
            if (bit & kAnchoredBits) {
                rect = target->gameObject().GetComponent<RectTransform>();
                if (!rect) {
                    Debug::LogWarning("Animator on '" + gameObject().Path() + "': state '" + state.name +
                                      "' animates the anchored position of '" + target->gameObject().name +
                                      "', which has no RectTransform");
                    continue;
                }
            }
            if (bit & kAlphaBits) {
                group = target->gameObject().GetComponent<CanvasGroup>();
                if (!group) {
                    Debug::LogWarning("Animator on '" + gameObject().Path() + "': state '" + state.name +
                                      "' animates the alpha of '" + target->gameObject().name +
                                      "', which has no CanvasGroup");
                    continue;
                }
            }
            int index = -1;
            // Tracks on the same target share one binding across states. Its rest values are thus
            // recorded once, and Evaluate merges the tracks into a single write.
            for (size_t b = 0; b < bindings.size(); ++b)
                if (bindings[b].target.get() == target) index = static_cast<int>(b);
            if (index < 0) {
                Binding b;
                b.target = target;
                b.restPosition = target->localPosition();
                b.restScale = target->localScale();
                b.restEuler = target->localEulerAngles();
                bindings.push_back(b);
                index = static_cast<int>(bindings.size()) - 1;
            }
            Binding& b = bindings[static_cast<size_t>(index)];
            // Filled in by the first track that needs it; the binding may have been created
            // earlier by a track on, say, the scale.
            if (rect && !b.rect) {
                b.rect = rect;
                b.restAnchored = rect->anchoredPosition();
            }
            if (group && !b.group) {
                b.group = group;
                b.restAlpha = group->alpha();
            }
            // The mask gathers bits from the tracks of all states. A property animated in one
            // state only is therefore still written in the others, with its rest value, and does
            // not stay where the first state left it.
            b.mask |= bit;
            // Refers to the binding by index because bindings may still grow and move. The curve
            // pointer leads into controller.states, which is why a new controller needs a new
            // Bind.
            stateTracks[si].push_back({index, track.property, &track.curve});
        }
    }
    // Sized here so that Evaluate can reuse the buffer each frame without allocating.
    scratch.resize(bindings.size());
}

void Animator::SetRuntimeAnimatorController(AnimatorController value) {
    // The assignment leaves current pointing at the old states until Enter replaces it, so nothing
    // may evaluate in between. Bind can still restore the old targets, since bindings hold their
    // rest values themselves.
    controller = std::move(value);
    Bind();
    Enter(controller.Default(), 0);
}

void Animator::Awake() {
    // Skipped when a controller set earlier, or an earlier Enter, has already bound the tracks.
    if (!bound) Bind();
}

void Animator::OnEnable() {
    // Enabling starts over from the default state.
    Enter(controller.Default(), 0);
}

// Switches to a state at once, with no blending. A null state is allowed: the index becomes -1 and
// Evaluate writes plain rest values.
void Animator::Enter(const AnimatorState* state, float normalizedTime) {
    current = state;
    // The subtraction gives an index only because the pointer comes from controller.states; a
    // state stored elsewhere must not be passed in.
    currentIndex = state ? static_cast<int>(state - controller.states.data()) : -1;
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    // A start time of 1.5 in a 2 second clip becomes 3 seconds, which a looping state shows as
    // second 1 and any other as its end. Negative values start at 0.
    seconds = state ? std::fmax(0.0f, normalizedTime) * state->length : 0.0f;
    enteredFrame = Time::frameCount();
    if (!bound) Bind();
    // Applied right away, so the new pose is in place before the next Update.
    Evaluate();
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    // Both -1 and 0 mean the single layer that exists. Asking for the state already playing starts
    // it again from normalizedTime.
    if (layer != -1 && layer != 0) {
        Debug::LogWarning("Animator on '" + gameObject().Path() + "': there is no layer " + std::to_string(layer));
        return;
    }
    const AnimatorState* state = controller.Find(stateName);
    if (!state) {
        Debug::LogWarning("Animator on '" + gameObject().Path() + "': no state named '" + std::string(stateName) +
                          "' (states: " + StateNames(controller.states) + ")");
        return;
    }
    Enter(state, normalizedTime);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    // Unlike Play, this accepts layer 0 alone; another layer, or no current state, yields the
    // default info.
    if (layer != 0 || !current) return info;
    info.state = current;
    info.length = current->length;
    info.loop = current->loop;
    // Not wrapped or clamped: 5 seconds into a 2 second clip reads 2.5, so the whole part counts
    // finished rounds. A clip without length reads as complete.
    info.normalizedTime = current->length > 0 ? seconds / current->length : 1.0f;
    return info;
}

float Animator::GetClipLength(std::string_view name) const {
    // An unknown name gives 0, the same as a state of zero length.
    const AnimatorState* s = controller.Find(name);
    return s ? s->length : 0.0f;
}

void Animator::Update() {
    if (!current) return;
    // The frame a state starts in shows its start; time runs from the next frame on.
    if (Time::frameCount() != enteredFrame) {
        const float dt = updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
        // A negative speed plays backwards and stops at the start, even in a looping state. There
        // is no upper limit; Evaluate wraps or clamps the time when sampling.
        seconds = std::fmax(0.0f, seconds + dt * speed);
    }
    // Runs even when the time stood still, so a position or scale that other code changed on an
    // animated axis is overwritten again.
    Evaluate();
}

void Animator::Evaluate() {
    if (bindings.empty()) return;
    // For a 2 second clip at 5 seconds, looping samples at 1 and not looping at 2. A clip without
    // length is sampled at 0.
    float clipTime = 0;
    if (current && current->length > 0)
        clipTime = current->loop ? std::fmod(seconds, current->length) : std::fmin(seconds, current->length);

    // Start from the rest values, then lay the current state's tracks over them.
    Pose* poses = scratch.data();
    for (size_t i = 0; i < bindings.size(); ++i) {
        const Binding& b = bindings[i];
        poses[i] = {b.restPosition, b.restScale, b.restEuler, b.restAnchored, b.restAlpha};
    }
    if (currentIndex >= 0) {
        // Tracks apply in the state's order and a later one wins: localScale = 2 followed by
        // localScale.x = 3 gives (3, 2, 2), while the reverse order gives (2, 2, 2).
        for (const BoundTrack& t : stateTracks[static_cast<size_t>(currentIndex)]) {
            Pose& p = poses[t.binding];
            const float v = t.curve->Evaluate(clipTime);
            switch (t.property) {
                case AnimatedProperty::LocalPositionX: p.position.x = v; break;
                case AnimatedProperty::LocalPositionY: p.position.y = v; break;
                case AnimatedProperty::LocalPositionZ: p.position.z = v; break;
                case AnimatedProperty::LocalScale: p.scale = Vector3(v, v, v); break;
                case AnimatedProperty::LocalScaleX: p.scale.x = v; break;
                case AnimatedProperty::LocalScaleY: p.scale.y = v; break;
                case AnimatedProperty::LocalScaleZ: p.scale.z = v; break;
                case AnimatedProperty::LocalEulerX: p.euler.x = v; break;
                case AnimatedProperty::LocalEulerY: p.euler.y = v; break;
                case AnimatedProperty::LocalEulerZ: p.euler.z = v; break;
                case AnimatedProperty::AnchoredPositionX: p.anchored.x = v; break;
                case AnimatedProperty::AnchoredPositionY: p.anchored.y = v; break;
                case AnimatedProperty::Alpha: p.alpha = v; break;
            }
        }
    }
    for (size_t i = 0; i < bindings.size(); ++i) {
        Binding& b = bindings[i];
        Transform* t = b.target.get();
        if (!t) continue;
        const Pose& p = poses[i];
        if (b.mask & kPositionBits) {
            // Starts from the live position so that axes no track animates keep what other code
            // gave them. The setter is called only if something differs.
            Vector3 now = t->localPosition();
            Vector3 want = now;
            if (b.mask & Bit(AnimatedProperty::LocalPositionX)) want.x = p.position.x;
            if (b.mask & Bit(AnimatedProperty::LocalPositionY)) want.y = p.position.y;
            if (b.mask & Bit(AnimatedProperty::LocalPositionZ)) want.z = p.position.z;
            if (want != now) t->SetLocalPosition(want);
        }
        if (b.mask & kScaleBits) {
            Vector3 now = t->localScale();
            // A uniform scale track in any state claims the three axes; otherwise unanimated axes
            // keep their live values, as with the position.
            Vector3 want = (b.mask & Bit(AnimatedProperty::LocalScale)) ? p.scale : now;
            if (b.mask & Bit(AnimatedProperty::LocalScaleX)) want.x = p.scale.x;
            if (b.mask & Bit(AnimatedProperty::LocalScaleY)) want.y = p.scale.y;
            if (b.mask & Bit(AnimatedProperty::LocalScaleZ)) want.z = p.scale.z;
            if (want != now) t->SetLocalScale(want);
        }
        // Compares with the angles last written, not with the transform. A rotation set by other
        // code therefore stays until the animated angles change.
        if ((b.mask & kEulerBits) && (!b.eulerWritten || p.euler != b.writtenEuler)) {
            // Written as a whole (components not animated keep their rest angles), and only on
            // change: reading angles back from the rotation would not give the same triple.
            t->SetLocalEulerAngles(p.euler);
            b.writtenEuler = p.euler;
            b.eulerWritten = true;
        }
        if (b.mask & kAnchoredBits)
            if (RectTransform* r = b.rect.get()) {
                // Merged per axis like the position, so x can be animated while layout code moves
                // y.
                Vector2 now = r->anchoredPosition();
                Vector2 want = now;
                if (b.mask & Bit(AnimatedProperty::AnchoredPositionX)) want.x = p.anchored.x;
                if (b.mask & Bit(AnimatedProperty::AnchoredPositionY)) want.y = p.anchored.y;
                if (want != now) r->SetAnchoredPosition(want);
            }
        // A single value has no other axes to preserve, so it is set directly without reading the
        // live one.
        if (b.mask & kAlphaBits)
            if (CanvasGroup* g = b.group.get()) g->SetAlpha(p.alpha);
    }
}

}  // namespace engine
