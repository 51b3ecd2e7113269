#pragma once
// The podium in the menu city: one preview of every avatar of the collection, the avatar on
// display and the switch between two of them, the check of the profile's owned and selected
// avatars at each menu start, and the avatars granted for the profile's statistics.
//
// The podium stands at statPositions[0] before a battle in the first city and at
// statPositions[1] before one in the second (the city played next). `statSpots`, when given,
// are scene objects (the menu city's PodiumSpots markers) whose world positions replace them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"
#include "game/profile/SlimeCollection.h"

class SlimeProgress;
namespace engine {
class Transform;
}
namespace Zelvo::Avatar {
class Slime;
}

namespace Zelvo::MainMenu {

class AvatarPodium : public engine::Component {
public:
    // ---- scene data
    std::shared_ptr<const SlimeCollection> avatarCollection;
    std::shared_ptr<const ::SlimeProgress> slimeProgress;
    std::vector<engine::Vector3> statPositions;
    std::vector<engine::Transform*> statSpots;
    float step = 6;  // distance along the podium's x axis at which avatars enter and leave

    // ---- state
    std::vector<int32_t> avatarForAchievements;  // granted this visit and not yet looked at
    bool onMove = false;                        // a switch animation is running
    std::vector<Zelvo::Avatar::Slime*> slimes;  // one per collection entry, same order
    int32_t SkinsAmount = 0;
    int32_t avatarSelected = 0;  // index of the entry on display

    // Places the podium, builds the previews, checks the owned and selected avatars and grants
    // the achievement avatars. Throws std::logic_error for a missing collection, size table or
    // position.
    void Init();

    std::vector<int32_t> NewAvatars() const { return avatarForAchievements; }
    int AvatarForAchievementsCount() const { return static_cast<int>(avatarForAchievements.size()); }

    bool CanSwitchToNextChar() const;
    bool CanSwitchToPreChar() const;
    void SwitchAvatar(bool toNext, std::function<void()> TransitionEnded = {});
    void ShowAvatarImmediately(int AvatarID);
    // Back to the selected avatar (at once when it is on display).
    void ShowOver(std::function<void()> TransitionEnded = {});

    void SelectAvatar();
    // Owns the avatar from now on, saves and reports the unlock. An avatar already owned is
    // neither added again nor reported again; returns whether it was new.
    bool AddAvatar(int ID, const std::string& unlockType);

    // ---- the displayed entry
    bool IsAvatarSelected() const;
    bool IsAvatarRecived() const;
    CostType GetCostTypeAvatar() const;
    int GetCostValueAvatar() const;
    int GetSelectedAvatarID() const;
    const AvatarAndCost& DisplayedEntry() const;

    bool IsAvatarRecived(int avatarID) const;
    bool IsAvatarInAddedForAchievements(int ID) const;
    void RemoveIDFromAvatarForAchievements(int ID);

    // The preview of an avatar id (null when the collection has no such id).
    Zelvo::Avatar::Slime* SlimeOf(int avatarID) const;
    // Index of an id in the collection, -1 when it has none.
    int IndexOf(int avatarID) const;

    static void Describe(engine::FieldSet<AvatarPodium>& f);

private:
    const SlimeCollection& Collection() const;
    bool Browsable(int index) const;
    void ValidateAvatars();
    void GrantAchievementAvatars();
    void StartMove(int cur, int prev, std::function<void()> TransitionEnded);
    void FinishMoveNow();
    engine::Routine Move(int cur, int prev, std::function<void()> TransitionEnded);

    engine::RoutineHandle moving;
    int moveCur = -1, movePrev = -1;
    std::function<void()> moveEnded;
};

}  // namespace Zelvo::MainMenu
