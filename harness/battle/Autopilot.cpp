#include "harness/battle/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Core.h"
#include "engine/physics/Collider.h"
#include "game/avatar/Move.h"
#include "game/avatar/PlayerInput.h"
#include "game/avatar/Slime.h"
#include "game/battle/SlimeKeeper.h"
#include "game/city/Field.h"
#include "game/city/Food.h"
#include "game/city/FoodCourt.h"
#include "game/city/FoodSlime.h"
#include "game/city/FoodStuff.h"

namespace harness {

using namespace Zelvo::Avatar;

namespace {
// Frames between searches for the player's slime while there is none, and between refreshes of
// the scene's slimes and food.
constexpr uint64_t kSearchEvery = 30;
constexpr uint64_t kRefreshEvery = 60;
// A new target must be this much better to replace the current one (no dithering).
constexpr float kSwitchFactor = 1.25f;

engine::Vector3 Flat(const engine::Vector3& v) { return engine::Vector3(v.x, 0, v.z); }

// The food as a slime's face, or null. Nothing derives from FoodSlime, so its exact type is
// asked: much cheaper than a cast, for every food of the city at every decision.
static_assert(std::is_final_v<FoodSlime>);
FoodSlime* SlimeFace(Food* food) {
    return food && typeid(*food) == typeid(FoodSlime) ? static_cast<FoodSlime*>(food) : nullptr;
}
}  // namespace

Autopilot::Autopilot(engine::Engine& e, Settings s) : engine(&e), settings(s), rng(s.seed ? s.seed : 1) {
    settings.thinkEvery = std::max(settings.thinkEvery, 1);
    slimes.reserve(32);
    candidates.reserve(1024);
    threats.reserve(32);
}

std::shared_ptr<Autopilot> Autopilot::Install(engine::Engine& e, Settings s) {
    auto pilot = std::make_shared<Autopilot>(e, s);
    Autopilot* raw = pilot.get();
    e.inputFeeder = [raw](engine::InputState& state, uint64_t frame) { raw->Feed(state, frame); };
    e.Own(pilot);
    return pilot;
}

std::shared_ptr<Autopilot> Autopilot::Install(engine::Engine& e, uint32_t seed) {
    Settings s;
    s.seed = seed;
    return Install(e, s);
}

uint32_t Autopilot::NextRandom() {
    // xorshift32: our own sequence, so the game's generator is left as it would be without us.
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
}

float Autopilot::RandomAngle() { return static_cast<float>(NextRandom() % 3600u) * 0.1f; }

PlayerInput* Autopilot::FindPlayer() {
    if (PlayerInput* p = player.get(); p && p->slime) return p;
    if (frames - lastPlayerSearch < kSearchEvery && lastPlayerSearch != 0) return nullptr;
    lastPlayerSearch = frames;
    player.reset();
    engine->ForEachObject([&](engine::GameObject& o) {
        if (player || !o.activeInHierarchy()) return;
        if (auto* p = o.GetComponent<PlayerInput>(); p && p->slime) player = p;
    });
    return player.get();
}

void Autopilot::RefreshScene() {
    if (lastSceneRefresh != 0 && frames - lastSceneRefresh < kRefreshEvery) return;
    lastSceneRefresh = frames;
    if (!SceneStands()) WalkScene();
}

bool Autopilot::SceneStands() const {
    // A battle's keeper makes every slime of the round at its start and afterwards only brings
    // eaten ones back, never new ones. So once a walk of the city found exactly the keeper's
    // list, and the keeper still has as many, the field and the food court found are still
    // active and the city has one of each (none can come before them in the walk), another walk
    // would find the same slimes in the same order and the same field and court: it is skipped
    // (it visits every component of the city).
    // A slime gone since is a dead reference in the list, passed over like a missing one.
    const SlimeKeeper* k = keeper.get();
    const Field* grid = field.get();
    const FoodCourt* registry = court.get();
    return keeperListsAll && k && k->All().size() == keeperCount && grid && registry &&
           grid->gameObject().activeInHierarchy() && registry->gameObject().activeInHierarchy();
}

void Autopilot::WalkScene() {
    slimes.clear();
    sceneFoods.clear();
    // One walk finds the slimes and the first active field, food court and keeper. Nothing derives
    // from Slime, so its exact type is asked (much cheaper than a cast on every component of the city).
    field = nullptr;
    court = nullptr;
    keeper = nullptr;
    size_t fields = 0, courts = 0;
    engine->ForEachObject([&](engine::GameObject& o) {
        bool slimeHere = false;
        for (const auto& c : o.Components()) {
            engine::Component& component = *c;
            const std::type_info& type = typeid(component);
            if (type == typeid(Slime)) {
                if (!slimeHere) slimes.emplace_back(static_cast<Slime*>(&component));
                slimeHere = true;
            } else if (type == typeid(Field)) {
                ++fields;
            } else if (type == typeid(FoodCourt)) {
                ++courts;
            }
        }
        if (!o.activeInHierarchy()) return;
        if (!field) field = o.GetComponent<Field>();
        if (!court) court = o.GetComponent<FoodCourt>();
        if (!keeper) keeper = o.GetComponent<SlimeKeeper>();
    });
    // (Nothing derives from Field or FoodCourt either, so their exact types count them.)
    keeperListsAll = false;
    if (const SlimeKeeper* k = keeper.get(); k && fields == 1 && courts == 1) {
        const std::vector<Slime*>& all = k->All();
        keeperCount = all.size();
        keeperListsAll = all.size() == slimes.size() &&
                         std::equal(all.begin(), all.end(), slimes.begin(),
                                    [](const Slime* a, const engine::Ref<Slime>& b) { return a == b.get(); });
    }
    if (!field && !court)
        engine->ForEachObject([&](engine::GameObject& o) {
            if (o.activeInHierarchy())
                if (auto* f = o.GetComponent<Food>(); f && !SlimeFace(f)) sceneFoods.emplace_back(f);
        });
}

bool Autopilot::Edible(Slime& me, Food& food) const {
    if (!food.Active()) return false;
    if (auto* face = SlimeFace(&food))
        return face->mySlime && !face->mySlime->IsDead() && face->mySlime->Level < me.Level;
    return food.GetEatenSize() <= me.FakeVolume();
}

bool Autopilot::GivenUp(const Food* food) const {
    const float now = static_cast<float>(engine->time.time);
    for (const GivenUpFood& g : givenUp)
        if (g.food.get() == food && now < g.until) return true;
    return false;
}

void Autopilot::GiveUp(Food* food, float seconds) {
    if (!food) return;
    givenUp[nextGivenUp] = GivenUpFood{food, static_cast<float>(engine->time.time) + seconds};
    nextGivenUp = (nextGivenUp + 1) % givenUp.size();
}

float Autopilot::Reach(float height) const {
    // Horizontal reach of the resting body sphere to the top of something this tall.
    const float h = std::min(height, myRadius);
    return std::sqrt(std::max(0.0f, myRadius * myRadius - (myRadius - h) * (myRadius - h)));
}

float Autopilot::FootprintDistance(const Candidate& c, float x, float z) {
    const float dx = x - c.x, dz = z - c.z;
    // Local axes of the footprint: right = (cos, -sin), forward = (sin, cos).
    const float u = std::max(0.0f, std::fabs(dx * c.cosYaw - dz * c.sinYaw) - c.halfX);
    const float v = std::max(0.0f, std::fabs(dx * c.sinYaw + dz * c.cosYaw) - c.halfZ);
    return std::sqrt(u * u + v * v);
}

bool Autopilot::Guarded(float x, float z) const {
    for (const Threat& t : threats) {
        const float dx = x - t.at.x, dz = z - t.at.z;
        const float keep = t.radius + myRadius + settings.guardMargin;
        if (dx * dx + dz * dz < keep * keep) return true;
    }
    return false;
}

void Autopilot::Collect(Slime& me, Food& food, float lookRadius) {
    if (&food == me.SlimeAsFood || SlimeFace(&food)) return;  // slimes are weighed apart
    if (!food.Active() || food.HasEater() || food.GetEatenSize() > me.FakeVolume()) return;
    const engine::Vector3 p = food.transform().position();
    // Cheap box test first: nothing in the city is wider than this.
    const float far = lookRadius + myRadius + 30;
    if (std::fabs(p.x - myPosition.x) > far || std::fabs(p.z - myPosition.z) > far) return;
    if (GivenUp(&food)) return;
    Candidate c;
    c.food = &food;
    c.x = p.x;
    c.z = p.z;
    if (auto* stuff = dynamic_cast<FoodStuff*>(&food); stuff && stuff->box()) {
        const engine::Vector3 box = stuff->box()->size() * stuff->transform().localScale().x;
        c.halfX = box.x * 0.5f;
        c.halfZ = box.z * 0.5f;
        c.height = box.y;
        const float yaw = food.transform().eulerAngles().y * engine::Mathf::Deg2Rad;
        c.cosYaw = std::cos(yaw);
        c.sinYaw = std::sin(yaw);
    }
    c.distance = std::max(0.0f, FootprintDistance(c, myPosition.x, myPosition.z) - Reach(c.height) * 0.8f);
    if (c.distance > lookRadius || Guarded(c.x, c.z)) return;
    c.points = food.EatPoint();
    if (!(c.points > 0)) return;
    c.quick = c.points / (c.distance / mySpeed + settings.travelCost);
    candidates.push_back(c);
}

float Autopilot::Value(const Candidate& c) const {
    // Everything the body would touch when it stands there counts.
    float gain = 0;
    for (const Candidate& o : candidates) {
        const float span = std::max(o.halfX, o.halfZ) * 1.5f + myRadius;
        if (std::fabs(o.x - c.x) > span || std::fabs(o.z - c.z) > span) continue;
        if (FootprintDistance(o, c.x, c.z) <= Reach(o.height)) gain += o.points;
    }
    gain = std::max(gain, c.points);
    return gain / (c.distance / mySpeed + settings.travelCost);
}

void Autopilot::Think(Slime& me) {
    ++decisionCount;
    RefreshScene();
    const float now = static_cast<float>(engine->time.time);
    myPosition = me.position();
    myRadius = me.FakeVolume() * 0.5f;
    mySpeed = std::max(me.Move ? me.Move->Speed : 4.0f, 0.5f);

    // 1. Bigger slimes: close ones are fled, and the food around any of them is left alone.
    threats.clear();
    engine::Vector3 flee = engine::Vector3::zero();
    for (const engine::Ref<Slime>& ref : slimes) {
        Slime* other = ref.get();
        if (!other || other == &me || other->IsDead() || other->Level <= me.Level || !other->SlimeProgress) continue;
        const float radius = other->FakeVolume() * 0.5f;
        const engine::Vector3 away = Flat(myPosition - other->position());
        const float d = away.magnitude();
        const float gap = d - radius - myRadius;
        if (gap > settings.lookRadius + radius) continue;
        threats.push_back(Threat{other->position(), radius, gap});
        if (gap < settings.dangerMargin + radius * 0.5f)
            flee += (d > 1e-3f ? away / d : engine::Vector3(1, 0, 0)) / std::max(gap, 0.5f);
    }
    const bool fleeing = flee.sqrMagnitude() > 1e-8f;
    if (fleeing) flee = flee.normalized();

    // 2. Edible food that nobody is eating yet.
    Food* previous = targetFood.get();
    if (previous && (!Edible(me, *previous) || GivenUp(previous) ||
                     (previous->HasEater() && !previous->IsThisEater(me))))
        previous = nullptr;
    candidates.clear();
    auto collectAll = [&](float radius) {
        Field* grid = field.get();
        FoodCourt* registry = court.get();
        if (registry && !registry->foods().empty()) {
            for (const engine::Ref<Food>& ref : registry->foods())
                if (Food* f = ref.get()) Collect(me, *f, radius);
        } else if (grid && !grid->chunks.empty() &&
                   grid->chunks.size() == static_cast<size_t>(grid->sideChunks) * static_cast<size_t>(grid->sideChunks)) {
            const float r = std::min(radius + myRadius, 1e5f);
            const engine::Vector3 reach(r, 0, r);
            const Vector2Int lo = grid->GetChunkIndx(myPosition - reach), hi = grid->GetChunkIndx(myPosition + reach);
            for (int x = lo.x; x <= hi.x; ++x)
                for (int z = lo.y; z <= hi.y; ++z)
                    for (const engine::Ref<Food>& ref : grid->GetChunk(x, z).foods)
                        if (Food* f = ref.get()) Collect(me, *f, radius);
        } else {
            for (const engine::Ref<Food>& ref : sceneFoods)
                if (Food* f = ref.get()) Collect(me, *f, radius);
        }
    };
    // Everything edible counts: a big prize across the city can beat the scraps next door.
    collectAll(fleeing ? settings.lookRadius + myRadius : 1e6f);

    // The best spots by their own points first; only those get the neighbour count.
    constexpr size_t kDeep = 40;
    auto byQuick = [](const Candidate& a, const Candidate& b) { return a.quick > b.quick; };
    const size_t deep = std::min(kDeep, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(deep), candidates.end(),
                      byQuick);

    Food* best = nullptr;
    float bestValue = 0;
    engine::Vector3 bestAt;
    auto offer = [&](Food* food, float value, const engine::Vector3& at) {
        if (fleeing) {
            // While fleeing, only what lies away from the threats.
            const engine::Vector3 to = Flat(at - myPosition);
            const float len = to.magnitude();
            if (len > 1e-3f && engine::Vector3::Dot(to / len, flee) < 0.5f) return;
        }
        if (food == previous) value *= kSwitchFactor;  // no dithering between two close choices
        if (value > bestValue) bestValue = value, best = food, bestAt = at;
    };
    for (size_t i = 0; i < deep; ++i)
        offer(candidates[i].food, Value(candidates[i]), engine::Vector3(candidates[i].x, 0, candidates[i].z));
    if (previous && !SlimeFace(previous))
        for (size_t i = deep; i < candidates.size(); ++i)
            if (candidates[i].food == previous) {
                offer(previous, Value(candidates[i]), engine::Vector3(candidates[i].x, 0, candidates[i].z));
                break;
            }

    // 3. Smaller slimes close by compete with the food.
    for (const engine::Ref<Slime>& ref : slimes) {
        Slime* other = ref.get();
        if (!other || other == &me || other->IsDead() || !other->SlimeAsFood || !other->SlimeProgress) continue;
        FoodSlime* face = other->SlimeAsFood;
        if (!Edible(me, *face) || GivenUp(face) || (face->HasEater() && !face->IsThisEater(me))) continue;
        const engine::Vector3 at = other->position();
        const float gap = Flat(at - myPosition).magnitude() - myRadius;
        if (gap > settings.chaseGap + other->FakeVolume() * 0.5f || Guarded(at.x, at.z)) continue;
        const float value = face->EatPoint() * settings.preyFactor / (std::max(gap, 0.0f) / mySpeed + settings.travelCost);
        offer(face, value, at);
    }

    // 4. A food touched while the slime was too small: back off until clear of it, then retry.
    if (Food* stuck = backOffFrom.get()) {
        // Clear once the body is surely off its footprint (its trigger let go of it).
        const bool clear = now >= backOffUntil || !Edible(me, *stuck) || stuck->HasEater() ||
                           FootprintDistance(backOff, myPosition.x, myPosition.z) > myRadius + 0.8f;
        if (clear) backOffFrom.reset();
    } else {
        for (const Candidate& c : candidates)
            if (FootprintDistance(c, myPosition.x, myPosition.z) < Reach(c.height) * 0.7f) {
                // Touching it for a while with nobody eating it: it was touched too early.
                if (c.food == touchSuspect.get() && now - suspectSince > 0.3f) {
                    backOffFrom = c.food;
                    backOff = c;
                    backOffUntil = now + 4.0f;
                    touchSuspect.reset();
                } else if (c.food != touchSuspect.get()) {
                    touchSuspect = c.food;
                    suspectSince = now;
                }
                break;
            }
    }

    if (Food* stuck = backOffFrom.get(); stuck && !fleeing) {
        currentMode = Mode::Hunt;
        targetFood.reset();
        preySlime.reset();
        const engine::Vector3 away = Flat(myPosition - engine::Vector3(backOff.x, 0, backOff.z));
        currentHeading = away.sqrMagnitude() > 1e-6f ? away.normalized() : engine::Vector3(1, 0, 0);
        return;
    }

    if (best) {
        if (best != previous) {
            targetSince = now;
            // Time allowed to reach it: the travel time with slack for detours.
            const float d = Flat(bestAt - myPosition).magnitude();
            targetDeadline = now + settings.giveUpAfter + 2.0f * d / mySpeed;
        } else if (now > targetDeadline && !best->IsThisEater(me)) {
            GiveUp(best, 8);  // out of reach (blocked, or it keeps running): leave it a while
            targetFood.reset();
            preySlime.reset();
            currentHeading = fleeing ? flee : currentHeading;
            currentMode = fleeing ? Mode::Flee : Mode::Hunt;
            return;
        }
        targetFood = best;
        auto* face = SlimeFace(best);
        preySlime = face ? face->mySlime : nullptr;
        const engine::Vector3 to = Flat(bestAt - myPosition);
        engine::Vector3 dir = to.sqrMagnitude() > 1e-6f ? to.normalized() : currentHeading;
        if (fleeing) dir = (flee + dir * 0.7f).normalized();
        currentHeading = dir;
        currentMode = fleeing ? Mode::Flee : Mode::Hunt;
        return;
    }
    targetFood.reset();
    preySlime.reset();
    if (fleeing) {
        currentMode = Mode::Flee;
        currentHeading = flee;
        return;
    }

    // 5. Nothing to eat anywhere: wander, turning now and then.
    if (currentMode != Mode::Wander || now >= wanderUntil) {
        wanderAngle = RandomAngle();
        wanderUntil = now + 2.0f + static_cast<float>(NextRandom() % 200u) * 0.01f;
    }
    currentMode = Mode::Wander;
    const float rad = wanderAngle * engine::Mathf::Deg2Rad;
    currentHeading = engine::Vector3(std::sin(rad), 0, std::cos(rad));
}

engine::Vector2 Autopilot::ScreenDirection(const PlayerInput& input, const engine::Vector3& world) const {
    // The inverse of the joystick's mapping: screen (x, y) -> world (x, 0, y) turned by the camera's yaw.
    const engine::Vector3 local = engine::Quaternion::Euler(0, -input.cameraRotate.y, 0) * Flat(world);
    return engine::Vector2(local.x, local.z).normalized();
}

void Autopilot::Feed(engine::InputState& state, uint64_t) {
    ++frames;
    const float width = static_cast<float>(engine->screen.width), height = static_cast<float>(engine->screen.height);
    origin = engine::Vector2(width * 0.5f, height * 0.3f);
    auto release = [&] {
        if (down) state.SetPointer(false, fingerAt);
        down = false;
    };

    PlayerInput* input = FindPlayer();
    Slime* me = input ? input->slime : nullptr;
    if (!me || !me->active || me->IsDead() || !me->SlimeProgress) {
        currentMode = Mode::Idle;
        currentHeading = engine::Vector3::zero();
        release();
        return;
    }
    // A touch the joystick did not see begin (the slime was not playing yet) never steers:
    // lift the finger and touch again.
    if (down && !input->wasInput) {
        release();
        return;
    }

    Food* aim = targetFood.get();
    const bool targetGone = currentMode == Mode::Hunt && !backOffFrom &&
                            (!aim || !Edible(*me, *aim) || (aim->HasEater() && !aim->IsThisEater(*me)));
    if (currentMode == Mode::Idle || targetGone || frames % static_cast<uint64_t>(settings.thinkEvery) == 0) Think(*me);

    if (currentHeading.sqrMagnitude() < 1e-8f) {
        release();
        return;
    }
    if (!down) {
        // The joystick's centre is wherever the finger lands; the drag comes next frame.
        fingerAt = origin;
        state.SetPointer(true, fingerAt);
        down = true;
        return;
    }
    const float radius = std::min(width, height) * input->screenRatio;
    fingerAt = origin + ScreenDirection(*input, currentHeading) * (radius * settings.stick);
    state.SetPointer(true, fingerAt);
}

}  // namespace harness
