#pragma once
// Routines: multi-frame work written as C++20 coroutines. A routine runs its first segment inside
// StartRoutine and then resumes after the wait it awaits is over, each frame after Update.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/SmallPool.h"

namespace engine {

struct RoutineState;

enum class WaitKind { None, Seconds, Realtime, NextFrame, Until, Routine };

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    double until = 0;      // scaled or real time at which the wait ends
    uint64_t frame = 0;    // frame in which the routine suspended
    std::function<bool()> predicate;
    std::shared_ptr<RoutineState> other;
};

// Shared between the scheduler and handles: lets a handle ask whether its routine finished.
struct RoutineState {
    bool done = false;
    uint64_t id = 0;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
        // Routine frames come from the recycled small blocks: starting one per event is free.
        static void* operator new(std::size_t size) { return pool::Allocate(size); }
        static void operator delete(void* p, std::size_t size) noexcept { pool::Free(p, size); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle) handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }

    Handle Release() { return std::exchange(handle, {}); }
    explicit operator bool() const { return static_cast<bool>(handle); }

private:
    Handle handle;
};

// Identifies a started routine; awaiting it waits until that routine has finished or stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state(std::move(s)) {}
    bool IsRunning() const { return state && !state->done; }
    uint64_t Id() const { return state ? state->id : 0; }
    explicit operator bool() const { return static_cast<bool>(state); }
    const std::shared_ptr<RoutineState>& State() const { return state; }

    bool await_ready() const noexcept { return !IsRunning(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

private:
    std::shared_ptr<RoutineState> state;
};

// Waits `seconds` of scaled game time (frozen while the time scale is 0).
struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits `seconds` of real (unscaled) time.
struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes in the first frame (after this one) in which the predicate holds. A predicate that
// captures anything with a destructor is made before the co_await, as a named local: GCC 12
// destroys such a lambda twice when it is a temporary of the co_await expression.
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

}  // namespace engine
