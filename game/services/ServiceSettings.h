#pragma once
// Keys and identifiers of the outside services. They are configuration, never code: read from
// the game data file "settings/services.json" ({"adSdkKey": "...", "rewardedAdUnitId": "...",
// "attributionDevKey": "...", "storeAppId": "...", "privacyPolicyUrl": "https://...",
// "termsOfServiceUrl": "https://..."}, every key optional), each overridable by an environment
// variable (GLOOPOLIS_AD_SDK_KEY, GLOOPOLIS_REWARDED_AD_UNIT_ID, GLOOPOLIS_ATTRIBUTION_DEV_KEY,
// GLOOPOLIS_STORE_APP_ID, GLOOPOLIS_PRIVACY_POLICY_URL, GLOOPOLIS_TERMS_OF_SERVICE_URL), or set
// whole by the app or a test.
//
// A value of the wrong form is reported (where it came from and what is wrong, secrets masked)
// and left unset. Keys never appear in full in a log line.
#include <optional>
#include <string>
#include <string_view>

namespace Zelvo {

struct ServiceSettings {
    std::string adSdkKey;           // 86 characters: letters, digits, '-' and '_'
    std::string rewardedAdUnitId;   // 16 lower-case hexadecimal digits
    std::string attributionDevKey;  // 22 letters and digits
    std::string storeAppId;         // 10 decimal digits
    std::string privacyPolicyUrl;   // http(s) address of the privacy policy
    std::string termsOfServiceUrl;  // http(s) address of the terms of service

    static constexpr const char* resource = "settings/services";

    // The settings in use: the ones given to Set, else the file and environment read on first use.
    static const ServiceSettings& Current();
    static void Set(const ServiceSettings& settings);
    // Forgets the settings in use; the next Current() reads them again.
    static void Reset();
    // Reads the data file (if there is one), then the environment overrides.
    static ServiceSettings Load();

    static bool IsAdSdkKey(std::string_view text);
    static bool IsRewardedAdUnitId(std::string_view text);
    static bool IsAttributionDevKey(std::string_view text);
    static bool IsStoreAppId(std::string_view text);
    static bool IsWebAddress(std::string_view text);
};

}  // namespace Zelvo
