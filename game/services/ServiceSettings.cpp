/*
 * Fills a set of service strings from a JSON data file and then from environment variables,
 * checking each value's form before storing it. One table ties each key to its variable, its field
 * and its check, and both passes of the load walk that table. The settings in use sit behind one
 * shared pointer: the first read fills it by loading, an explicit set replaces it, and a reset
 * empties it so that the next read loads again.
 */
#include "game/services/ServiceSettings.h"
#include "engine/data/Fields.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/ads/AdSdk.h"
#include "engine/core/Debug.h"
#include "engine/data/Resources.h"
#include "engine/device/Application.h"

namespace Zelvo {

namespace {

std::unique_ptr<ServiceSettings>& InUse() {
    static std::unique_ptr<ServiceSettings> settings;
    return settings;
}

// Length counts bytes and must match exactly, so empty text fails every fixed-length check. The
// cast to unsigned char matters because the cctype functions are undefined for negative char
// values.
template <class Pred>
bool All(std::string_view text, size_t length, Pred pred) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!pred(static_cast<unsigned char>(c))) return false;
    return true;
}

// The member pointer lets one loop write any field. When secret is true, a rejected value is
// masked before it is logged.
struct Entry {
    const char* key;
    const char* env;
    std::string ServiceSettings::*member;
    bool (*valid)(std::string_view);
    const char* form;
    bool secret;
};

const Entry kEntries[] = {
    {"adSdkKey", "GLOOPOLIS_AD_SDK_KEY", &ServiceSettings::adSdkKey, &ServiceSettings::IsAdSdkKey,
     "86 letters, digits, '-' or '_'", true},
    {"rewardedAdUnitId", "GLOOPOLIS_REWARDED_AD_UNIT_ID", &ServiceSettings::rewardedAdUnitId,
     &ServiceSettings::IsRewardedAdUnitId, "16 lower-case hexadecimal digits", false},
    {"attributionDevKey", "GLOOPOLIS_ATTRIBUTION_DEV_KEY", &ServiceSettings::attributionDevKey,
     &ServiceSettings::IsAttributionDevKey, "22 letters or digits", true},
    {"storeAppId", "GLOOPOLIS_STORE_APP_ID", &ServiceSettings::storeAppId, &ServiceSettings::IsStoreAppId,
     "10 decimal digits", false},
    {"privacyPolicyUrl", "GLOOPOLIS_PRIVACY_POLICY_URL", &ServiceSettings::privacyPolicyUrl,
     &ServiceSettings::IsWebAddress, "an http:// or https:// address", false},
    {"termsOfServiceUrl", "GLOOPOLIS_TERMS_OF_SERVICE_URL", &ServiceSettings::termsOfServiceUrl,
     &ServiceSettings::IsWebAddress, "an http:// or https:// address", false},
};

// Stores the value when it has the right form; otherwise says where it came from and what is wrong.
void Take(ServiceSettings& settings, const Entry& e, const std::string& value, const std::string& source) {
    if (e.valid(value)) {
        settings.*e.member = value;
        return;
    }
    const std::string shown = e.secret ? engine::MaskSecret(value) : "\"" + value + "\"";
    engine::Debug::LogError(source + ": \"" + e.key + "\" must be " + e.form + ", got " + shown +
                            "; the value is not used");
}

}  // namespace

bool ServiceSettings::IsAdSdkKey(std::string_view text) {
    return All(text, 86, [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

bool ServiceSettings::IsRewardedAdUnitId(std::string_view text) {
    return All(text, 16, [](unsigned char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); });
}

bool ServiceSettings::IsAttributionDevKey(std::string_view text) {
    return All(text, 22, [](unsigned char c) { return std::isalnum(c) != 0; });
}

bool ServiceSettings::IsStoreAppId(std::string_view text) {
    return All(text, 10, [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool ServiceSettings::IsWebAddress(std::string_view text) { return engine::Application::IsWebAddress(text); }

// A missing file or key leaves fields empty without a message, and a file that fails to parse
// still lets the environment pass run.
ServiceSettings ServiceSettings::Load() {
    ServiceSettings settings;
    const std::string file = (engine::Resources::Root() / (std::string(resource) + ".json")).string();
    if (auto text = engine::Resources::LoadText(resource)) {
        // The false argument turns off exceptions, so malformed text comes back as a discarded
        // value, tested next.
        nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            engine::Debug::LogError(file + ": not a JSON object; the service settings are left unset");
        } else {
            for (const Entry& e : kEntries) {
                auto it = doc.find(e.key);
                if (it == doc.end()) continue;
                // A bare number is refused too: storeAppId must be written "1234567890", with
                // quotes.
                if (!it->is_string()) {
                    engine::Debug::LogError(file + ": \"" + e.key + "\" must be a string; the value is not used");
                    continue;
                }
                Take(settings, e, it->get<std::string>(), file);
            }
        }
    }
    // Running second lets the environment win over the file. An empty variable counts as absent,
    // and a malformed one is reported while the file's value stays, since Take writes only valid
    // values.
    for (const Entry& e : kEntries)
        if (const char* value = std::getenv(e.env); value && *value)
            Take(settings, e, value, std::string("environment variable ") + e.env);
    return settings;
}

// The returned reference lasts only until the next Set or Reset, which destroy the object behind
// it.
const ServiceSettings& ServiceSettings::Current() {
    auto& settings = InUse();
    if (!settings) settings = std::make_unique<ServiceSettings>(Load());
    return *settings;
}

// The copy is made before the old object is released, so passing in the result of Current() works.
void ServiceSettings::Set(const ServiceSettings& value) { InUse() = std::make_unique<ServiceSettings>(value); }

void ServiceSettings::Reset() { InUse().reset(); }

}  // namespace Zelvo
