#pragma once
// A hash of a battle's final state, so two runs can be compared by one value: every slime's
// nickname, level, points, death and position (rounded to hundredths of a unit), in the
// board's order, and the food court's eaten points. Rounding keeps the hash about the game's
// state, not about the last bits of a float; two runs of the same build that diverge at all
// almost always differ far beyond that.
#include <string>
#include <vector>

namespace Zelvo::Avatar {
class Slime;
}

namespace harness::replay {

// 16 lower-case hex digits (FNV-1a, 64 bits).
std::string StateHash(const std::vector<Zelvo::Avatar::Slime*>& slimes, float eatenPoints);

}  // namespace harness::replay
