#pragma once
// The food queries of the battlefield as the bots see them (implemented by Field). Sizes are
// limits: a food qualifies when its GetEatenSize() is at most `maxCalories`.
#include <vector>

#include "engine/math/Vector3.h"

class Food;

// A column (x) and row (y) of the chunk grid.
// TODO(engine): replace with engine::Vector2Int once the math library has one.
struct Vector2Int {
    int x = 0;
    int y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}

    friend constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr bool operator==(Vector2Int a, Vector2Int b) { return a.x == b.x && a.y == b.y; }
    friend constexpr bool operator!=(Vector2Int a, Vector2Int b) { return !(a == b); }
};

class IFoodGiver {
public:
    virtual ~IFoodGiver() = default;

    // The qualifying foods of the chunk under `slimePosition` (empty outside the field). The list
    // is the giver's own, reused: it holds until the next GetFoodLess on the same thread.
    virtual const std::vector<Food*>& GetFoodLess(float maxCalories, const engine::Vector3& slimePosition) = 0;
    // The qualifying foods of the chunk at `chankIndx`, clamped into the grid (the same reused list).
    virtual const std::vector<Food*>& GetFoodLess(float maxCalories, Vector2Int chankIndx) = 0;
    // One qualifying food anywhere on the field, or none.
    virtual Food* GetAnyFood(float maxCalories) = 0;
    // The chunk column and row of a world position, clamped into the grid.
    virtual Vector2Int GetChunkIndx(const engine::Vector3& position) = 0;
};
