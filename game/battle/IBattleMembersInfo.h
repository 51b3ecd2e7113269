#pragma once
// The battle's slimes as the bots see them (implemented by the slime keeper). The slimes live
// as long as the battle scene; dead ones stay listed (IsDead tells them apart).
#include <vector>

namespace Zelvo::Avatar {
class Slime;
}

class IBattleMembersInfo {
public:
    virtual ~IBattleMembersInfo() = default;

    // The player's slime (none before it is created).
    virtual Zelvo::Avatar::Slime* Player() const = 0;
    // Every slime: the player first, then the bots in creation order.
    virtual const std::vector<Zelvo::Avatar::Slime*>& All() const = 0;
    // The bots in creation order.
    virtual const std::vector<Zelvo::Avatar::Slime*>& Enemys() const = 0;
};
