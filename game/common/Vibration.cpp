/*
 * Pulses the device only while the last Activated call was true; before any such call Play does
 * nothing.
 */
#include "game/common/Vibration.h"

#include "engine/device/Vibrator.h"

void Vibration::Play(float) {
    if (vibrating) engine::Vibrator::Vibrate(pulseMilliseconds);
}

void Vibration::Activated(bool active) {
    vibrating = active;
    if (!active) engine::Vibrator::Cancel();
}

void Vibration::Cansel() { engine::Vibrator::Cancel(); }
