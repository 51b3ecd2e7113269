#pragma once
// The device vibrator: vibrate for a number of milliseconds, cancel. Every call is recorded
// (a bounded history plus totals) so headless runs and tests can see what the game asked for;
// the window build installs a backend that also drives a rumble device when one is present.
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct VibrationCall {
    enum class Kind { Vibrate, Cancel };
    Kind kind = Kind::Vibrate;
    int milliseconds = 0;  // 0 for a cancel
    friend bool operator==(const VibrationCall&, const VibrationCall&) = default;
};

class VibratorBackend {
public:
    virtual ~VibratorBackend() = default;
    virtual bool HasVibrator() const = 0;
    virtual void Vibrate(int milliseconds) = 0;
    virtual void Cancel() = 0;
};

// Records only (no hardware). Keeps the last kHistory calls; the totals count all of them.
class RecordingVibrator : public VibratorBackend {
public:
    static constexpr size_t kHistory = 256;
    RecordingVibrator() { ring.reserve(kHistory); }

    bool HasVibrator() const override { return false; }
    void Vibrate(int milliseconds) override { Record({VibrationCall::Kind::Vibrate, milliseconds}); }
    void Cancel() override { Record({VibrationCall::Kind::Cancel, 0}); }

    // The kept calls, oldest first.
    std::vector<VibrationCall> Calls() const;
    uint64_t VibrateCount() const { return vibrations; }
    uint64_t CancelCount() const { return cancels; }
    int64_t TotalMilliseconds() const { return totalMs; }
    void Clear();

protected:
    void Record(const VibrationCall& call);

private:
    std::vector<VibrationCall> ring;
    size_t next = 0;
    uint64_t vibrations = 0, cancels = 0;
    int64_t totalMs = 0;
};

class Vibrator {
public:
    // A duration of 0 or less does nothing.
    static void Vibrate(int milliseconds);
    static void Cancel();
    static bool HasVibrator();

    // nullptr goes back to the default (a RecordingVibrator).
    static void SetBackend(std::unique_ptr<VibratorBackend> backend);
    static VibratorBackend& Backend();
};

}  // namespace engine
