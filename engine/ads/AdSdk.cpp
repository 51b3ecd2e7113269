/*
 * Keeps the one ad SDK the process uses in a shared slot and drives it once a frame. The slot
 * fills itself with a SimulatedAdNetwork on first use, so callers and the pump need no setup
 * order. The rest turns ad data and secrets into text for logs.
 */
#include "engine/ads/AdSdk.h"

#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/core/Engine.h"

namespace engine {

std::string AdInfo::ToString() const {
    return "[AdInfo unit: " + adUnitId + ", network: " + networkName + ", creative: " + creativeId +
           ", revenue: " + std::to_string(revenue) + "]";
}

std::string AdErrorInfo::ToString() const {
    return "[AdError code: " + std::to_string(code) + ", message: " + message + "]";
}

std::string AdReward::ToString() const { return "[Reward label: " + label + ", amount: " + std::to_string(amount) + "]"; }

std::string AdSdkConfiguration::ToString() const {
    return std::string("[SdkConfiguration consent: ") + (hasUserConsent ? "true" : "false") + "]";
}

namespace {

std::shared_ptr<AdSdk>& Slot() {
    static std::shared_ptr<AdSdk> sdk;
    return sdk;
}

}  // namespace

void Ads::SetSdk(std::shared_ptr<AdSdk> sdk) { Slot() = std::move(sdk); }

// The temporary pointer is gone on return, so the reference is good only while the slot or another
// owner keeps this SDK.
AdSdk& Ads::Sdk() { return *SharedSdk(); }

std::shared_ptr<AdSdk> Ads::SharedSdk() {
    auto& slot = Slot();
    if (!slot) slot = std::make_shared<SimulatedAdNetwork>();
    return slot;
}

void AdSdkPump::OnLateFrame() {
    // Held for the call: a callback may install another SDK.
    std::shared_ptr<AdSdk> sdk = Ads::SharedSdk();
    sdk->Update(owner.time.unscaledTime);
}

std::string MaskSecret(std::string_view secret) {
    if (secret.empty()) return "(empty)";
    const std::string length = " (" + std::to_string(secret.size()) + " characters)";
    // Short values would be mostly given away by a prefix.
    if (secret.size() < 12) return "****" + length;
    // A value of 12 characters shows 4 and hides 8; one of 11 shows only its length.
    return std::string(secret.substr(0, 4)) + "****" + length;
}

}  // namespace engine
