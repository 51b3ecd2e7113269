#pragma once
// The options window with the sound, music and vibration switches. Each switch shows an "on" or an
// "off" icon; a click flips the profile's setting, saves, applies it and updates the icon.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/data/Fields.h"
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
        f.Field("button", &CustomToggle::button);
        f.Field("OnIcon", &CustomToggle::OnIcon);
        f.Field("OffIcon", &CustomToggle::OffIcon);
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
    static void Describe(engine::FieldSet<Sound>& f) { DescribeToggle(f); }
};

// The music switch: the menu and battle loops play while it is on.
class Music final : public CustomToggle {
public:
    void SwitchValue() override;
    bool IsTurnedOn() const override;
    void ApplySetting() override;
    static void Describe(engine::FieldSet<Music>& f) { DescribeToggle(f); }
};

// With vibration on, applying it vibrates the device once as feedback.
class Vibration final : public CustomToggle {
public:
    void SwitchValue() override;
    bool IsTurnedOn() const override;
    void ApplySetting() override;
    static void Describe(engine::FieldSet<Vibration>& f) { DescribeToggle(f); }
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

    engine::Event<> CloseClicked;

    void Init();
    void Show();
    // Raises CloseClicked, then deactivates the window.
    void Hide();

    static void Describe(engine::FieldSet<Options>& f);

private:
    bool wired = false;
};

}  // namespace Zelvo::MainUI
