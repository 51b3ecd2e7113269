#pragma once
// The action buttons of the avatars screen and its two small texts. Each button component sits
// on the object of its engine button, relays its clicks as `Clicked` and shows its own state
// (a disabled buy button shows its price in red).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Zelvo::MainUI {

class AvatarScreenButton : public engine::Component {
public:
    engine::Text* label = nullptr;  // the caption
    engine::Button* button = nullptr;
    engine::Event<> Clicked;

    // Looks up the button (std::logic_error when the object has none), relays its clicks, then
    // OnInit and the state hook of the button's current interactable state. Once only.
    void Init();
    bool Interactable() const;
    void SetInteractable(bool value);
    void Active(bool active);

protected:
    AvatarScreenButton() = default;
    virtual void OnNonInteractive() {}
    virtual void OnInteractive() {}
    virtual void OnInit() {}

    // Defined with the members of the family (AvatarScreenButtons.cpp).
    template <class T>
    static void DescribeButton(engine::FieldSet<T>& f);
    engine::Text& Label() const;

private:
    bool initialized = false;
};

class SelectButton final : public AvatarScreenButton {
public:
    static void Describe(engine::FieldSet<SelectButton>& f);

protected:
    void OnInit() override;
};

class CurrencyBuyButton final : public AvatarScreenButton {
public:
    engine::Text* price = nullptr;
    engine::Color enableColor;
    engine::Color disableColor{1, 0, 0, 1};

    int Price() const { return priceValue; }
    void SetPrice(int value);

    static void Describe(engine::FieldSet<CurrencyBuyButton>& f);

protected:
    void OnInit() override;
    void OnInteractive() override;
    void OnNonInteractive() override;

private:
    engine::Text& PriceText() const;
    int priceValue = 0;
};

class RewardButton final : public AvatarScreenButton {
public:
    engine::Text* counter = nullptr;
    void SetInscription(int derived, int necessary);

    static void Describe(engine::FieldSet<RewardButton>& f);

protected:
    void OnInit() override;
};

class WatchAdButton final : public AvatarScreenButton {
public:
    static void Describe(engine::FieldSet<WatchAdButton>& f);

protected:
    void OnInit() override;
};

class RefuseButton final : public AvatarScreenButton {
public:
    static void Describe(engine::FieldSet<RefuseButton>& f);

protected:
    void OnInit() override;
};

// "reached/needed" under the avatar.
class DerivedNecessary final : public engine::Component {
public:
    engine::Text* text = nullptr;  // defaults to the text on this object
    void SetInscription(int derived, int necessary);
    void Active(bool active);
    static void Describe(engine::FieldSet<DerivedNecessary>& f);
};

// What the avatar on display requires.
class Description final : public engine::Component {
public:
    engine::Text* text = nullptr;  // defaults to the text on this object
    void SetText(const std::string& value);
    void Active(bool active);
    static void Describe(engine::FieldSet<Description>& f);
};

}  // namespace Zelvo::MainUI
