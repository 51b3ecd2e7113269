#include "game/menu/Options.h"

#include <stdexcept>

#include "engine/audio/AudioListener.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/device/Vibrator.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/common/Loc.h"
#include "game/profile/Persistent.h"
#include "game/sound/SoundBoard.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::Options, "Options");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::Sound, "Sound");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::Vibration, "VibrationToggle");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::Music, "MusicToggle");

namespace Zelvo::MainUI {

// ---- toggles

void CustomToggle::Init() {
    if (!button || !OnIcon || !OffIcon)
        throw std::logic_error("Toggle '" + gameObject().Path() + "': button, OnIcon and OffIcon must be set");
    UpdateButton();
    ApplySetting();
    if (!wired) {
        wired = true;
        button->onClick.Add(this, &CustomToggle::OnClick);
    }
}

void CustomToggle::OnClick() {
    SwitchValue();
    ApplySetting();
    UpdateButton();
}

void CustomToggle::UpdateButton() {
    const bool on = IsTurnedOn();
    OnIcon->SetActive(on);
    OffIcon->SetActive(!on);
}

void Sound::SwitchValue() {
    PlayerData& p = Persistent::PlayerData();
    p.sound = !p.sound;
    Persistent::Save();
}

bool Sound::IsTurnedOn() const { return Persistent::PlayerData().sound; }

void Sound::ApplySetting() { engine::AudioListener::SetVolume(IsTurnedOn() ? 1.0f : 0.0f); }

void Music::SwitchValue() {
    PlayerData& p = Persistent::PlayerData();
    p.music = !p.music;
    Persistent::Save();
}

bool Music::IsTurnedOn() const { return Persistent::PlayerData().music; }

void Music::ApplySetting() { Zelvo::Sound::SoundBoard::Of(engine::Engine::Current()).SetMusicEnabled(IsTurnedOn()); }

void Vibration::SwitchValue() {
    PlayerData& p = Persistent::PlayerData();
    p.vibration = !p.vibration;
    Persistent::Save();
}

bool Vibration::IsTurnedOn() const { return Persistent::PlayerData().vibration; }

void Vibration::ApplySetting() {
    if (IsTurnedOn()) engine::Vibrator::Vibrate(feedbackMilliseconds);
}

// ---- window

void Options::Describe(engine::FieldSet<Options>& f) {
    f.Field("lable", &Options::lable);
    f.Field("soundNotice", &Options::soundNotice);
    f.Field("vibrationNotice", &Options::vibrationNotice);
    f.Field("closeButton", &Options::closeButton);
    f.Field("vibration", &Options::vibration);
    f.Field("sound", &Options::sound);
    f.Field("musicNotice", &Options::musicNotice);
    f.Field("music", &Options::music);
}

void Options::Init() {
    if (!lable || !soundNotice || !vibrationNotice || !closeButton || !vibration || !sound)
        throw std::logic_error("Options '" + gameObject().Path() +
                               "': lable, soundNotice, vibrationNotice, closeButton, vibration and sound must be set");
    if (!wired) {
        wired = true;
        closeButton->onClick.Add(this, &Options::Hide);
    }
    vibration->Init();
    sound->Init();
    if (!musicNotice || !music)
        throw std::logic_error("Options '" + gameObject().Path() + "': musicNotice and music must be set");
    music->Init();
    musicNotice->text = Loc::Text("MUSIC");
    lable->text = Loc::Text("OPTIONS");
    soundNotice->text = Loc::Text("SOUND");
    vibrationNotice->text = Loc::Text("VIBRO");
}

void Options::Show() {
    engine::Debug::Log("Show");
    Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kWindowOpen);
    gameObject().SetActive(true);
}

void Options::Hide() {
    CloseClicked.Raise();
    gameObject().SetActive(false);
}

}  // namespace Zelvo::MainUI
