#pragma once
// Every text key the game looks up, with the number of {N} arguments its text takes. The data
// validator checks that the localisation asset has each of them in every language.
#include <array>
#include <string_view>

namespace Zelvo::LocKeys {

struct Key {
    std::string_view name;
    int arguments;  // placeholders {0}..{arguments-1} the text must use
};

inline constexpr std::array kAll = {
    // Battle: notices, choice windows and round messages.
    Key{"ADDTIME", 0}, Key{"ADD_TIME", 1}, Key{"ADS_REWARD", 0}, Key{"ALLTIME", 0}, Key{"COME_BACK", 0},
    Key{"DEATH_MSG", 0}, Key{"EATEN", 0}, Key{"EXTRA_TIME", 0}, Key{"GAME_OVER", 0}, Key{"GET_BIG", 0},
    Key{"HALFTIME", 0}, Key{"HALF_TIME", 0}, Key{"NEED_TIME_MSG", 0}, Key{"REFUSE", 0}, Key{"TIMEISUP", 0},
    // Eat All: the whole city eaten.
    Key{"EATALL_WIN", 0},
    // Deathmatch end reasons on its game-over screen.
    Key{"DM_EATEN", 0}, Key{"DM_WIN", 0}, Key{"DM_TIME_OVER", 0},
    // The player's kills on the play screen and a slime's level beside its name.
    Key{"KILLS_COUNT", 1}, Key{"LEVEL_SHORT", 1},
    // Places on the Classic results.
    Key{"PLACE_FIRST", 1}, Key{"PLACE_SECOND", 1}, Key{"PLACE_THIRD", 1}, Key{"PLACE_OTHER", 1},
    // Skills.
    Key{"BECOME_FASTER", 0}, Key{"MORE_FOOD", 0}, Key{"MORE_CURRENCY", 0}, Key{"MAX_FASTER", 0}, Key{"MAX_FOOD", 0},
    Key{"MAX_CURRENCY", 0}, Key{"WATCH_AD", 0},
    // Main screen and play buttons.
    Key{"CLASSIC", 0}, Key{"EATALL", 0}, Key{"DEATHMATCH", 0}, Key{"SKIN", 0}, Key{"STAR_BIG", 0},
    // Avatars screen: buttons and requirements (formatted with the avatar's cost value).
    Key{"BUY", 0}, Key{"IWANT", 0}, Key{"SELECT", 0}, Key{"REWARDAVATAR", 0}, Key{"BUILDING", 1},
    Key{"DISTANCE", 1}, Key{"ENEMYONCE", 1}, Key{"FIRSTPLC", 1}, Key{"PASSEDLVL", 1}, Key{"REWARDAVATARTIME", 1},
    // Options, rating and connection windows.
    Key{"OPTIONS", 0}, Key{"SOUND", 0}, Key{"MUSIC", 0}, Key{"VIBRO", 0}, Key{"LANGUAGE", 0}, Key{"RATE", 0}, Key{"RATE_US", 0},
    Key{"NO_CONECT", 0},
    Key{"OH", 0}, Key{"TOP3_PROGRESS", 0},
    // The note of failing saves and of saving working again.
    Key{"SAVE_FAILED", 0}, Key{"SAVE_WORKS_AGAIN", 0},
};

// Fixed labels of the screen layouts (captions that no code sets); layouts name them by key.
inline constexpr std::array kScreenLabels = {
    Key{"READY", 0},     Key{"CONTINUE", 0}, Key{"LEVEL", 0},    Key{"KILLS", 0},   Key{"ALIVE", 0},
    Key{"DEAD", 0},      Key{"NEW_SKIN", 0}, Key{"NAME", 0},     Key{"OK", 0},      Key{"PLAY", 0},
    Key{"LOADING", 0},  Key{"CONSENT", 0},  Key{"ACCEPT", 0},  Key{"PRIVACY_POLICY", 0},
    Key{"TERMS", 0},     Key{"SKILLS", 0},   Key{"EATEN_CITY", 0}, Key{"DECLINE", 0},
};

}  // namespace Zelvo::LocKeys
