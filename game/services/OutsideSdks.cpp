/*
 * Keeps one process-wide attribution object and one social object, each made on first use or
 * replaced through Install. Calls are recorded in flags, counters or lines and written to the
 * engine log, with no network traffic. InitSdk and Init store the callbacks that the Simulate
 * methods later invoke directly, on the caller's stack.
 */
#include "game/services/OutsideSdks.h"
#include "engine/data/Fields.h"

#include <nlohmann/json.hpp>

#include "engine/ads/AdSdk.h"
#include "engine/core/Debug.h"

namespace Zelvo {

namespace {
std::shared_ptr<AttributionSdk>& AttributionSlot() {
    static std::shared_ptr<AttributionSdk> sdk;
    return sdk;
}
std::shared_ptr<SocialSdk>& SocialSlot() {
    static std::shared_ptr<SocialSdk> sdk;
    return sdk;
}
}  // namespace

// ---------------------------------------------------------------- attribution

AttributionSdk& AttributionSdk::Current() {
    // The reference stays good only while the slot holds this object; fetch it again after Install
    // instead of keeping it.
    auto& slot = AttributionSlot();
    if (!slot) slot = std::make_shared<AttributionSdk>();
    return *slot;
}

void AttributionSdk::Install(std::shared_ptr<AttributionSdk> sdk) { AttributionSlot() = std::move(sdk); }

void AttributionSdk::Write(const std::string& line) {
    lines.push_back(line);
    engine::Debug::Log("Attribution: " + line);
}

// Missing settings only cause warnings, and the object still counts as initialised. The listener
// is a borrowed pointer, so it must be removed through RemoveListener before it is destroyed. A
// second call replaces the first listener.
void AttributionSdk::InitSdk(const std::string& devKey_, const std::string& appId_, ConversionDataListener* listener_) {
    devKey = devKey_;
    appId = appId_;
    listener = listener_;
    initialized = true;
    if (devKey.empty()) engine::Debug::LogWarning("Attribution: no developer key is set");
    if (appId.empty()) engine::Debug::LogWarning("Attribution: no store app identifier is set");
    // The key goes through MaskSecret because this text ends up both in the engine log and in the
    // public lines.
    Write("init with developer key " + engine::MaskSecret(devKey) + ", app id \"" + appId + "\"" +
          (listener ? ", with a conversion-data listener" : ""));
}

void AttributionSdk::StartSdk() {
    started = true;
    Write("start");
}

void AttributionSdk::Log(std::string_view tag, std::string_view text) {
    Write("[" + std::string(tag) + "] " + std::string(text));
}

std::map<std::string, std::string> AttributionSdk::CallbackStringToDictionary(std::string_view text) {
    std::map<std::string, std::string> out;
    // The false argument turns parse exceptions off; malformed text comes back as a discarded
    // value, which the next check catches together with arrays and plain values.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        engine::Debug::Log("Attribution: callback data is not a JSON object: " + std::string(text));
        return out;
    }
    // For {"a":"x","n":5} the map holds a = x and n = 5, both as text. Strings are taken with get
    // because dump would keep their quotes.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        out[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
    return out;
}

void AttributionSdk::RemoveListener(const ConversionDataListener* gone) {
    // The comparison keeps an old listener that goes away late from clearing a newer one.
    if (listener == gone) listener = nullptr;
}

void AttributionSdk::SimulateConversionData(const std::string& data) {
    // Without a listener the data is dropped, not queued for a later one.
    if (listener) listener->onConversionDataSuccess(data);
}
void AttributionSdk::SimulateConversionFailure(const std::string& error) {
    if (listener) listener->onConversionDataFail(error);
}
void AttributionSdk::SimulateAppOpenAttribution(const std::string& data) {
    if (listener) listener->onAppOpenAttribution(data);
}
void AttributionSdk::SimulateAppOpenAttributionFailure(const std::string& error) {
    if (listener) listener->onAppOpenAttributionFailure(error);
}

// ---------------------------------------------------------------- social network

SocialSdk& SocialSdk::Current() {
    auto& slot = SocialSlot();
    if (!slot) slot = std::make_shared<SocialSdk>();
    return *slot;
}

void SocialSdk::Install(std::shared_ptr<SocialSdk> sdk) { SocialSlot() = std::move(sdk); }

void SocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
    ++initCalls;
    hideGame = std::move(onHideGame);
    // Set before the callback runs, so the callback can ask IsInitialized(). It is called after a
    // failure too and has to check.
    initialized = initSucceeds;
    engine::Debug::Log(std::string("Social: init ") + (initialized ? "done" : "failed"));
    if (onInitComplete) onInitComplete();
}

void SocialSdk::ActivateApp() {
    ++activations;
    engine::Debug::Log("Social: app activated");
}

void SocialSdk::SimulateGameShown(bool isGameShown) {
    // Empty until Init has stored a handler, and calling an empty std::function would throw.
    if (hideGame) hideGame(isGameShown);
}

}  // namespace Zelvo
