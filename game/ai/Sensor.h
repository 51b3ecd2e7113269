#pragma once
// A bot's eyes. On a random period of 0.5 to 1.5 s it looks at every other living slime of the battle,
// sorts what lies in its field of view into seen, dangerous (higher level, with the bot in its
// line of sight) and weak (lower level), and reports:
//   a dangerous slime seen          -> InDanger
//   otherwise a weak slime seen     -> InChanceToAttack, then InSave
//   otherwise (nothing, or equals)  -> InSave
// The bot's current job is the sensor's listener: it hears each report first, then the report's
// event handlers run (every new job clears them and becomes the listener; being a listener
// allocates nothing, unlike subscribing a handler). A job may hand the bot to a new job while it
// hears a report; the new job then hears the reports that follow.
//
// A bot without a camera point has no field of view: it sees nothing and always reports InSave.
#include <vector>

#include "engine/core/Event.h"
#include "engine/math/Vector2.h"

class IBattleMembersInfo;

namespace Zelvo::Avatar {
class Slime;
class AICamera;
}  // namespace Zelvo::Avatar

namespace Zelvo::Avatar::AI {

class Job;

class Sensor {
public:
    Sensor(Slime& slime, IBattleMembersInfo& membersInfo);
    Sensor(const Sensor&) = delete;
    Sensor& operator=(const Sensor&) = delete;

    Slime& slime;
    IBattleMembersInfo& membersInfo;
    AICamera* aiCamera = nullptr;

    engine::Event<> InDanger;
    engine::Event<> InSave;
    engine::Event<> InChanceToAttack;

    // Seconds until the next look, and the bounds of the random look period.
    float timer = 0;
    engine::Vector2 checkOutTimeRange = engine::Vector2(0.5f, 1.5f);

    const std::vector<Slime*>& slimesISee() const { return seen; }
    const std::vector<Slime*>& dangerousSlimes() const { return dangerous; }
    const std::vector<Slime*>& weakSlimes() const { return weak; }

    // One tick: look and report when the timer has run out (drawing the next period),
    // otherwise count the frame time down and drop the slimes eaten since the last look.
    void Update();
    // Rebuilds the three lists.
    void Consider();
    // Raises the reports for the current lists.
    void SendEvent();
    // Drops every handler of the three reports.
    void ClearEvent();
    // The job that hears the reports before their handlers (none: only the handlers).
    void SetListener(Job* job) { listener = job; }
    Job* Listener() const { return listener; }

private:
    Job* listener = nullptr;
    std::vector<Slime*> seen;
    std::vector<Slime*> dangerous;
    std::vector<Slime*> weak;
};

}  // namespace Zelvo::Avatar::AI
