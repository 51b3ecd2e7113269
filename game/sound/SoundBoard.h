#pragma once
// What the player hears outside the world: interface cues, battle stings and the music.
//
// One board per engine, made on first use; its sources sit on a persistent object, so cues and
// music carry across scene loads. Hooks elsewhere are one line: SoundBoard::Cue(kCoin) and the
// like. The board also:
// - clicks for every press of a button (a softer click for a disabled one), through the event
//   system's press event;
// - plays the menu loop in the menu and the battle loop in the two cities, while the music
//   setting is on (the options window's switch sets it; before that, the saved profile's);
// - silences the game for every ad, in the menu or a battle (master volume 0, music paused),
//   and brings back the sound setting and the music when the ad ends.
// Each cue has its level in the mix (Level()); callers scale it further when they need to.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "game/sound/Cues.h"

namespace engine {
class AudioSource;
class Selectable;
}  // namespace engine

namespace Zelvo::Sound {

enum class MusicTrack { None, Menu, Battle };

class SoundBoard;

// The board's persistent object (its sources and the target of its subscriptions).
class SoundBoardHost final : public engine::Component {
public:
    SoundBoard* board = nullptr;
    engine::AudioSource* cues = nullptr;
    engine::AudioSource* music = nullptr;
};

class SoundBoard final : public engine::EngineModule {
public:
    explicit SoundBoard(engine::Engine& engine);
    ~SoundBoard() override;

    // The engine's board: Engine::Service<SoundBoard>(), made on first use.
    void OnServiceStart() override;
    // Plays `name` on the current engine's board (nothing without a current engine).
    static void Cue(std::string_view name, float volume = 1, float pitch = 1);
    // The mix level of a cue (1 for names it does not know).
    static float Level(std::string_view name);

    void Play(std::string_view name, float volume = 1, float pitch = 1);

    // The end of a round: the battle loop stops and the win or loss sting plays.
    void RoundOver(bool won);

    void SetMusicEnabled(bool on);
    bool MusicEnabled() const { return musicOn; }
    MusicTrack Track() const { return track; }
    bool MusicPlaying() const;
    bool AdShowing() const { return adShowing; }

    void OnSceneLoaded() override;
    // Until it follows the ad facade, looks for it twice a second (it may be made at any time).
    void OnLateFrame() override;

    static constexpr float kMusicLevel = 0.5f;

private:
    SoundBoardHost* Host();
    void PickTrack();
    void ApplyMusic();
    void OnPressed(const engine::Selectable& target, bool interactable);
    void OnAdStarted();
    void OnAdFinished();
    // Follows the ad facade once it exists (it is made by the menu's start-up).
    void FollowAds();

    engine::Engine& engine;
    engine::Ref<SoundBoardHost> host;
    engine::Ref<engine::Component> followedAds;
    MusicTrack track = MusicTrack::None;
    bool musicOn = true;
    bool adShowing = false;
    bool roundOver = false;
    uint64_t frames = 0;
};

}  // namespace Zelvo::Sound
