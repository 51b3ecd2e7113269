#pragma once
// The options window with the sound, music and vibration switches. Each switch shows an "on" or an
// "off" icon; a click flips the profile's setting, saves, applies it and updates the icon.
// The options window with the sound and vibration switches and the language switch. Each on/off
// switch shows an "on" or an "off" icon; a click flips the profile's setting, saves, applies it
// and updates the icon. The language switch names the language in use by its own name; a click
// picks the next one (see LanguageSwitch).
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"
#include "engine/ui/Selectable.h"

namespace engine {
class Text;
}  // namespace engine

namespace Zelvo::MainUI {

class CustomToggle : public engine::Component {
public:
    static constexpr int feedbackMilliseconds = 200;

    // ---- scene data
    engine::Button* button = nullptr;
    engine::GameObject* OnIcon = nullptr;
    engine::GameObject* OffIcon = nullptr;

    virtual void SwitchValue() = 0;
    virtual bool IsTurnedOn() const = 0;
    virtual void ApplySetting() = 0;

    // Shows the icon of the setting, applies it, and listens to clicks.
    void Init();
    void UpdateButton();

protected:
    CustomToggle() = default;
    template <class T>
    static void DescribeToggle(engine::FieldSet<T>& f) {
        f.Field("button", &CustomToggle::button).Required();
        f.Field("OnIcon", &CustomToggle::OnIcon).Required();
        f.Field("OffIcon", &CustomToggle::OffIcon).Required();
    }

private:
    void OnClick();
    bool wired = false;
};

// Master volume 1 with sound on, 0 with it off.
class Sound final : public CustomToggle {
public:
    void SwitchValue() override;
    bool IsTurnedOn() const override;
    void ApplySetting() override;
    static void Describe(engine::FieldSet<Sound>& f);
};

// The music switch: the menu and battle loops play while it is on.
class Music final : public CustomToggle {
public:
    void SwitchValue() override;
    bool IsTurnedOn() const override;
    void ApplySetting() override;
    static void Describe(engine::FieldSet<Music>& f);
};

// With vibration on, applying it vibrates the device once as feedback.
class Vibration final : public CustomToggle {
public:
    void SwitchValue() override;
    bool IsTurnedOn() const override;
    void ApplySetting() override;
    static void Describe(engine::FieldSet<Vibration>& f);
};

// The language row's switch: its label shows the language of the texts by its own name
// ("English", "Русский"). A click picks the next supported language, stores it in the profile
// (its `language` key) and switches the texts to it at once; Changed follows.
class LanguageSwitch : public engine::Component {
public:
    // ---- scene data
    engine::Button* button = nullptr;
    engine::Text* label = nullptr;

    engine::Event<> Changed;

    void Init();
    void UpdateLabel();

    static void Describe(engine::FieldSet<LanguageSwitch>& f);

private:
    void OnClick();
    bool wired = false;
};

class Options : public engine::Component {
public:
    // ---- scene data
    engine::Text* lable = nullptr;
    engine::Text* soundNotice = nullptr;
    engine::Text* vibrationNotice = nullptr;
    engine::Button* closeButton = nullptr;
    Vibration* vibration = nullptr;
    Sound* sound = nullptr;
    engine::Text* musicNotice = nullptr;
    Music* music = nullptr;
    // The language row (optional: a layout without it has no language switch).
    engine::Text* languageNotice = nullptr;
    LanguageSwitch* language = nullptr;

    engine::Event<> CloseClicked;

    void Init();
    void Show();
    // Raises CloseClicked, then deactivates the window. When the language was switched while it
    // was open, the scene loads again so that every screen shows the new language.
    void Hide();

    static void Describe(engine::FieldSet<Options>& f);

private:
    // The window's own texts in the current language.
    void ShowTexts();
    void OnLanguageChanged();
    bool wired = false;
    bool languageChanged = false;
};

}  // namespace Zelvo::MainUI
