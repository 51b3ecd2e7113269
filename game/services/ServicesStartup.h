#pragma once
// Bringing up the outside services at the menu's start-up: make sure the ad facade exists, wait
// until its SDK reports that it is initialised and then 2 s of real time (both unaffected by
// the time scale), then create the analytics services. A menu entry runs it as a step of its
// start-up:  co_await StartRoutine(Zelvo::InitOutsideServices());
// If the SDK never reports, the routine waits for ever.
#include "engine/core/Routine.h"

namespace Zelvo {

engine::Routine InitOutsideServices();

}  // namespace Zelvo
