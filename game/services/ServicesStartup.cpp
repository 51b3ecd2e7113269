/*
 * A coroutine that brings the services up in a fixed order: ads, attribution, app activation and
 * last the event reporting.
 */
#include "game/services/ServicesStartup.h"

#include "game/services/AdMediation.h"
#include "game/services/AttributionMetrics.h"
#include "game/services/Metrics.h"

namespace Zelvo {

engine::Routine InitOutsideServices() {
    AdMediation::Instance().EnsureInit();
    // The condition is polled, so the menu keeps running meanwhile.
    co_await engine::WaitUntil([] { return AdMediation::Instance().InitComlite(); });
    co_await engine::WaitForSecondsRealtime(2.0f);
    (void)AttributionMetrics::Instance();
    AppActivation::Instance().EnsureInit();
    Metrics::Instance().EnsureInit();
}

}  // namespace Zelvo
