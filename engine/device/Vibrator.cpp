/*
 * Passes vibration requests to one replaceable backend, held in a static that starts out as a
 * RecordingVibrator. That recorder keeps recent calls in a ring, and its totals still count calls
 * the ring has overwritten.
 */
#include "engine/device/Vibrator.h"

namespace engine {

namespace {
std::unique_ptr<VibratorBackend>& Current() {
    static std::unique_ptr<VibratorBackend> backend = std::make_unique<RecordingVibrator>();
    return backend;
}
}  // namespace

void RecordingVibrator::Record(const VibrationCall& call) {
    if (ring.size() < kHistory) ring.push_back(call);
    else ring[next] = call;
    // While the ring fills, next runs along with its size. At 256 entries it wraps to 0, which is
    // then the oldest entry and the next to be replaced.
    next = (next + 1) % kHistory;
    if (call.kind == VibrationCall::Kind::Vibrate) {
        ++vibrations;
        totalMs += call.milliseconds;
    } else {
        ++cancels;
    }
}

std::vector<VibrationCall> RecordingVibrator::Calls() const {
    if (ring.size() < kHistory) return ring;
    // In a full ring next marks the oldest entry: with next at 3 the order is 3 to 255, then 0 to
    // 2.
    std::vector<VibrationCall> out(ring.begin() + static_cast<std::ptrdiff_t>(next), ring.end());
    out.insert(out.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(next));
    return out;
}

void RecordingVibrator::Clear() {
    ring.clear();
    next = 0;
    vibrations = cancels = 0;
    totalMs = 0;
}

void Vibrator::Vibrate(int milliseconds) {
    // Stopped before the backend, so such a call is not recorded either.
    if (milliseconds <= 0) return;
    Current()->Vibrate(milliseconds);
}

void Vibrator::Cancel() { Current()->Cancel(); }

bool Vibrator::HasVibrator() { return Current()->HasVibrator(); }

void Vibrator::SetBackend(std::unique_ptr<VibratorBackend> backend) {
    Current() = backend ? std::move(backend) : std::make_unique<RecordingVibrator>();
}

VibratorBackend& Vibrator::Backend() { return *Current(); }

}  // namespace engine
