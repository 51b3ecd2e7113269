#pragma once
// Everything game code needs from the device: memory size, reachability, web addresses,
// vibration and the on-screen keyboard.
#include "engine/device/Application.h"
#include "engine/device/NetworkState.h"
#include "engine/device/SystemInfo.h"
#include "engine/device/TouchScreenKeyboard.h"
#include "engine/device/Vibrator.h"
