#pragma once
// A bot's eyes. On a random period of 0.5 to 1.5 s it looks at every other slime of the battle,
// sorts what lies in its field of view into seen, dangerous (higher level, with the bot in its
// line of sight) and weak (lower level), and reports:
//   a dangerous slime seen          -> InDanger
//   otherwise a weak slime seen     -> InChanceToAttack, then InSave
//   otherwise (nothing, or equals)  -> InSave
// The bot's current job subscribes to the reports (every new job clears them first). A handler
// may hand the bot to a new job while a report is raised; the new job's handlers then get the
// reports raised after that.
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
    // otherwise count the frame time down.
    void Update();
    // Rebuilds the three lists.
    void Consider();
    // Raises the reports for the current lists.
    void SendEvent();
    // Drops every handler of the three reports.
    void ClearEvent();

private:
    std::vector<Slime*> seen;
    std::vector<Slime*> dangerous;
    std::vector<Slime*> weak;
};

}  // namespace Zelvo::Avatar::AI
