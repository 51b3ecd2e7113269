/*
 * Chooses a food for the bot and steers towards it until it leaves play. OnInit searches once and
 * keeps the result in targetFood; the updates then renew the heading on a timer and ease the speed
 * factor. When the search fails or the target goes, the job hands over to a new JobFinder, whose
 * roll may start a fresh hunt.
 */
#include "game/ai/FoodHunting.h"

#include "engine/core/Core.h"
#include "game/avatar/Move.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/city/Food.h"

namespace Zelvo::Avatar::AI {

using engine::Vector3;

Zelvo::Avatar::Move& FoodHunting::move() const { return *slime().Move; }
Zelvo::Avatar::Size& FoodHunting::size() const { return *slime().Size; }
Vector3 FoodHunting::Position() const { return slime().position(); }
Vector3 FoodHunting::point() const { return targetFood ? targetFood->transform().position() : Vector3::zero(); }

Food* FoodHunting::ByDistance(const std::vector<Food*>& foods, const Vector3& position) {
    Food* best = foods.front();
    float bestDistance = Vector3::Distance(best->transform().position(), position);
    for (Food* f : foods) {
        if (f->HasEater() || !(f->GetEatenSize() > 0)) continue;
        const float d = Vector3::Distance(f->transform().position(), position);
        // On an exact tie the bigger food wins: of sizes 1 and 3, both 4 units away, the 3 is
        // taken.
        if (d < bestDistance || (d == bestDistance && f->GetEatenSize() > best->GetEatenSize())) {
            best = f;
            bestDistance = d;
        }
    }
    return best;
}

Food* FoodHunting::BySize(const std::vector<Food*>& foods) {
    Food* best = foods.front();
    for (Food* f : foods) {
        if (f->HasEater() || !(f->GetEatenSize() > 0)) continue;
        if (f->GetEatenSize() > best->GetEatenSize()) best = f;
    }
    return best;
}

Food* FoodHunting::ChooseFood(const std::vector<Food*>& foods, int level, const Vector3& position) {
    if (foods.empty()) return nullptr;
    return level > 2 ? BySize(foods) : ByDistance(foods, position);
}

Food* FoodHunting::FindFood() {
    // Reused from call to call (nothing here calls back into it), with room made at the first
    // search (at the start of a round), not at the first search that needs it.
    thread_local std::vector<Food*> near;
    if (near.capacity() < 4096) near.reserve(4096);

    const float maxSize = slime().FakeVolume();
    const Vector3 at = Position();
    // A pick in the bot's own chunk ends the search, even when a neighbour chunk holds a nearer or
    // bigger food.
    if (Food* f = ChooseFood(field().GetFoodLess(maxSize, at), slime().Level, at)) return f;

    const Vector2Int k = field().GetChunkIndx(at);
    // The list is shared by the bots on this thread, so the previous search's foods must go first.
    near.clear();
    for (const Vector2Int& offset : nearDir) {
        const std::vector<Food*>& chunk = field().GetFoodLess(maxSize, k + offset);
        near.insert(near.end(), chunk.begin(), chunk.end());
    }
    if (Food* f = ChooseFood(near, slime().Level, at)) return f;

    Food* any = field().GetAnyFood(maxSize);
    return any && !any->HasEater() ? any : nullptr;
}

void FoodHunting::OnInit() {
    targetFood = FindFood();
    if (!targetFood) Finish();
}

void FoodHunting::OnUpdate() {
    // This also runs when the sensor tick has just handed the bot over; Finish then does nothing,
    // as Done is spent.
    Food* target = targetFood.get();
    if (!target || !target->Active()) {
        targetFood.reset();
        Finish();
        return;
    }
    const float dt = engine::Time::deltaTime();
    if (timer > 0) {
        timer -= dt;
    } else {
        timer = checkTime;
        dir = point() - Position();
        SetDirection(Flatten(dir));
    }
    // The factor starts at 0 and changes by dt, so reaching full speed takes about one second; the
    // setter clamps it at both ends.
    if (dir.magnitude() < size().Radius())
        SetNormalizeSpeed(NormalizeSpeed() - dt);
    else
        SetNormalizeSpeed(NormalizeSpeed() + dt);
}

}  // namespace Zelvo::Avatar::AI
