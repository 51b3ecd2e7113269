#pragma once
// The battle's leaderboards. A board keeps the slimes in ranking order, writes each slime's
// Place (0 = first) and raises BoardChanged when the order or the places changed. One kind per
// mode: ClassicLeaderboard ranks by points, Deadpool ranks the living above the dead, EatCounter
// turns the share of the city eaten into a place. Slimes join through the keeper's SlimeCreated.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

class FoodCourt;
namespace Zelvo::Avatar {
class Slime;
}

class SlimeSorting : public engine::Component {
public:
    using Slime = Zelvo::Avatar::Slime;

    // The board, best first once sorted.
    std::vector<Slime*> slimes;

    // Payload: the board itself, not a copy.
    engine::Event<const std::vector<Slime*>&> BoardChanged;
    // The per-frame hook; Sort runs from it while per-frame sorting is enabled.
    engine::Event<> UpdateSorting;

    virtual void Sort() = 0;
    virtual void OnSlimeAdded(Slime& slime) {}

    // Appends the slime with the place of its position, then OnSlimeAdded.
    void AddSlime(Slime& slime);
    void EnableSortingPerFrame();
    void DisableSortingPerFrame();
    void SendChangesEvent() { OnBoardChange(); }
    void OnBoardChange() { BoardChanged.Raise(slimes); }

    void Update() override { UpdateSorting.Raise(); }

    // Repeated exchange passes (swap i, j when key(j) is before key(i)) until one swaps nothing;
    // the order of equal keys is what the exchanges leave. True when anything was swapped.
    template <class Before>
    static bool ExchangeSort(std::vector<Slime*>& list, Before before) {
        bool any = false;
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (size_t i = 0; i + 1 < list.size(); ++i)
                for (size_t j = i + 1; j < list.size(); ++j)
                    if (before(*list[j], *list[i])) {
                        std::swap(list[i], list[j]);
                        swapped = true;
                    }
            any = any || swapped;
        }
        return any;
    }
    // Descending by EatenPoint.
    static bool SortByPoints(std::vector<Slime*>& list);
};

class ClassicLeaderboard : public SlimeSorting {
public:
    const std::vector<Slime*>& SlimeQueue() const { return slimes; }
    // By points; when anything moved every slime gets the place of its position.
    void Sort() override;
};

// Deathmatch: the living by points, all sharing the place just above the first dead one; the
// dead below them, the most recent death first.
class Deadpool : public SlimeSorting {
public:
    std::vector<Slime*> alive;
    std::vector<Slime*> dead;
    // The number of living slimes at the last published board.
    int32_t aliveCount = 0;
    // Exactly one slime is alive (raised on every sort while that holds).
    engine::Event<> PlayerWon;

    const std::vector<Slime*>& SlimeQueue() const { return slimes; }
    void OnSlimeAdded(Slime& slime) override;
    void MoveToDead(Slime& slime);
    void Sort() override;
};

// Eat-all: the place is the tier of the slime's points as a share of the whole city; the first
// tier only once the city is eaten whole.
class EatCounter : public SlimeSorting {
public:
    std::vector<int32_t> percentPerPlace{100, 90, 50, 30, 20, 15, 10, 5, 0};
    FoodCourt* foodCourt = nullptr;

    const std::vector<int32_t>& PercentPerPlace() const { return percentPerPlace; }
    void SetFoodCourt(FoodCourt* court) { foodCourt = court; }
    // The lowest tier whose threshold the percent reaches; the last tier when none does.
    int PlacePerPercentEaten(float percent) const;
    // Throws std::logic_error without a food court.
    void Sort() override;
};
