// The demo scene's components: a ticker whose routine raises an event on a beat, listeners
// that count the beats through a scene reference, and a spawner that copies a template and
// lets each copy expire. Together they exercise the frame loop, routines, events, references,
// Instantiate and Destroy end to end.
#include <cstdio>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"

namespace demo {

using namespace engine;

class DemoTicker : public Component {
public:
    float interval = 0.5f;
    int beats = 0;
    Event<int> Ticked;

    static void Describe(FieldSet<DemoTicker>& f) { f.Field("interval", &DemoTicker::interval); }

    void Start() override { StartRoutine(Beat()); }

private:
    // Waits before it counts, so at the default 0.5 s the first beat comes about half a second
    // after Start and beat 4 at about 2 s. The count goes up before the event is raised, so
    // listeners receive 1 first, not 0.
    Routine Beat() {
        while (true) {
            co_await WaitForSeconds(interval);
            ++beats;
            Ticked.Raise(beats);
        }
    }
};
GLOOPOLIS_COMPONENT(DemoTicker, "DemoTicker");

class DemoListener : public Component {
public:
    Ref<DemoTicker> ticker;
    int heard = 0;

    static void Describe(FieldSet<DemoListener>& f) { f.Field("ticker", &DemoListener::ticker); }

    void OnEnable() override {
        // An unset reference is skipped and the listener then hears nothing; a ticker assigned
        // after this point is not picked up until the component is enabled again.
        if (ticker) ticker->Ticked.Add(this, &DemoListener::OnTick);
    }
    void OnDisable() override {
        // Undoes the subscription of OnEnable, so switching the component off and on does not
        // count every beat twice.
        if (ticker) ticker->Ticked.Remove(this, &DemoListener::OnTick);
    }
    void OnDestroy() override {
        Debug::Log("demo: '" + gameObject().name + "' heard " + std::to_string(heard) + " beats");
    }

private:
    void OnTick(int beat) {
        ++heard;
        // Tests the ticker's number and not `heard`, so all listeners of a ticker log at its beats
        // 4, 8, 12, even one enabled late whose own count is lower.
        if (beat % 4 == 0) {
            char line[128];
            // snprintf cuts the line to 127 characters plus the terminator, so a long object name
            // shortens the message and cannot overrun the buffer.
            std::snprintf(line, sizeof line, "demo: '%s' heard beat %d at %.2f s", gameObject().name.c_str(), beat,
                          Time::time());
            Debug::Log(line);
        }
    }
};
GLOOPOLIS_COMPONENT(DemoListener, "DemoListener");

class DemoSpinner : public Component {
public:
    float degreesPerSecond = 90;
    static void Describe(FieldSet<DemoSpinner>& f) { f.Field("degreesPerSecond", &DemoSpinner::degreesPerSecond); }
    // Scaled by the frame's time to make the speed independent of the frame rate: 90 degrees per
    // second turns 1.8 degrees in a 0.02 s frame.
    void Update() override { transform().Rotate(Vector3(0, degreesPerSecond * Time::deltaTime(), 0)); }
};
GLOOPOLIS_COMPONENT(DemoSpinner, "DemoSpinner");

class DemoSpawner : public Component {
public:
    std::string prefab = "templates/DemoBall";
    float every = 1.0f;
    float lifetime = 2.5f;
    int spawned = 0;

    static void Describe(FieldSet<DemoSpawner>& f) {
        // The data key differs from the member's name because `template` is a reserved word in
        // C++.
        f.Field("template", &DemoSpawner::prefab);
        f.Field("every", &DemoSpawner::every);
        f.Field("lifetime", &DemoSpawner::lifetime);
    }

    void Start() override { StartRoutine(Spawn()); }

    void OnDestroy() override {
        Debug::Log("demo: spawner made " + std::to_string(spawned) + " balls, " +
                   std::to_string(transform().childCount()) + " still alive");
    }

private:
    Routine Spawn() {
        Template ball(prefab);
        while (true) {
            // Each copy is a child of the spawner, which is what lets OnDestroy report the live
            // ones through childCount. With the defaults, balls made at 0, 1 and 2 s and each
            // living 2.5 s leave two or three alive at a time once running.
            GameObject* b = ball.Instantiate(&transform());
            b->transform().SetLocalPosition(Vector3(Random::Range(-5.0f, 5.0f), 1, Random::Range(-5.0f, 5.0f)));
            ++spawned;
            Destroy(b, lifetime);
            co_await WaitForSeconds(every);
        }
    }
};
GLOOPOLIS_COMPONENT(DemoSpawner, "DemoSpawner");

}  // namespace demo
