/*
 * Lets the player change sound, music, vibration and language, keeping each choice in the profile.
 * The profile is the single source of truth: a toggle flips its value there, saves, and then
 * derives both the effect and the icon from it. The language switch also updates Loc and raises
 * Changed, on which the window redraws its own texts at once. The rest of the scene follows when
 * the window is hidden, through a reload. Options::Init initialises the toggles, which also
 * applies the saved settings.
 */
#include "game/menu/Options.h"

#include <stdexcept>

#include "engine/audio/AudioListener.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/device/Vibrator.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/common/Loc.h"
#include "game/menu/halvane/LocalizedText.h"
#include "game/profile/Persistent.h"
#include "game/sound/SoundBoard.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::Options, "Options");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::Sound, "Sound");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::Vibration, "VibrationToggle");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::Music, "MusicToggle");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::LanguageSwitch, "LanguageSwitch");

namespace Zelvo::MainUI {

// ---- toggles

void CustomToggle::Init() {
    UpdateButton();
    // Applied at start-up too, so the saved choice takes effect without the player touching the
    // toggle.
    ApplySetting();
    if (!wired) {
        wired = true;
        button->onClick.Add(this, &CustomToggle::OnClick);
    }
}

void CustomToggle::OnClick() {
    // The switch has to come first: the two calls after it read the new value through IsTurnedOn.
    // If sound was on, SwitchValue stores false, the volume becomes 0 and the off icon shows.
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

// Music is switched in the sound board and not through the listener's volume, so it can be off
// while other sounds are still heard.
void Music::ApplySetting() { engine::Engine::Current().Service<Zelvo::Sound::SoundBoard>().SetMusicEnabled(IsTurnedOn()); }

void Vibration::SwitchValue() {
    PlayerData& p = Persistent::PlayerData();
    p.vibration = !p.vibration;
    Persistent::Save();
}

bool Vibration::IsTurnedOn() const { return Persistent::PlayerData().vibration; }

void Vibration::ApplySetting() {
    // There is no lasting device state to set here: turned on means one short pulse as feedback,
    // turned off means nothing happens.
    if (IsTurnedOn()) engine::Vibrator::Vibrate(feedbackMilliseconds);
}

// ---- language

void LanguageSwitch::Describe(engine::FieldSet<LanguageSwitch>& f) {
    f.Field("button", &LanguageSwitch::button).Required();
    f.Field("label", &LanguageSwitch::label).Required();
}

void LanguageSwitch::Init() {
    UpdateLabel();
    if (!wired) {
        wired = true;
        button->onClick.Add(this, &LanguageSwitch::OnClick);
    }
}

void LanguageSwitch::UpdateLabel() { label->text = Halvane::Localization::SupportedLangs::NativeName(Loc::Language()); }

void LanguageSwitch::OnClick() {
    const std::string next = Halvane::Localization::SupportedLangs::Next(Loc::Language());
    PlayerData& p = Persistent::PlayerData();
    p.language = next;
    Persistent::Save();
    // Must precede UpdateLabel, which reads the language back from Loc, and Changed, whose
    // subscriber fetches its texts in the new language.
    Loc::SetLanguage(next);
    UpdateLabel();
    Changed.Raise();
}

// ---- window

void Options::Describe(engine::FieldSet<Options>& f) {
    f.Field("lable", &Options::lable).Required();
    f.Field("soundNotice", &Options::soundNotice).Required();
    f.Field("vibrationNotice", &Options::vibrationNotice).Required();
    f.Field("closeButton", &Options::closeButton).Required();
    f.Field("vibration", &Options::vibration).Required();
    f.Field("sound", &Options::sound).Required();
    f.Field("musicNotice", &Options::musicNotice).Required();
    f.Field("music", &Options::music).Required();
    f.Field("languageNotice", &Options::languageNotice);
    f.Field("language", &Options::language);
}

void Options::Init() {
    // The negations turn both pointers into booleans, so this is true when exactly one is set.
    // Both present or both absent passes; a switch without its caption throws before anything is
    // wired.
    if (!language != !languageNotice)
        throw std::logic_error("Options '" + gameObject().Path() + "': language and languageNotice go together");
    if (!wired) {
        wired = true;
        closeButton->onClick.Add(this, &Options::Hide);
        // Connected once together with the close button; a second subscription would redraw the
        // texts twice for each change.
        if (language) language->Changed.Add(this, &Options::OnLanguageChanged);
    }
    vibration->Init();
    sound->Init();
    music->Init();
    if (language) language->Init();
    ShowTexts();
}

void Options::ShowTexts() {
    lable->text = Loc::Text("OPTIONS");
    musicNotice->text = Loc::Text("MUSIC");
    soundNotice->text = Loc::Text("SOUND");
    vibrationNotice->text = Loc::Text("VIBRO");
    if (languageNotice) languageNotice->text = Loc::Text("LANGUAGE");
}

void Options::OnLanguageChanged() {
    // Only remembered here. Reloading at once would close the window under the player, who may
    // still be stepping through the languages.
    languageChanged = true;
    ShowTexts();
    // ShowTexts covers the captions held as fields; other localized captions below this object
    // refresh themselves.
    for (auto* caption : GetComponentsInChildren<Halvane::Localization::LocalizedText>()) caption->Refresh();
}

void Options::Show() {
    engine::Debug::Log("Show");
    Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kWindowOpen);
    gameObject().SetActive(true);
}

void Options::Hide() {
    // Raised before the window is switched off, so the main screen is told to show first.
    CloseClicked.Raise();
    gameObject().SetActive(false);
    // Texts outside this window were set in the old language, and loading the active scene again
    // rebuilds them. Several presses still cause one reload, and so does a full round back to the
    // first language, because the flag records that a change happened and not which one.
    if (languageChanged) {
        languageChanged = false;
        engine::SceneManager::LoadScene(engine::Engine::Current().ActiveScene().name);
    }
}

}  // namespace Zelvo::MainUI

// ---- field descriptions

void Zelvo::MainUI::Sound::Describe(engine::FieldSet<Sound>& f) { DescribeToggle(f); }

void Zelvo::MainUI::Music::Describe(engine::FieldSet<Music>& f) { DescribeToggle(f); }

void Zelvo::MainUI::Vibration::Describe(engine::FieldSet<Vibration>& f) { DescribeToggle(f); }
