#pragma once
// The ladder of event avatars for top-three finishes. Rung i needs playedLevel[i] more
// top-three finishes and grants eventAvatarsID[i]: the first rung at once, every later one
// after a rewarded ad. Init, run at a menu start after a top-three finish, finds the rung of
// the profile's count and what its bar shows.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"

namespace Zelvo::MainMenu {

class AvatarProgressEvent final : public engine::Component {
public:
    // ---- scene data (same length; every playedLevel entry positive)
    std::vector<int32_t> eventAvatarsID;
    std::vector<int32_t> playedLevel;

    // ---- computed by Init
    std::vector<int32_t> needLevels;  // running totals of playedLevel

    void Init();
    // Init for a given count of top-three finishes (Init passes the profile's).
    void Init(int32_t firstSecondThirdPlace);

    bool NeedToShowProgress() const { return needToShowProgress; }
    int32_t NeedShowAvatarID() const { return needShowAvatarID; }
    int32_t Current() const { return current; }
    int32_t Max() const { return max; }
    bool WithViewAd() const { return withViewAd; }

    void OnDataLoaded() override;
    static void Describe(engine::FieldSet<AvatarProgressEvent>& f);

private:
    bool needToShowProgress = false;
    int32_t needShowAvatarID = 0;
    int32_t current = 0;
    int32_t max = 0;
    bool withViewAd = false;
};

}  // namespace Zelvo::MainMenu
