/*
 * Fills in the wait record in a suspending coroutine's promise: what kind of wait it is, the frame
 * it began in, and the deadline, predicate or other routine that ends it. Nothing is resumed here.
 */
#include "engine/core/Routine.h"

#include "engine/core/Engine.h"

namespace engine {
namespace {
RoutineWait& WaitOf(Routine::Handle h) { return h.promise().wait; }
uint64_t Frame() { return Engine::Current().time.frameCount; }
}  // namespace

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    auto& w = WaitOf(h);
    w.kind = WaitKind::Seconds;
    // At scaled time 10 with seconds = 2.5, the wait ends at 12.5.
    w.until = Engine::Current().time.time + seconds;
    w.frame = Frame();
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    auto& w = WaitOf(h);
    w.kind = WaitKind::Realtime;
    w.until = Engine::Current().time.unscaledTime + seconds;
    w.frame = Frame();
}

void NextFrame::await_suspend(Routine::Handle h) const {
    auto& w = WaitOf(h);
    w.kind = WaitKind::NextFrame;
    w.frame = Frame();
}

void WaitUntil::await_suspend(Routine::Handle h) {
    auto& w = WaitOf(h);
    w.kind = WaitKind::Until;
    w.predicate = std::move(predicate);
    w.frame = Frame();
}

void RoutineHandle::await_suspend(Routine::Handle h) const {
    auto& w = WaitOf(h);
    w.kind = WaitKind::Routine;
    // Not null here, because await_ready lets only a running routine suspend its awaiter.
    w.other = state;
    w.frame = Frame();
}

}  // namespace engine
