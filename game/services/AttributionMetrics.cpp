/*
 * Starts two outside SDKs, each from a component created on first use and kept across scene loads.
 * The attribution service registers itself as listener and logs what comes back. The activation
 * service reports the app as active, either at once or from a callback when the social SDK still
 * has to initialise.
 */
#include "game/services/AttributionMetrics.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/services/ServiceSettings.h"

GLOOPOLIS_COMPONENT(AttributionMetrics, "AttributionMetrics");
GLOOPOLIS_COMPONENT(AppActivation, "AppActivation");

// ---------------------------------------------------------------- attribution

AttributionMetrics& AttributionMetrics::Instance() {
    if (instance) return *instance;
    engine::Engine& e = engine::Engine::Current();
    engine::GameObject* object = e.CreateGameObject("AttributionMetrics");
    AttributionMetrics* service = engine::AddRegistered<AttributionMetrics>(*object);
    e.DontDestroyOnLoad(object);
    const Zelvo::ServiceSettings& settings = Zelvo::ServiceSettings::Current();
    Zelvo::AttributionSdk& sdk = Zelvo::AttributionSdk::Current();
    // The listener is handed over before StartSdk, so conversion data has a receiver from the
    // start.
    sdk.InitSdk(settings.attributionDevKey, settings.storeAppId, service);
    sdk.StartSdk();
    instance = service;
    return *service;
}

// The SDK was given a plain pointer to this component; removing it prevents callbacks into a
// destroyed object.
void AttributionMetrics::OnDestroy() { Zelvo::AttributionSdk::Current().RemoveListener(this); }

// Data that came is read into a map that nothing uses further.
void AttributionMetrics::onConversionDataSuccess(const std::string& conversionData) {
    Zelvo::AttributionSdk::Current().Log("didReceiveConversionData", conversionData);
    (void)Zelvo::AttributionSdk::CallbackStringToDictionary(conversionData);
}

void AttributionMetrics::onConversionDataFail(const std::string& error) {
    Zelvo::AttributionSdk::Current().Log("didReceiveConversionDataWithError", error);
}

void AttributionMetrics::onAppOpenAttribution(const std::string& attributionData) {
    Zelvo::AttributionSdk::Current().Log("onAppOpenAttribution", attributionData);
    (void)Zelvo::AttributionSdk::CallbackStringToDictionary(attributionData);
}

void AttributionMetrics::onAppOpenAttributionFailure(const std::string& error) {
    Zelvo::AttributionSdk::Current().Log("onAppOpenAttributionFailure", error);
}

// ---------------------------------------------------------------- app activation

AppActivation& AppActivation::Instance() {
    if (instance) return *instance;
    engine::Engine& e = engine::Engine::Current();
    engine::GameObject* object = e.CreateGameObject("AppActivation");
    AppActivation* service = engine::AddRegistered<AppActivation>(*object);
    e.DontDestroyOnLoad(object);
    instance = service;
    Zelvo::SocialSdk& sdk = Zelvo::SocialSdk::Current();
    // An SDK that is already initialised is activated directly, because Init and its callback are
    // skipped in that case.
    if (sdk.IsInitialized()) sdk.ActivateApp();
    else sdk.Init(&AppActivation::InitCallback, &AppActivation::OnHideGame);
    return *service;
}

void AppActivation::InitCallback() {
    Zelvo::SocialSdk& sdk = Zelvo::SocialSdk::Current();
    // The callback carries no result, so the state is asked for again. A failure is only logged
    // and not retried.
    if (sdk.IsInitialized()) sdk.ActivateApp();
    else engine::Debug::Log("Failed to Initialize the Quillet SDK");
}

void AppActivation::OnHideGame(bool isGameShown) {
    // Scale 0 stops game time, and with it waits such as the ad load retry; real-time waits go on.
    // Showing the game sets the scale to 1, whatever it was before. The callback is static and may
    // come when no engine exists, hence the check.
    if (engine::Engine::CurrentOrNull()) engine::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
}
