#pragma once
// Game-wide constants, the play modes, the build flags and the choice of battle city.
#include <cstdint>

class GameSettings {
public:
    // Stored as a 32-bit integer in the profile (`playMode`). A valid mode lies strictly between
    // `first` and `last`.
    enum class GameMode : int32_t {
        first = 0,
        Classic = 1,
        EatAll = 2,
        Deathmatch = 3,
        last = 4,
    };

    static constexpr float currencyStep = 0.05f;   // currency bonus per step of the currency skill
    static constexpr float speedStep = 0.1f;       // extra speed per step of the speed skill
    static constexpr float foodPointStep = 0.05f;  // feed bonus per step of the food skill
    static constexpr int32_t maxStep = 20;         // steps of each skill
    static constexpr int32_t AddCurrencyForReward = 500;
    static constexpr int32_t price = 100;          // base price of a skill step

    // Price of the next skill step when `pointMultiply` steps are bought.
    static constexpr int32_t GetPrice(int32_t pointMultiply) { return pointMultiply * price + price; }

    // Kept for the scene data; the battle takes its bot count from the keeper.
    int32_t enemyCount = 7;
};

namespace Zelvo {

// Build constants, and the one switch the command line sets.
struct Game {
    // Debug keys and cheats (round end, clock, feeding, currency, the rating window, the road
    // tool, console test lines): off for players; `--cheats` turns them on for the run.
    static inline bool CheatsEnabled = false;
    static constexpr bool MediationTest = false;
    // Store identifiers of the game (nothing in the game logic reads them).
    static constexpr const char* PackageIdentifier = "com.zelvostudio.gloopolis";
    static constexpr const char* StoreId = "4820193756";
};

}  // namespace Zelvo

// Picks and loads the battle city; the two cities sit at build indices 1 and 2 and alternate.
class GameLevel {
public:
    // 2 when the profile's last battle was at index 1, otherwise 1.
    static int32_t Select();
    // Loads the scene with that build index, replacing the current one (at the end of the frame).
    static void LoadLevel(int32_t sceneID);
};
