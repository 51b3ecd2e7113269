#include "game/avatar/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Core.h"
#include "game/avatar/PlayerInput.h"
#include "game/avatar/Slime.h"
#include "game/city/Field.h"
#include "game/city/Food.h"
#include "game/city/FoodCourt.h"
#include "game/city/FoodSlime.h"

namespace Zelvo::Avatar {

namespace {
// How long a given-up target is left alone, seconds.
constexpr float kGiveUpFor = 10;
// Frames between searches for the player's slime while there is none, and between refreshes of
// the scene's slimes and food.
constexpr uint64_t kSearchEvery = 30;
constexpr uint64_t kRefreshEvery = 60;
// A new target must be this much better to replace the current one (no dithering).
constexpr float kSwitchFactor = 1.5f;

engine::Vector3 Flat(const engine::Vector3& v) { return engine::Vector3(v.x, 0, v.z); }
}  // namespace

Autopilot::Autopilot(engine::Engine& e, Settings s) : engine(&e), settings(s), rng(s.seed ? s.seed : 1) {
    settings.thinkEvery = std::max(settings.thinkEvery, 1);
    slimes.reserve(32);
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
    slimes.clear();
    sceneFoods.clear();
    field = engine::FindObjectOfType<Field>();
    court = engine::FindObjectOfType<FoodCourt>();
    const bool needFoods = !field && !court;
    engine->ForEachObject([&](engine::GameObject& o) {
        if (auto* s = o.GetComponent<Slime>()) slimes.emplace_back(s);
        if (needFoods && o.activeInHierarchy())
            if (auto* f = o.GetComponent<Food>(); f && !dynamic_cast<FoodSlime*>(f)) sceneFoods.emplace_back(f);
    });
}

bool Autopilot::Edible(Slime& me, Food& food) const {
    if (!food.Active()) return false;
    if (auto* face = dynamic_cast<FoodSlime*>(&food)) return face->mySlime && face->mySlime->Level < me.Level;
    return food.GetEatenSize() <= me.FakeVolume();
}

bool Autopilot::GivenUp(const Food* food) const {
    const float now = static_cast<float>(engine->time.time);
    for (const GivenUpFood& g : givenUp)
        if (g.food.get() == food && now < g.until) return true;
    return false;
}

void Autopilot::Consider(Slime& me, Food& food, const engine::Vector3& at, float& bestScore) {
    if (&food == me.SlimeAsFood || !Edible(me, food) || GivenUp(&food)) return;
    const float d = Flat(food.transform().position() - at).magnitude();
    if (d > settings.lookRadius) return;
    float size = food.GetEatenSize();
    if (auto* face = dynamic_cast<FoodSlime*>(&food)) size = face->mySlime->FakeVolume();
    // The biggest food nearby, a little in favour of the closer ones.
    const float score = size / (1.0f + 0.1f * d);
    if (score > bestScore) {
        bestScore = score;
        targetFood = &food;
    }
}

void Autopilot::Think(Slime& me) {
    ++decisionCount;
    RefreshScene();
    const engine::Vector3 at = me.position();
    const float mySize = me.FakeVolume();
    const float now = static_cast<float>(engine->time.time);

    // 1. Bigger slimes close by: away from them, the nearest weighing most.
    engine::Vector3 flee = engine::Vector3::zero();
    for (const engine::Ref<Slime>& ref : slimes) {
        Slime* other = ref.get();
        if (!other || other == &me || other->IsDead() || other->Level <= me.Level || !other->SlimeProgress) continue;
        const engine::Vector3 away = Flat(at - other->position());
        const float d = away.magnitude();
        if (d - (other->FakeVolume() + mySize) * 0.5f < settings.dangerMargin)
            flee += (d > 1e-3f ? away / d : engine::Vector3(1, 0, 0)) / std::max(d, 0.5f);
    }
    if (flee.sqrMagnitude() > 1e-8f) {
        currentMode = Mode::Flee;
        currentHeading = flee.normalized();
        targetFood.reset();
        preySlime.reset();
        return;
    }

    // 2. Food: keep the current target unless something clearly better shows up.
    Food* previous = targetFood.get();
    float keepScore = 0;
    if (previous && Edible(me, *previous) && !GivenUp(previous)) {
        const float d = Flat(previous->transform().position() - at).magnitude();
        float size = previous->GetEatenSize();
        if (auto* face = dynamic_cast<FoodSlime*>(previous)) size = face->mySlime->FakeVolume();
        keepScore = size / (1.0f + 0.1f * d);
        // Stuck on it (out of reach, or nobody can get there): give it up for a while, unless it
        // is being eaten by us right now.
        if (now - targetSince > settings.giveUpAfter && !previous->IsThisEater(me)) {
            givenUp[nextGivenUp] = GivenUpFood{previous, now + kGiveUpFor};
            nextGivenUp = (nextGivenUp + 1) % givenUp.size();
            previous = nullptr;
            keepScore = 0;
        }
    } else {
        previous = nullptr;
    }
    float best = keepScore * kSwitchFactor;
    targetFood = previous;

    Field* grid = field.get();
    FoodCourt* registry = court.get();
    if (grid && !grid->chunks.empty() &&
        grid->chunks.size() == static_cast<size_t>(grid->sideChunks) * static_cast<size_t>(grid->sideChunks)) {
        const engine::Vector3 reach(settings.lookRadius, 0, settings.lookRadius);
        const Vector2Int lo = grid->GetChunkIndx(at - reach), hi = grid->GetChunkIndx(at + reach);
        for (int x = lo.x; x <= hi.x; ++x)
            for (int z = lo.y; z <= hi.y; ++z)
                for (const engine::Ref<Food>& ref : grid->GetChunk(x, z).foods)
                    if (Food* f = ref.get()) Consider(me, *f, at, best);
    } else if (registry && !registry->foods().empty()) {
        for (const engine::Ref<Food>& ref : registry->foods())
            if (Food* f = ref.get()) Consider(me, *f, at, best);
    } else {
        for (const engine::Ref<Food>& ref : sceneFoods)
            if (Food* f = ref.get()) Consider(me, *f, at, best);
    }
    // Smaller slimes are food too (they are in no chunk).
    for (const engine::Ref<Slime>& ref : slimes) {
        Slime* other = ref.get();
        if (other && other != &me && !other->IsDead() && other->SlimeAsFood && other->SlimeProgress)
            Consider(me, *other->SlimeAsFood, at, best);
    }

    if (Food* chosen = targetFood.get()) {
        if (chosen != previous) targetSince = now;
        auto* face = dynamic_cast<FoodSlime*>(chosen);
        preySlime = face ? face->mySlime : nullptr;
        currentMode = Mode::Hunt;
        const engine::Vector3 to = Flat(chosen->transform().position() - at);
        if (to.sqrMagnitude() > 1e-6f) currentHeading = to.normalized();
        return;
    }

    // 3. Nothing to eat in sight: wander, turning now and then.
    preySlime.reset();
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

    const bool targetGone = currentMode == Mode::Hunt && (!targetFood || !Edible(*me, *targetFood.get()));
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

}  // namespace Zelvo::Avatar
