#pragma once
// Creates the slimes of a battle and keeps track of them: the player's slime from the avatar the
// profile has chosen, then a fixed number of bots of random avatars, each with a nickname, an AI
// and a virtual camera of its own. Bots never wear the player's avatar or a colour like the
// player's. Every slime is put on a spawn point; each creation is
// announced (SlimeCreated; bots also EnemyCreated). Eaten bots come back 4 s of game time later
// while rebirth is on.
//
// A component of the battle entry's object; the bots read the battle's members through it.
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldsFwd.h"
#include "game/battle/IBattleMembersInfo.h"
#include "game/battle/NicknameGenerator.h"

class SlimeProgress;
class SlimeCollection;
class Field;
class CameraViewPoint;
namespace engine {
class Transform;
}
namespace Zelvo::Avatar {
class Slime;
namespace AI {
class BehaviorGiver;
}
}  // namespace Zelvo::Avatar

class SlimeKeeper : public engine::Component, public IBattleMembersInfo {
public:
    using Slime = Zelvo::Avatar::Slime;

    // Seconds of game time between a bot's death and its return.
    static constexpr float rebirthDelay = 4.0f;

    // ---- scene data
    engine::AnimationCurve slimeSpeed = engine::AnimationCurve::Linear(0, 0, 1, 1);
    std::shared_ptr<const ::SlimeProgress> slimeProgress;       // the player's size table
    std::shared_ptr<const ::SlimeProgress> slimeProgressEnemy;  // the bots' size table
    std::shared_ptr<const ::SlimeCollection> slimeCollection;
    ::Field* field = nullptr;
    std::vector<engine::Transform*> spawnPoint;
    int EnemyCount = 7;

    // ---- run time
    // Spawn points not used since the list was last filled.
    std::vector<engine::Transform*> freePoint;
    std::shared_ptr<Zelvo::Avatar::AI::BehaviorGiver> behaviorGiver;
    std::unique_ptr<NicknameGenerator> nameGenerator;
    CameraViewPoint* cameraViewPoint = nullptr;
    bool rebirth = true;

    engine::Event<Slime&> SlimeCreated;
    engine::Event<Slime&> EnemyCreated;

    // IBattleMembersInfo
    Slime* Player() const override { return player; }
    const std::vector<Slime*>& All() const override { return all; }
    const std::vector<Slime*>& Enemys() const override { return enemys; }

    // The player, then the bots.
    void CreateAll();
    // Throws std::logic_error when the scene lacks what the player needs (the chosen avatar, a
    // size table, a spawn point, the battle camera rig, the avatar's sounds and speaker).
    void CreatePlayer();
    // EnemyCount bots with a fresh nickname pool. Needs CreatePlayer first (the camera rig) and a
    // behaviour giver; throws std::logic_error otherwise.
    void CreateEnemys();

    void EnableRebirth() { rebirth = true; }
    void DisableRebirth() { rebirth = false; }
    void SetBehaviorGiver(std::shared_ptr<Zelvo::Avatar::AI::BehaviorGiver> giver) { behaviorGiver = std::move(giver); }

    // Moves the slime's root to a spawn point drawn from those not used since the last refill.
    void ArrangeSlime(Slime& slime);
    // A bot died: it comes back after rebirthDelay if rebirth is still on by then.
    void OnEnemyDie(Slime& slime);

    static void Describe(engine::FieldSet<SlimeKeeper>& f);

private:
    Slime* GetPlayer();
    Slime* GetEnemy();
    // A bot's avatar: any of the collection but the player's.
    engine::GameObject* CreateBotAvatar() const;
    engine::Routine Rebirth(engine::Ref<Slime> slime);
    [[noreturn]] void Broken(const std::string& what) const;

    Slime* player = nullptr;
    int playerAvatarID = -1;
    std::vector<Slime*> all;
    std::vector<Slime*> enemys;
};
