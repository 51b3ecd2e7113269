/*
 * Drives the vibration component through the events of a fake avatar and reads the resulting
 * device calls from a recording backend. Activation switches the pulses on and off, eating
 * triggers them, and death or deactivation cancels them.
 */
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/device/Vibrator.h"
#include "game/common/Vibration.h"
#include "tests/support/Fixtures.h"

namespace {

// Stands in for the avatar: the three events the vibration follows.
class FakeAvatar : public engine::Component {
public:
    engine::Event<float> Ate;
    engine::Event<FakeAvatar&> Died;
    engine::Event<bool> Activated;
};

class VibrationTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        auto backend = std::make_unique<engine::RecordingVibrator>();
        // The raw pointer is taken before the move, since the Vibrator owns the recorder
        // afterwards; it must not be used once TearDown has replaced the backend.
        recorder = backend.get();
        engine::Vibrator::SetBackend(std::move(backend));
    }
    void TearDown() override { engine::Vibrator::SetBackend(nullptr); }
    engine::RecordingVibrator* recorder = nullptr;
};

TEST_F(VibrationTest, PulsesWhileTheAvatarIsActive) {
    engine::GameObject* o = engine::GameObject::Create("Player");
    auto* avatar = o->AddComponent<FakeAvatar>();
    auto* vibration = o->AddComponent<Vibration>();
    vibration->Init<FakeAvatar>();
    EXPECT_EQ(vibration->Avatar(), avatar);

    avatar->Ate.Raise(5);
    EXPECT_EQ(recorder->VibrateCount(), 0u) << "off until the avatar is activated";

    avatar->Activated.Raise(true);
    avatar->Ate.Raise(5);
    avatar->Ate.Raise(12);
    using Call = engine::VibrationCall;
    // Eating 5 and eating 12 give the same pulse of 10, so the amount eaten has no influence on
    // it.
    EXPECT_EQ(recorder->Calls(), (std::vector<Call>{{Call::Kind::Vibrate, 10}, {Call::Kind::Vibrate, 10}}));

    avatar->Died.Raise(*avatar);
    EXPECT_EQ(recorder->CancelCount(), 1u);
    avatar->Activated.Raise(false);
    EXPECT_EQ(recorder->CancelCount(), 2u);
    avatar->Ate.Raise(3);
    EXPECT_EQ(recorder->VibrateCount(), 2u) << "no pulses once deactivated";
}

TEST_F(VibrationTest, WithoutAnAvatarNothingIsFollowed) {
    auto* vibration = engine::GameObject::Create("x")->AddComponent<Vibration>();
    vibration->Init<FakeAvatar>();
    EXPECT_EQ(vibration->Avatar(), nullptr);
    // Even a direct Play stays silent here, because no avatar has switched the vibration on.
    vibration->Play(1);
    EXPECT_EQ(recorder->VibrateCount(), 0u);
}

}  // namespace
