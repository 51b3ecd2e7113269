#include "game/battle/TimeCounter.h"

#include <algorithm>

void TimeCounter::Update(float dt) {
    if (!played) return;
    curTime = std::clamp(curTime + dt, 0.0f, overallTime);
    TimeUpdated.Raise(curTime);
    ReverseTimeUpdated.Raise(overallTime - curTime);
    if (curTime >= overallTime && !timeIsUp) {
        // Marked before the raise, so a handler that extends the time re-arms the event.
        timeIsUp = true;
        TimeIsUp.Raise();
    }
}

void TimeCounter::ExtendTime(int seconds) {
    timeIsUp = false;
    overallTime += static_cast<float>(seconds);
}
