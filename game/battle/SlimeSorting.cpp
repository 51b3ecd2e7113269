/*
 * Ranks the slimes of a battle in three ways on one shared list. AddSlime puts a slime at the end
 * of the board, and each Sort then reorders the list, writes places and raises BoardChanged if
 * something changed. Deadpool also keeps the living and the dead in lists of their own and
 * rebuilds the board from them, so the two together must hold exactly the board's slimes.
 */
#include "game/battle/SlimeSorting.h"

#include <algorithm>
#include <stdexcept>

#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"
#include "game/city/FoodCourt.h"

GLOOPOLIS_COMPONENT(ClassicLeaderboard, "ClassicLeaderboard");
GLOOPOLIS_COMPONENT(Deadpool, "Deadpool");
GLOOPOLIS_COMPONENT(EatCounter, "EatCounter");

void SlimeSorting::AddSlime(Slime& slime) {
    // Listed before the hook runs, because Deadpool's hook publishes the board and the newcomer
    // must be on it.
    slimes.push_back(&slime);
    slime.SetPlace(static_cast<int>(slimes.size()) - 1);
    OnSlimeAdded(slime);
}

void SlimeSorting::EnableSortingPerFrame() { UpdateSorting.Add(this, &SlimeSorting::Sort); }

void SlimeSorting::DisableSortingPerFrame() { UpdateSorting.Remove(this, &SlimeSorting::Sort); }

bool SlimeSorting::SortByPoints(std::vector<Slime*>& list) {
    // Strictly more points: if equal points counted as before, ExchangeSort would swap them back
    // and forth without end.
    return ExchangeSort(list, [](const Slime& j, const Slime& i) { return i.EatenPoint < j.EatenPoint; });
}

void ClassicLeaderboard::Sort() {
    if (!SortByPoints(slimes)) return;
    for (size_t p = 0; p < slimes.size(); ++p) slimes[p]->SetPlace(static_cast<int>(p));
    BoardChanged.Raise(slimes);
}

void Deadpool::OnSlimeAdded(Slime& slime) {
    alive.push_back(&slime);
    slime.Died.Add(this, &Deadpool::MoveToDead);
    aliveCount = static_cast<int32_t>(alive.size());
    slime.SetPlace(static_cast<int>(alive.size()) - 1);
    BoardChanged.Raise(slimes);
}

void Deadpool::MoveToDead(Slime& slime) {
    slime.Died.Remove(this, &Deadpool::MoveToDead);
    dead.insert(dead.begin(), &slime);
    // Both lists must be updated before Sort, which fills the board's tail by indexing dead from
    // the living count on.
    std::erase(alive, &slime);
    Sort();
    BoardChanged.Raise(slimes);
}

void Deadpool::Sort() {
    const bool swapped = SortByPoints(alive);
    const int living = static_cast<int>(alive.size());
    // The count catches the death of the lowest-ranked living slime, which swaps nothing yet must
    // still rebuild the board.
    if (swapped || aliveCount != living) {
        for (int i = 0; i < living; ++i) {
            slimes[static_cast<size_t>(i)] = alive[static_cast<size_t>(i)];
            // With 8 slimes and 3 dead, the five living all get place 4 and the dead get 5 to 7.
            slimes[static_cast<size_t>(i)]->SetPlace(living - 1);
        }
        for (size_t i = static_cast<size_t>(living); i < slimes.size(); ++i) {
            slimes[i] = dead[i - static_cast<size_t>(living)];
            slimes[i]->SetPlace(static_cast<int>(i));
        }
        aliveCount = living;
        BoardChanged.Raise(slimes);
    }
    if (living == 1) PlayerWon.Raise();
}

// Takes the first threshold reached, so percentPerPlace must descend: 35 percent misses 100, 90
// and 50, reaches 30 and gives place 3.
int EatCounter::PlacePerPercentEaten(float percent) const {
    for (size_t i = 0; i < percentPerPlace.size(); ++i)
        if (percent >= static_cast<float>(percentPerPlace[i])) return static_cast<int>(i);
    return static_cast<int>(percentPerPlace.size()) - 1;
}

void EatCounter::Sort() {
    if (!foodCourt) throw std::logic_error("EatCounter '" + gameObject().Path() + "': no food court");
    bool changed = false;
    for (Slime* s : slimes) {
        int place = PlacePerPercentEaten(foodCourt->PercentageOfEverything(s->EatenPoint));
        // Points from rewards and the food skill can reach the whole city's worth: the first
        // place is the win's alone, once every food is eaten.
        if (place == 0 && !foodCourt->IsAllEaten()) place = 1;
        if (place != s->Place) {
            s->SetPlace(place);
            changed = true;
        }
    }
    // Places are tiers that several slimes may share, so the order is sorted by them rather than
    // the places taken from the order.
    if (ExchangeSort(slimes, [](const Slime& j, const Slime& i) { return j.Place < i.Place; })) changed = true;
    if (changed) BoardChanged.Raise(slimes);
}
