#pragma once
// The round timer: counts elapsed seconds up to a total, raising the elapsed and the remaining
// time on every update and TimeIsUp once when the total is reached (again after ExtendTime).
#include "engine/core/Event.h"

class TimeCounter {
public:
    explicit TimeCounter(float time) : overallTime(time) {}

    // Elapsed seconds, always within [0, overallTime].
    float CurTime() const { return curTime; }
    // The counter advances only while true.
    bool played = true;
    // TimeIsUp has been raised for the current total.
    bool timeIsUp = false;
    float overallTime;

    engine::Event<float> TimeUpdated;         // the new CurTime
    engine::Event<float> ReverseTimeUpdated;  // seconds remaining
    engine::Event<> TimeIsUp;

    // Advances by dt (negative dt runs the counter back, never below 0); nothing while paused.
    void Update(float dt);
    void Pause() { played = false; }
    void Play() { played = true; }
    // Grants more time and re-arms TimeIsUp.
    void ExtendTime(int seconds);
    // Elapsed share in percent.
    float NormalizedTime() const { return curTime / overallTime * 100.0f; }

private:
    float curTime = 0;
};
