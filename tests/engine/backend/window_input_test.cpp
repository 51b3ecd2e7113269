// Window input: SDL events into engine::InputState (no window needed: events are made by hand).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/backend/window/SdlInput.h"

namespace {

using engine::InputState;
using engine::KeyCode;
using engine::Vector2;
using engine::backend::SdlInput;
using engine::backend::VirtualFinger;

// Value initialisation zeroes the whole event, so fields that are not set here hold no leftovers.
SDL_Event Key(bool down, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// SDL_Event is a union, so only the member that belongs to the event type is filled. Coordinates
// are in window points with y growing downwards, and `which` tells a real mouse from one SDL
// derives from touches.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.which = which;
    } else {
        e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}
// SDL gives finger positions as fractions of the window, 0 to 1 from the top-left corner.
SDL_Event Touch(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x, e.tfinger.y = y;
    return e;
}

// One frame: the events, then what the engine makes of them at the start of its frame.
struct Frame {
    SdlInput& in;
    InputState& state;
    // The order matters: all events are handled first, EndEvents closes the batch, and BeginFrame
    // then makes presses and releases visible for one frame. An empty list is useful too, since a
    // steering finger moves on without new events.
    void operator()(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events) in.Handle(e, state);
        in.EndEvents(state);
        state.BeginFrame();
    }
};

// Several SDL keys may share one engine key, as Return and keypad Enter do, and a key without a
// counterpart maps to None.
TEST(SdlKeys, MapToEngineKeys) {
    const std::pair<SDL_Keycode, KeyCode> cases[] = {
        {SDLK_a, KeyCode::A},           {SDLK_z, KeyCode::Z},           {SDLK_0, KeyCode::Alpha0},
        {SDLK_9, KeyCode::Alpha9},      {SDLK_F1, KeyCode::F1},         {SDLK_F12, KeyCode::F12},
        {SDLK_BACKQUOTE, KeyCode::BackQuote}, {SDLK_ESCAPE, KeyCode::Escape}, {SDLK_AC_BACK, KeyCode::Escape},
        {SDLK_RETURN, KeyCode::Return}, {SDLK_KP_ENTER, KeyCode::Return}, {SDLK_UP, KeyCode::UpArrow},
        {SDLK_LEFT, KeyCode::LeftArrow}, {SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_SPACE, KeyCode::Space},
        {SDLK_CAPSLOCK, KeyCode::None},
    };
    for (auto [sdl, key] : cases) EXPECT_EQ(engine::backend::KeyFromSdl(sdl), key) << SDL_GetKeyName(sdl);
}

TEST(SdlInputTest, MouseIsThePointerInDrawablePixelsFromTheBottomLeft) {
    SdlInput in;
    InputState state;
    in.SetSurface(400, 300, 800, 600);  // a high-DPI window: two pixels per point
    Frame frame{in, state};
    frame({Mouse(SDL_MOUSEBUTTONDOWN, 100, 50)});
    EXPECT_TRUE(state.pointerPressed);
    // (100, 50) doubles to (200, 100) in drawable pixels, and flipping y in a height of 600 gives
    // 500.
    EXPECT_EQ(state.pointerPosition, Vector2(200, 500));
    frame({Mouse(SDL_MOUSEMOTION, 150, 300)});
    EXPECT_TRUE(state.pointerHeld);
    // y = 300 is the bottom edge of the window: 600 pixels down from the top, so 0 from the
    // bottom.
    EXPECT_EQ(state.pointerPosition, Vector2(300, 0));
    frame({Mouse(SDL_MOUSEBUTTONUP, 150, 300)});
    EXPECT_TRUE(state.pointerReleased);
    EXPECT_EQ(state.touches, 0) << "a mouse is not a touch";
    // Mouse events SDL makes up from touches are not a second pointer.
    frame({Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID)});
    // The real button went up in the frame before, so a held pointer could only come from the
    // touch-made event.
    EXPECT_FALSE(state.pointerHeld);
}

TEST(SdlInputTest, FirstFingerIsThePointerAndEveryFingerCounts) {
    SdlInput in;
    InputState state;
    in.SetSurface(500, 1000, 500, 1000);
    Frame frame{in, state};
    frame({Touch(SDL_FINGERDOWN, 7, 0.5f, 0.25f)});
    EXPECT_TRUE(state.pointerPressed);
    // 0.5 of 500 is 250. A quarter down from the top of 1000 leaves 750 from the bottom.
    EXPECT_EQ(state.pointerPosition, Vector2(250, 750));
    EXPECT_EQ(state.touches, 1);
    // Three more fingers: the console's four-finger touch; the pointer stays with the first.
    frame({Touch(SDL_FINGERDOWN, 8, 0.1f, 0.1f), Touch(SDL_FINGERDOWN, 9, 0.2f, 0.1f), Touch(SDL_FINGERDOWN, 10, 0.3f, 0.1f),
           Touch(SDL_FINGERMOTION, 8, 0.9f, 0.9f)});
    EXPECT_EQ(state.touches, 4);
    // Finger 8 moved in this frame, but the pointer belongs to finger 7 and stays where that one
    // is.
    EXPECT_EQ(state.pointerPosition, Vector2(250, 750));
    frame({Touch(SDL_FINGERMOTION, 7, 0.6f, 0.5f)});
    EXPECT_EQ(state.pointerPosition, Vector2(300, 500));
    frame({Touch(SDL_FINGERUP, 7, 0.6f, 0.5f)});
    // Lifting the first finger releases the pointer even though three fingers are still down.
    EXPECT_TRUE(state.pointerReleased);
    EXPECT_EQ(state.touches, 3);
    frame({Touch(SDL_FINGERUP, 8, 0, 0), Touch(SDL_FINGERUP, 9, 0, 0), Touch(SDL_FINGERUP, 10, 0, 0)});
    EXPECT_EQ(state.touches, 0);
    EXPECT_FALSE(state.pointerHeld);
}

TEST(SdlInputTest, KeysReachTheEngineOnceWithoutRepeats) {
    SdlInput in;
    InputState state;
    Frame frame{in, state};
    frame({Key(true, SDLK_BACKQUOTE)});
    EXPECT_TRUE(state.keysPressed[static_cast<size_t>(KeyCode::BackQuote)]);
    frame({Key(true, SDLK_BACKQUOTE, true)});
    EXPECT_FALSE(state.keysPressed[static_cast<size_t>(KeyCode::BackQuote)]) << "auto-repeat is not a new press";
    // The repeat must not end the hold either: only the one-frame pressed flag goes away.
    EXPECT_TRUE(state.keysHeld[static_cast<size_t>(KeyCode::BackQuote)]);
    frame({Key(false, SDLK_BACKQUOTE)});
    EXPECT_TRUE(state.keysReleased[static_cast<size_t>(KeyCode::BackQuote)]);
}

TEST(SdlInputTest, SteeringKeysDriveAVirtualFingerThroughThePointer) {
    SdlInput in;
    InputState state;
    in.SetSurface(1000, 2000, 1000, 2000);
    Frame frame{in, state};
    // Start point and reach are asked from the class, so the expectations below hold for whatever
    // layout it chooses.
    const Vector2 start = VirtualFinger::StartPoint(1000, 2000);
    const float reach = VirtualFinger::Reach(1000, 2000);

    // Pressed where the joystick starts...
    frame({Key(true, SDLK_d)});
    EXPECT_TRUE(state.pointerPressed);
    EXPECT_EQ(state.pointerPosition, start);
    EXPECT_TRUE(state.keysHeld[static_cast<size_t>(KeyCode::D)]) << "the key itself also reaches the game";
    // ...then dragged by the direction.
    frame({});
    EXPECT_TRUE(state.pointerHeld);
    EXPECT_FALSE(state.pointerPressed);
    EXPECT_EQ(state.pointerPosition, start + Vector2(reach, 0));
    // Another key: the finger lifts for a frame and goes down afresh (a game that missed the
    // first press, during a countdown, sees this one), then follows both keys.
    frame({Key(true, SDLK_UP)});
    EXPECT_TRUE(state.pointerReleased);
    frame({});
    EXPECT_TRUE(state.pointerPressed);
    EXPECT_EQ(state.pointerPosition, start);
    frame({});
    // Two keys give the direction (1, 1), which is shortened to length 1. A reach of 100 would
    // move the finger about 70.7 along each axis, so a diagonal is no longer than a straight push.
    const float d = reach / std::sqrt(2.0f);
    EXPECT_NEAR(state.pointerPosition.x, start.x + d, 1e-3);
    EXPECT_NEAR(state.pointerPosition.y, start.y + d, 1e-3);
    // A hovering mouse does not move the steering finger.
    frame({Mouse(SDL_MOUSEMOTION, 5, 5)});
    EXPECT_NEAR(state.pointerPosition.x, start.x + d, 1e-3);
    // Released when the keys let go.
    frame({Key(false, SDLK_d), Key(false, SDLK_UP)});
    EXPECT_TRUE(state.pointerReleased);
    frame({});
    EXPECT_FALSE(state.pointerHeld);
}

TEST(SdlInputTest, BlockedSteeringLeavesTheFingerUpButTheKeysReachTheGame) {
    SdlInput in;
    InputState state;
    in.SetSurface(1000, 2000, 1000, 2000);
    Frame frame{in, state};
    frame({Key(true, SDLK_RIGHT)});
    ASSERT_TRUE(state.pointerPressed);
    // A window opens: the held key lets go of the finger, arrows still arrive as keys (focus).
    in.SetSteeringBlocked(true);
    frame({});
    EXPECT_TRUE(state.pointerReleased);
    frame({Key(true, SDLK_DOWN)});
    EXPECT_FALSE(state.pointerHeld);
    EXPECT_TRUE(state.keysPressed[static_cast<size_t>(KeyCode::DownArrow)]);
    // The window closes: the keys still held steer again.
    in.SetSteeringBlocked(false);
    frame({});
    EXPECT_TRUE(state.pointerPressed);
}

TEST(SdlInputTest, ARealPointerTakesOverFromTheVirtualFinger) {
    SdlInput in;
    InputState state;
    in.SetSurface(1000, 2000, 1000, 2000);
    Frame frame{in, state};
    frame({Key(true, SDLK_LEFT)});
    frame({});
    // The takeover below proves something only if the virtual finger is really down at this point.
    ASSERT_TRUE(in.VirtualFingerState().Active());
    frame({Mouse(SDL_MOUSEBUTTONDOWN, 100, 100)});
    // The finger gives way in the same frame as the click, and the pointer reports a new press at
    // the mouse, not a drag from the steering position.
    EXPECT_FALSE(in.VirtualFingerState().Active());
    EXPECT_TRUE(state.pointerPressed) << "the mouse press is a fresh press";
    // y is flipped in a height of 2000: 2000 - 100 = 1900.
    EXPECT_EQ(state.pointerPosition, Vector2(100, 1900));
    frame({});
    EXPECT_EQ(state.pointerPosition, Vector2(100, 1900)) << "the held key no longer steers";
    // The release gets a frame of its own before the finger presses again, so the game sees two
    // separate touches.
    frame({Mouse(SDL_MOUSEBUTTONUP, 100, 100)});
    EXPECT_TRUE(state.pointerReleased);
    frame({});
    EXPECT_TRUE(state.pointerPressed) << "the still-held key steers again once the mouse is up";
}

TEST(SdlInputTest, StickDirectionWithADeadZone) {
    VirtualFinger finger;
    InputState state;
    // This drives the finger directly, without SDL events. The vector is about 0.14 long, too
    // short to count as a direction.
    finger.Update(Vector2(0.1f, 0.1f), 100, 100, false, state);
    EXPECT_FALSE(finger.Active()) << "inside the dead zone";
    // The first update with a direction only presses at the start point. The drag comes with the
    // second one.
    finger.Update(Vector2(0, -3), 100, 100, false, state);
    state.BeginFrame();
    EXPECT_TRUE(state.pointerPressed);
    finger.Update(Vector2(0, -3), 100, 100, false, state);
    // (0, -3) becomes (0, -1), so the finger ends exactly one reach below its start.
    EXPECT_EQ(state.pointerPosition, VirtualFinger::StartPoint(100, 100) + Vector2(0, -VirtualFinger::Reach(100, 100)))
        << "longer than 1 is cut to 1";
}

TEST(SdlInputTest, FocusLossReleasesEverything) {
    SdlInput in;
    InputState state;
    Frame frame{in, state};
    // Mouse, key and finger all go down in one frame, so one call has to let go of three kinds of
    // input.
    frame({Mouse(SDL_MOUSEBUTTONDOWN, 1, 1), Key(true, SDLK_w), Touch(SDL_FINGERDOWN, 1, 0.5f, 0.5f)});
    in.ReleaseAll(state);
    // The frame is finished by hand in the same order as in Frame. EndEvents must find W no longer
    // held, or it would put the steering finger down again.
    in.EndEvents(state);
    state.BeginFrame();
    EXPECT_TRUE(state.pointerReleased);
    EXPECT_FALSE(state.keysHeld[static_cast<size_t>(KeyCode::W)]);
    EXPECT_EQ(state.touches, 0);
    EXPECT_FALSE(in.VirtualFingerState().Active());
}

}  // namespace
