/*
 * Plays one-shot cues and looping music through two sources on one persistent object, which is
 * created on demand. Scene loads, the music setting, the end of a round and ad events each change
 * a piece of state and then call ApplyMusic, which alone decides whether a loop should run. State
 * therefore has to be updated before that call. Cues bypass this decision and go straight to their
 * own source, scaled by a level from a table.
 */
#include "game/sound/SoundBoard.h"

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/EventSystem.h"
#include "game/profile/Persistent.h"
#include "game/services/AdMediation.h"
#include "game/sound/Cues.h"

namespace Zelvo::Sound {

namespace {

struct CueLevel {
    std::string_view name;
    float level;
};

// The mix: each cue's level against the others (music plays at kMusicLevel under them).
constexpr CueLevel kLevels[] = {
    {kClick, 0.7f},         {kClickDisabled, 0.45f}, {kWindowOpen, 0.55f}, {kCoin, 0.65f},
    {kPurchase, 0.8f},      {kCountdownTick, 0.9f},  {kGo, 1.0f},          {kHalfTime, 0.9f},
    {kTimeUp, 0.9f},        {kWin, 1.0f},            {kLoss, 1.0f},
};

}  // namespace

SoundBoard::SoundBoard(engine::Engine& e) : engine(e) {}

SoundBoard::~SoundBoard() {
    // The host object can outlive the board, so its back pointer is cleared here rather than left
    // dangling.
    if (SoundBoardHost* h = host.get()) h->board = nullptr;
}

void SoundBoard::OnServiceStart() {
    // Before the menu's options apply it, the music follows the saved profile when it is loaded.
    if (Persistent::Initialized()) musicOn = Persistent::PlayerData().music;
    Host();
    PickTrack();
}

void SoundBoard::Cue(std::string_view name, float volume, float pitch) {
    if (engine::Engine* e = engine::Engine::CurrentOrNull()) e->Service<SoundBoard>().Play(name, volume, pitch);
}

// Cues missing from the table, such as kBite, play at full level.
float SoundBoard::Level(std::string_view name) {
    for (const CueLevel& c : kLevels)
        if (c.name == name) return c.level;
    return 1;
}

// Creates the object again if the earlier one is gone, so callers can rely on a non-null result.
SoundBoardHost* SoundBoard::Host() {
    if (SoundBoardHost* h = host.get()) return h;
    engine::GameObject* object = engine.CreateGameObject("SoundBoard");
    engine.DontDestroyOnLoad(object);
    SoundBoardHost* h = object->AddComponent<SoundBoardHost>();
    h->board = this;
    auto source = [&](engine::AudioBus bus) {
        engine::AudioSource* s = object->AddComponent<engine::AudioSource>();
        s->bus = bus;
        s->spatialBlend = 0;
        return s;
    };
    h->cues = source(engine::AudioBus::Interface);
    h->music = source(engine::AudioBus::Music);
    h->music->loop = true;
    h->music->volume = kMusicLevel;
    // Must come before FollowAds, which reads host and gives up when it is empty.
    host = h;
    engine.Service<engine::EventSystem>().pressedAny.Add(
        h, [this](const engine::Selectable& s, bool interactable) { OnPressed(s, interactable); });
    FollowAds();
    return h;
}

void SoundBoard::FollowAds() {
    // Guards against subscribing twice to the same facade, which would run each ad handler twice.
    if (followedAds.get()) return;
    auto* ads = engine::FindObjectOfType<Zelvo::AdMediation>();
    SoundBoardHost* h = host.get();
    if (!ads || !h) return;
    followedAds = ads;
    ads->AdStarted.Add(h, [this] { OnAdStarted(); });
    ads->AdFinished.Add(h, [this] { OnAdFinished(); });
}

void SoundBoard::Play(std::string_view name, float volume, float pitch) {
    SoundBoardHost* h = Host();
    engine::AudioClipPtr clip = engine::AudioClips::Find(name);
    if (!clip || !h->cues->enabled()) return;
    // The caller's volume multiplies the mix level: kCoin at volume 0.5 plays at 0.65 * 0.5 =
    // 0.325.
    h->cues->PlayOneShot(clip, Level(name) * volume, pitch);
}

void SoundBoard::OnPressed(const engine::Selectable&, bool interactable) {
    Play(interactable ? kClick : kClickDisabled);
}

// The flag keeps the loop stopped until the next scene load clears it. The sting is still heard
// because it uses the cues source, not the music one.
void SoundBoard::RoundOver(bool won) {
    roundOver = true;
    ApplyMusic();
    Play(won ? kWin : kLoss);
}

void SoundBoard::SetMusicEnabled(bool on) {
    musicOn = on;
    FollowAds();
    ApplyMusic();
}

bool SoundBoard::MusicPlaying() const {
    const SoundBoardHost* h = host.get();
    return h && h->music->isPlaying();
}

void SoundBoard::OnSceneLoaded() {
    roundOver = false;
    FollowAds();
    PickTrack();
}

void SoundBoard::OnLateFrame() {
    // The counter advances only while no facade is followed, and the search runs on every 30th
    // such frame to avoid searching the scene each frame.
    if (!followedAds.get() && ++frames % 30 == 0) FollowAds();
}

// Scenes not named here get no music. Moving between the two battle scenes keeps the same track,
// so a loop already playing carries on.
void SoundBoard::PickTrack() {
    const std::string& scene = engine.ActiveScene().name;
    const MusicTrack wanted = scene == "MainMenu"                       ? MusicTrack::Menu
                              : scene == "NewYork" || scene == "Village" ? MusicTrack::Battle
                                                                         : MusicTrack::None;
    if (wanted != track) {
        track = wanted;
        if (SoundBoardHost* h = host.get()) h->music->Stop();
    }
    ApplyMusic();
}

// Can be called repeatedly: it stops the loop if any condition fails, and otherwise starts it only
// when needed.
void SoundBoard::ApplyMusic() {
    SoundBoardHost* h = Host();
    engine::AudioSource& music = *h->music;
    const bool wanted = musicOn && !adShowing && !roundOver && track != MusicTrack::None;
    if (!wanted) {
        music.Stop();
        return;
    }
    engine::AudioClipPtr clip = engine::AudioClips::Find(track == MusicTrack::Menu ? kMenuMusic : kBattleMusic);
    // Without this check, each scene load or settings change would start the loop again.
    if (music.isPlaying() && music.clip == clip) return;
    music.clip = clip;
    if (clip && music.enabled()) music.Play();
}

void SoundBoard::OnAdStarted() {
    adShowing = true;
    engine.Service<engine::AudioSystem>().SetMasterVolume(0);
    ApplyMusic();
}

// The volume comes from the saved sound setting, not from a level remembered at the ad's start, so
// a player who has sound off stays muted.
void SoundBoard::OnAdFinished() {
    adShowing = false;
    engine.Service<engine::AudioSystem>().SetMasterVolume(Persistent::PlayerData().sound ? 1.0f : 0.0f);
    ApplyMusic();
}

}  // namespace Zelvo::Sound
