/*
 * Creates the battle's slimes and brings dead bots back. CreateAll makes the player from the
 * profile's avatar and upgrades, hooks up the camera rig, then makes the bots, each with a name, a
 * behaviour and a spawn point of its own draw. Bots depend on what the player's creation leaves
 * behind: the camera rig, the avatar id and the colour to keep away from. Missing scene data or
 * components throw through Broken, which names the keeper's path in the scene.
 */
#include "game/battle/SlimeKeeper.h"

#include <algorithm>
#include <stdexcept>

#include "engine/audio/AudioListener.h"
#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/ai/AIEnemy.h"
#include "game/ai/BehaviorGiver.h"
#include "game/avatar/Move.h"
#include "game/avatar/PlayerInput.h"
#include "game/avatar/Slime.h"
#include "game/avatar/effects/Coloration.h"
#include "game/avatar/sound/AteSound.h"
#include "game/avatar/sound/MoveSound.h"
#include "game/avatar/sound/Speaker.h"
#include "game/camera/AICamera.h"
#include "game/camera/CameraViewPoint.h"
#include "game/city/Field.h"
#include "game/common/Vibration.h"
#include "game/profile/Persistent.h"
#include "game/profile/SlimeCollection.h"
#include "game/profile/SlimeProgress.h"

GLOOPOLIS_COMPONENT(SlimeKeeper, "SlimeKeeper");

namespace {
// Bots a battle may hold: places, boards and name labels are sized for a handful.
constexpr int kMaxEnemies = 63;
}  // namespace

void SlimeKeeper::Describe(engine::FieldSet<SlimeKeeper>& f) {
    f.Field("slimeSpeed", &SlimeKeeper::slimeSpeed);
    f.Field("slimeProgress", &SlimeKeeper::slimeProgress);
    f.Field("slimeProgressEnemy", &SlimeKeeper::slimeProgressEnemy);
    f.Field("slimeCollection", &SlimeKeeper::slimeCollection);
    f.Field("field", &SlimeKeeper::field);
    f.Field("spawnPoint", &SlimeKeeper::spawnPoint);
    f.Custom("EnemyCount", [](SlimeKeeper& self, const engine::Json& j, const engine::ReadContext& c) {
        int v = 0;
        engine::FieldIO<int>::Read(j, v, c);
        // Both limits are allowed: 0 gives a battle without bots, 63 gives 64 slimes with the
        // player.
        if (v < 0 || v > kMaxEnemies)
            c.Fail("EnemyCount must be from 0 to " + std::to_string(kMaxEnemies) + ", found " + std::to_string(v));
        self.EnemyCount = v;
    });
}

void SlimeKeeper::Broken(const std::string& what) const {
    throw std::logic_error("SlimeKeeper '" + gameObject().Path() + "': " + what);
}

void SlimeKeeper::CreateAll() {
    CreatePlayer();
    CreateEnemys();
}

void SlimeKeeper::CreatePlayer() {
    player = GetPlayer();
    // Raised before the slime joins the list, as for the bots: a subscriber gets the slime as the
    // argument but does not find it in the list yet.
    SlimeCreated.Raise(*player);
    all.push_back(player);
    cameraViewPoint = engine::FindObjectOfType<CameraViewPoint>();
    if (!cameraViewPoint) Broken("no battle camera rig (CameraViewPoint) in the scene");
    cameraViewPoint->Init(*player);
}

SlimeKeeper::Slime* SlimeKeeper::GetPlayer() {
    PlayerData& profile = Persistent::PlayerData();
    if (!slimeCollection) Broken("slimeCollection is not set");
    if (!slimeProgress) Broken("slimeProgress is not set");
    engine::GameObject* root = slimeCollection->CreateSlimeWithID(profile.AvatarID);
    // Remembered so that CreateBotAvatar can leave this avatar out of its draw.
    playerAvatarID = profile.AvatarID;
    if (!root) Broken("the avatar collection has no avatar with the profile's id " + std::to_string(profile.AvatarID));
    Slime* slime = root->GetComponent<Slime>();
    if (!slime) Broken("the avatar '" + root->name + "' has no Slime on its root");
    ArrangeSlime(*slime);

    auto* input = root->AddComponent<Zelvo::Avatar::PlayerInput>();
    input->curveSpeed = slimeSpeed;
    root->name = "Player";
    slime->Initialize(profile.nickname.value_or(std::string()), slimeProgress);

    auto* moveSound = slime->GetAvatarComponent<Zelvo::Avatar::MoveSound>();
    auto* ateSound = slime->GetAvatarComponent<Zelvo::Avatar::AteSound>();
    auto* speaker = slime->GetAvatarComponent<Zelvo::Avatar::Speaker>();
    if (!moveSound || !ateSound || !speaker)
        Broken("the player's avatar needs a MoveSound, an AteSound and a Speaker");
    moveSound->TurnOn();
    ateSound->TurnOn();

    if (!slime->Move) Broken("the player's avatar has no Move");
    // GameRound adds this Move's DistanceTraveled to the profile when the round ends.
    slime->Move->SetOdometerActive(true);
    // Upgrades are stored as step counts: 0 steps add no speed here and give a feed factor of
    // exactly 1 below.
    slime->Move->SetExtraSpeed(static_cast<float>(profile.speedMultiply) * GameSettings::speedStep);

    // Sound is heard from the player's speaker; bots are given no listener here.
    speaker->gameObject().AddComponent<engine::AudioListener>();

    // The handler keeps a reference to the profile, so the object returned by
    // Persistent::PlayerData() must stay in place for as long as this slime can eat.
    slime->FoodEaten.Add([&profile](FoodType type) { profile.AddEatenFoodByType(type); });
    slime->SetFeedMultiply(1.0f + static_cast<float>(profile.foodPointMultiply) * GameSettings::foodPointStep);

    if (profile.vibration) root->AddComponent<Vibration>()->Init();
    return slime;
}

void SlimeKeeper::CreateEnemys() {
    nameGenerator = std::make_unique<NicknameGenerator>();
    for (int place = 0; place < EnemyCount; ++place) {
        Slime* bot = GetEnemy();
        all.push_back(bot);
        enemys.push_back(bot);
        // Its place on the board from the first frame (the player is 0): no two slimes share one.
        bot->SetPlace(static_cast<int>(all.size()) - 1);
    }
}

SlimeKeeper::Slime* SlimeKeeper::GetEnemy() {
    // These checks also fix the order of calls: the player must exist and behaviorGiver must be
    // set before the first bot is made.
    if (!slimeCollection) Broken("slimeCollection is not set");
    if (!slimeProgressEnemy) Broken("slimeProgressEnemy is not set");
    if (!cameraViewPoint) Broken("bots need the battle camera rig: create the player first");
    if (!behaviorGiver) Broken("bots need a behaviour giver");
    if (!field) Broken("field is not set");
    engine::GameObject* root = CreateBotAvatar();
    if (!root) Broken("the avatar collection is empty");
    Slime* slime = root->GetComponent<Slime>();
    if (!slime) Broken("the avatar '" + root->name + "' has no Slime on its root");
    ArrangeSlime(*slime);
    // Drawn once and used for the camera info, the object's name and the slime itself, so all
    // three agree.
    const std::string name = nameGenerator->RandomName();

    root->AddComponent<Zelvo::Avatar::AICamera>()->SetCameraInfo(cameraViewPoint->GetInfo(name));
    root->AddComponent<Zelvo::Avatar::AI::AIEnemy>()->Setup(*this, *field, behaviorGiver->GetBehavior());
    root->name = "SlimeAI_" + name;
    slime->Initialize(name, slimeProgressEnemy);
    // Nor the player's colour (random-coloured skins, or a skin of a near colour).
    if (player && Zelvo::Avatar::Coloration::LookAlike(slime->color, player->color))
        if (auto* look = slime->GetAvatarComponent<Zelvo::Avatar::Coloration>())
            look->Apply(Zelvo::Avatar::Coloration::AwayFrom(player->color, static_cast<int>(enemys.size())));
    // Only bots are subscribed, so the keeper never revives the player.
    slime->Died.Add(this, &SlimeKeeper::OnEnemyDie);

    EnemyCreated.Raise(*slime);
    SlimeCreated.Raise(*slime);
    return slime;
}

engine::GameObject* SlimeKeeper::CreateBotAvatar() const {
    // Bots never wear the player's avatar: one draw among the others.
    std::vector<const AvatarAndCost*> others;
    for (const AvatarAndCost& a : slimeCollection->avatarAndCosts)
        if (!player || a.AvatarID != playerAvatarID) others.push_back(&a);
    // When the collection holds nothing but the player's avatar, a bot may wear it after all
    // rather than not appear.
    if (others.empty()) return slimeCollection->CreateRandomSlime();
    const int index = engine::Random::Range(0, static_cast<int>(others.size()));
    return others[static_cast<size_t>(index)]->slime.Instantiate();
}

// Spawn points are dealt without repeats from a working copy that is refilled when it runs out.
// With 4 points and 6 slimes, the first four stand apart, while the fifth and sixth draw from a
// fresh copy and reuse points already given out. A null entry throws only when it is drawn.
void SlimeKeeper::ArrangeSlime(Slime& slime) {
    if (freePoint.empty()) freePoint = spawnPoint;
    if (freePoint.empty()) Broken("the scene has no spawn point");
    const int index = engine::Random::Range(0, static_cast<int>(freePoint.size()));
    engine::Transform* point = freePoint[static_cast<size_t>(index)];
    if (!point) Broken("spawnPoint " + std::to_string(index) + " is missing");
    slime.transform().SetPosition(point->position());
    freePoint.erase(freePoint.begin() + index);
}

void SlimeKeeper::OnEnemyDie(Slime& slime) { StartRoutine(Rebirth(engine::Ref<Slime>(slime))); }

// The slime is held through a Ref because it may be destroyed during the wait. The rebirth flag is
// read after the delay, so switching it off also cancels revivals already under way.
engine::Routine SlimeKeeper::Rebirth(engine::Ref<Slime> slime) {
    co_await engine::WaitForSeconds(rebirthDelay);
    if (!rebirth) co_return;
    if (Slime* s = slime.get()) {
        s->Resurrect();
        s->Enable();
    }
}
