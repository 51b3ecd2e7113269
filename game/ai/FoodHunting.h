#pragma once
// Picks an edible food near the bot and heads for it: first in the bot's own chunk, then in the
// eight neighbour chunks, then anywhere on the field; with nothing edible it goes back to the
// finder. A bot above level 2 prefers the biggest food, a smaller one the nearest. The heading is
// renewed every 1.5 s; the bot slows down once the target was within its radius at the last
// renewal, and gives up when the target leaves play.
#include <array>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "game/ai/Job.h"
#include "game/battle/IFoodGiver.h"

class Food;

namespace Zelvo::Avatar {
class Move;
class Size;
}  // namespace Zelvo::Avatar

namespace Zelvo::Avatar::AI {

class FoodHunting final : public Job {
public:
    engine::Ref<Food> targetFood;
    // Offset from the bot to the target at the last heading renewal.
    engine::Vector3 dir = engine::Vector3::zero();
    // Neighbour chunk offsets (column, row), scanned in this order.
    static constexpr std::array<Vector2Int, 8> nearDir = {Vector2Int(0, 1),  Vector2Int(1, 1),  Vector2Int(1, 0),
                                                          Vector2Int(1, -1), Vector2Int(0, -1), Vector2Int(-1, -1),
                                                          Vector2Int(-1, 0), Vector2Int(-1, 1)};
    float checkTime = 1.5f;
    float timer = 0;

    Zelvo::Avatar::Move& move() const;
    Zelvo::Avatar::Size& size() const;
    engine::Vector3 Position() const;
    engine::Vector3 point() const;

    // The choice among foods: none for an empty list; by size above level 2, else by distance.
    // Only foods without an eater and with an eaten size above 0 can beat the first one.
    static Food* ChooseFood(const std::vector<Food*>& foods, int level, const engine::Vector3& position);
    static Food* ByDistance(const std::vector<Food*>& foods, const engine::Vector3& position);
    static Food* BySize(const std::vector<Food*>& foods);

protected:
    void OnInit() override;
    void OnUpdate() override;

private:
    Food* FindFood();
};

}  // namespace Zelvo::Avatar::AI
