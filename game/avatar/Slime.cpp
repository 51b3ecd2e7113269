/*
 * Holds a slime's level, points and life state and tells listeners about changes through events.
 * One of the two initialisers must run first: each stores the size table, gathers the avatar
 * components, prepares size and movement, and only then initialises the components. Feeding raises
 * points, which may raise the level, which in turn sets a new target for the size component to
 * ease toward. Enable opens the per-frame events that drive handlers such as the player's
 * steering, while EndGame stops control without closing them.
 */
#include "game/avatar/Slime.h"
#include "game/avatar/sound/Speaker.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "game/avatar/Size.h"
#include "game/avatar/Trigger.h"
#include "game/city/FoodSlime.h"
#include "game/profile/SlimeProgress.h"

#include "game/avatar/Control.h"
#include "game/avatar/Move.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Slime, "Slime");

namespace Zelvo::Avatar {

void Slime::Describe(engine::FieldSet<Slime>& f) {
    f.Field("eatPoint", &Slime::eatPoint).Required();
    f.Field("slimeRenderer", &Slime::slimeRenderer);
}

namespace {
// Never returns, so callers can use the checked pointer right after the test. The object's path
// goes into the message to tell one avatar from another.
[[noreturn]] void Missing(const engine::GameObject& o, const std::string& what) {
    throw std::logic_error("Slime '" + o.Path() + "': " + what);
}
}  // namespace

// The common gate for code that reads the table: use before set-up ends in a named logic_error
// instead of a null dereference.
const ::SlimeProgress& Slime::Table() const {
    if (!SlimeProgress) Missing(gameObject(), "used before Initialize (no size table)");
    return *SlimeProgress;
}

void Slime::CollectComponents() { components = GetComponentsInChildren<AvatarComponent>(); }

// Needs components to be collected already, since both lookups search that list. A missing Size is
// an error, but Move may stay null, and later uses in this class test for that.
void Slime::SetUpSizeAndMove() {
    Size = GetAvatarComponent<Zelvo::Avatar::Size>();
    if (!Size) Missing(gameObject(), "no Size component in the avatar tree");
    // Runs before the components are initialised, so they already find the body at its level's
    // scale.
    Size->SetProperties(SlimeProgress, Level);
    Move = GetAvatarComponent<Zelvo::Avatar::Move>();
}

void Slime::Initialize(const std::string& nickname, std::shared_ptr<const ::SlimeProgress> progress) {
    if (!progress) Missing(gameObject(), "Initialize without a size table");
    SlimeProgress = std::move(progress);
    Nickname = nickname;
    if (!slimeRenderer) Missing(gameObject(), "slimeRenderer is not set");
    if (!eatPoint) Missing(gameObject(), "eatPoint is not set");
    // A copy of its own, so colouring this slime leaves the others alone.
    const std::shared_ptr<engine::Material>& shared = slimeRenderer->sharedMaterial();
    slimeRenderer->SetMaterial(shared ? shared->Clone() : std::make_shared<engine::Material>());

    SlimeAsFood = GetComponentInChildren<::FoodSlime>(true);
    if (!SlimeAsFood) Missing(gameObject(), "no FoodSlime in the avatar tree");
    SlimeAsFood->Initialize();

    CollectComponents();
    SetUpSizeAndMove();
    // Comes last because a component may look up its siblings, the size or the table through the
    // slime while it initialises.
    for (AvatarComponent* c : components) c->Initialize(*this);
}

void Slime::InitializeAsSkin(std::shared_ptr<const ::SlimeProgress> progress) {
    if (!progress) Missing(gameObject(), "InitializeAsSkin without a size table");
    SlimeProgress = std::move(progress);
    CollectComponents();
    SetUpSizeAndMove();

    // A preview neither eats, nor is eaten, nor walks.
    std::vector<engine::Component*> doomed;
    // Gathers pointers of different component types into one list, so all searches finish before
    // the first removal changes the tree.
    auto collect = [&](auto list) { doomed.insert(doomed.end(), list.begin(), list.end()); };
    collect(GetComponentsInChildren<Trigger>(true));
    collect(GetComponentsInChildren<::FoodSlime>(true));
    collect(GetComponentsInChildren<engine::Rigidbody>(true));
    collect(GetComponentsInChildren<engine::Collider>(true));
    collect(GetComponentsInChildren<engine::NavMeshAgent>(true));
    // Triggers and food faces come ahead of the bodies and colliders in the list, so the users go
    // before what they use.
    for (engine::Component* c : doomed) engine::DestroyImmediate(c);
    // The object it pointed to was just destroyed; Resurrect tests this pointer before using it.
    SlimeAsFood = nullptr;

    // The first list still holds pointers to the destroyed triggers, so it is built again before
    // anything is called through it.
    CollectComponents();
    for (AvatarComponent* c : components) c->Initialize(*this);
}

void Slime::Enable() {
    active = true;
    Activated.Raise(true);
}

void Slime::Disable() { active = false; }

void Slime::EndGame() {
    Control* control = GetAvatarComponent<Control>();
    if (!control) Missing(gameObject(), "EndGame needs a Control component (player input or AI)");
    control->StopGame();
    if (auto* speaker = GetAvatarComponent<Speaker>()) speaker->EndGame();
    // A bot's controller leaves its last speed factor behind; nobody moves behind the game-over screen.
    if (Move) Move->NormalizeSpeed = 0;
    // Makes CanEat false from here on, even though the slime's object remains active.
    roundOver = true;
}

void Slime::Feed(float value, FoodType type) {
    const ::SlimeProgress& table = Table();
    value *= FeedMultiply;
    EatenPoint += value;
    // The threshold is a running total, not a cost per level: if level 3 needs 100 points in all,
    // a level 2 slime with 90 rises on a feed of 10 at multiplier 1. It is an if rather than a
    // loop, so a huge feed still gives one level and the surplus counts at the next call.
    if (EatenPoint >= static_cast<float>(table.GetAllPointToLevel(Level + 1)) && Level < table.maxLevel()) {
        Level += 1;
        // Listeners already see the new Level here, but the size target is still the old one until
        // GrowTo runs.
        LevelChanged.Raise();
        Size->GrowTo(Level);
    }
    // Carries the multiplied value, so a feed of 10 at multiplier 2 reports 20. Both events are
    // raised even when the value is zero.
    Ate.Raise(value);
    FoodEaten.Raise(type);
}

void Slime::FeedToNextLevel() {
    // Past the table's end the gap can be negative; a reward never takes points away.
    const float gap = static_cast<float>(Table().GetAllPointToLevel(Level + 1)) - EatenPoint;
    // With 130 points and a threshold of 100 the gap is -30 and becomes 0. The call still matters
    // then, because Feed repeats its level check on the points already held.
    Feed(std::max(gap, 0.0f), FoodType::none);
}

void Slime::SetLevel(int level) {
    // Called only for its check, so a slime without a table throws before Level changes or
    // listeners hear of it.
    Table();
    Level = level;
    LevelChanged.Raise();
    Size->GrowTo(level);
}

void Slime::SetFeedMultiply(float value) {
    if (value < 0) return;
    FeedMultiply = value;
}

void Slime::SetPlace(int place) {
    Place = place;
    PlaceChanged.Raise(place);
}

void Slime::AddKill() {
    kills += 1;
    Killed.Raise(kills);
}

void Slime::Die() {
    // A deactivated trigger hears no exits: leave the touched foods first.
    for (AvatarComponent* c : components)
        if (auto* trigger = dynamic_cast<Trigger*>(c)) trigger->LeaveAll();
    // Deactivation comes before the event, so Died listeners already find IsDead true.
    gameObject().SetActive(false);
    Died.Raise(*this);
}

void Slime::Resurrect() {
    // The food face has its own active flag, so waking the root alone would not bring it back if
    // it had been switched off. Level, points and kills are left as they were.
    if (SlimeAsFood) SlimeAsFood->gameObject().SetActive(true);
    gameObject().SetActive(true);
    Resurected.Raise(*this);
}

float Slime::FakeVolume() const { return Table().GetSizeByLevel(Level); }

float Slime::RealVolume() const {
    const float half = Table().GetSizeByLevel(Level) / 2.0f;
    // For a size of 4, half is 2 and the result is 8 × π × 0.5, about 12.57. It uses the level's
    // table size, not the eased scale on screen.
    return half * half * half * 3.1415927f * 0.5f;
}

engine::Vector3 Slime::position() const {
    if (Move) return Move->transform().position();
    return transform().position();
}

bool Slime::IsDead() const { return !gameObject().activeInHierarchy(); }

void Slime::Update() {
    if (active) OnUpdate.Raise();
}

void Slime::FixedUpdate() {
    if (active) OnFixedUpdate.Raise();
}

}  // namespace Zelvo::Avatar
