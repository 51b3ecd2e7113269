#pragma once
// What a finished battle tells the menu: the last round went well (first or second place, and in
// Classic and Deathmatch without dying), so the menu may offer the rating window. Survives scene
// loads; each round's end sets it again.
struct BattleResult {
    static inline bool succeedInGame = false;
};
