#pragma once
// The install-attribution service: started once per run with the attribution developer key and
// the store app identifier (settings), and the listener of its conversion data.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/services/OutsideSdks.h"

class AttributionMetrics : public engine::Component, public Zelvo::ConversionDataListener {
public:
    // Creates the service on first use (its own object, kept across scene loads).
    static AttributionMetrics& Instance();
    void EnsureInit() {}

    void onConversionDataSuccess(const std::string& conversionData) override;
    void onConversionDataFail(const std::string& error) override;
    void onAppOpenAttribution(const std::string& attributionData) override;
    void onAppOpenAttributionFailure(const std::string& error) override;

    void OnDestroy() override;

private:
    static inline engine::Ref<AttributionMetrics> instance;
};

// Tells the social network that the app was activated, once per run.
class AppActivation : public engine::Component {
public:
    static AppActivation& Instance();
    void EnsureInit() {}

private:
    static void InitCallback();
    // The social network's own interface hid or showed the game.
    static void OnHideGame(bool isGameShown);
    static inline engine::Ref<AppActivation> instance;
};
