/*
 * Turns the profile record into JSON text and back. One table, kFields, drives both directions:
 * the writer walks it in order, and the reader looks up each key of the text in it, ignoring case.
 * The readers check type and range and throw BadValue, which PlayerDataFromJson catches and turns
 * into an error text, so a single bad field rejects the whole profile. The language key is handled
 * outside the table because it is optional when written and forgiving when read.
 */
#include "game/profile/PlayerDataJson.h"
#include "engine/data/Fields.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/data/JsonWriter.h"
#include "game/common/Text.h"

namespace {

// Ordered, so that keys apply in the order they appear in the text (the last duplicate wins).
using OJson = nlohmann::ordered_json;

// A type of its own, so that the catch blocks below add the position of a bad value and let other
// exceptions pass through.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Names the JSON type that was found, for example "expected true or false, found string".
[[noreturn]] void Fail(const std::string& what, const OJson& j) {
    throw BadValue(what + ", found " + j.type_name());
}

int32_t ReadInt(const OJson& j) {
    // A double holds both 32-bit limits exactly, so the comparisons below lose nothing at the
    // edges.
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // Must come before the signed case, because is_number_integer is also true for unsigned
    // values. Read as int64_t, 18446744073709551615 would become -1 and pass the range check.
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > static_cast<uint64_t>(hi)) throw BadValue("whole number out of the 32-bit range");
        return static_cast<int32_t>(j.get<uint64_t>());
    }
    if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        if (v < lo || v > hi) throw BadValue("whole number out of the 32-bit range");
        return static_cast<int32_t>(v);
    }
    // Whole numbers too large for 64 bits are also parsed as floating point and end up here, where
    // the range check refuses them.
    if (j.is_number_float()) {
        // A whole value written with a point (5.0) reads as that whole number.
        const double v = j.get<double>();
        if (std::trunc(v) != v) throw BadValue("expected a whole number, found a fraction");
        // Checked before the cast, since converting a double outside the int32_t range is
        // undefined behaviour.
        if (v < lo || v > hi) throw BadValue("whole number out of the 32-bit range");
        return static_cast<int32_t>(v);
    }
    Fail("expected a whole number", j);
}

float ReadFloat(const OJson& j) {
    if (j.is_number()) return static_cast<float>(j.get<double>());
    // Text is accepted only when ParseFloatSymbol knows it; any other string falls through to
    // Fail.
    if (j.is_string())
        if (auto symbol = engine::ParseFloatSymbol(j.get_ref<const std::string&>())) return static_cast<float>(*symbol);
    Fail("expected a number", j);
}

bool ReadBool(const OJson& j) {
    if (!j.is_boolean()) Fail("expected true or false", j);
    return j.get<bool>();
}

// Null gives an empty optional, which stays distinct from an empty string; WriteText keeps the
// same distinction.
std::optional<std::string> ReadText(const OJson& j) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_string()) Fail("expected a string or null", j);
    return j.get<std::string>();
}

Zelvo::DateTime ReadDate(const OJson& j) {
    if (!j.is_string()) Fail("expected a date string", j);
    auto date = Zelvo::DateTime::ParseIso(j.get_ref<const std::string&>());
    if (!date) throw BadValue("'" + j.get<std::string>() + "' is not a date and time");
    return *date;
}

std::optional<std::vector<int32_t>> ReadIntList(const OJson& j) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_array()) Fail("expected an array or null", j);
    std::vector<int32_t> out;
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        try {
            out.push_back(ReadInt(j[i]));
        } catch (const BadValue& e) {
            // Puts the index in front, and PlayerDataFromJson adds the field name: a string as
            // third element gives "avatarReceived: [2]: expected a whole number, found string".
            throw BadValue("[" + std::to_string(i) + "]: " + e.what());
        }
    }
    return out;
}

std::optional<std::vector<AdsAvatar>> ReadAdsList(const OJson& j) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_array()) Fail("expected an array or null", j);
    std::vector<AdsAvatar> out;
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const OJson& item = j[i];
        try {
            if (!item.is_object()) Fail("expected an object", item);
            // The id goes to the constructor first; the count is assigned afterwards.
            int32_t id = 0, viewed = 0;
            // The two keys may come in either order, a missing one leaves 0, and other keys are
            // ignored.
            for (auto it = item.begin(); it != item.end(); ++it) {
                if (Zelvo::EqualsIgnoreCase(it.key(), "avatarID")) id = ReadInt(it.value());
                else if (Zelvo::EqualsIgnoreCase(it.key(), "viewedAds")) viewed = ReadInt(it.value());
            }
            AdsAvatar entry(id);
            entry.viewedAds = viewed;
            out.push_back(entry);
        } catch (const BadValue& e) {
            throw BadValue("[" + std::to_string(i) + "]: " + e.what());
        }
    }
    return out;
}

// A null result is not an error here: Persistent::Validate later replaces missing triggers with a
// zeroed list.
std::optional<std::vector<uint8_t>> ReadBytes(const OJson& j) {
    if (j.is_null()) return std::nullopt;
    if (j.is_string()) {
        auto bytes = engine::Base64Decode(j.get_ref<const std::string&>());
        if (!bytes) throw BadValue("not valid Base64");
        return bytes;
    }
    if (j.is_array()) {  // the serialiser also accepts a byte array written as numbers
        std::vector<uint8_t> out;
        for (const auto& v : j) {
            const int32_t b = ReadInt(v);
            // Without this check the cast would wrap, so 256 would be stored as 0.
            if (b < 0 || b > 255) throw BadValue("byte out of range");
            out.push_back(static_cast<uint8_t>(b));
        }
        return out;
    }
    Fail("expected a Base64 string or null", j);
}

void WriteText(engine::JsonWriter& w, const std::optional<std::string>& s) {
    if (s) w.String(*s);
    else w.Null();
}

// One stored key with its writer and reader. The lambdas in the table capture nothing, which is
// what lets them convert to plain function pointers.
struct FieldDef {
    const char* name;
    void (*write)(engine::JsonWriter&, const PlayerData&);
    void (*read)(const OJson&, PlayerData&);
};

// The member's name is also the stored key, so renaming a member changes the format, and the value
// under the old key is no longer read.
#define INT_FIELD(f) \
    {#f, [](engine::JsonWriter& w, const PlayerData& d) { w.Int(d.f); }, [](const OJson& j, PlayerData& d) { d.f = ReadInt(j); }}
#define BOOL_FIELD(f) \
    {#f, [](engine::JsonWriter& w, const PlayerData& d) { w.Bool(d.f); }, [](const OJson& j, PlayerData& d) { d.f = ReadBool(j); }}
#define FLOAT_FIELD(f) \
    {#f, [](engine::JsonWriter& w, const PlayerData& d) { w.Float(d.f); }, [](const OJson& j, PlayerData& d) { d.f = ReadFloat(j); }}
#define DATE_FIELD(f)                                                                            \
    {#f, [](engine::JsonWriter& w, const PlayerData& d) { w.String(d.f.ToIsoString()); }, \
     [](const OJson& j, PlayerData& d) { d.f = ReadDate(j); }}

// Declaration order of PlayerData = key order of the stored text.
const FieldDef kFields[] = {
    {"nickname", [](engine::JsonWriter& w, const PlayerData& d) { WriteText(w, d.nickname); },
     [](const OJson& j, PlayerData& d) { d.nickname = ReadText(j); }},
    INT_FIELD(level),
    INT_FIELD(expirience),
    INT_FIELD(gamesPlayed),
    INT_FIELD(AvatarID),
    BOOL_FIELD(hasUserConsent),
    INT_FIELD(currency),
    INT_FIELD(playLevelCount),
    INT_FIELD(passedLevel),
    INT_FIELD(firstPlace),
    INT_FIELD(firstSecondThirdPlace),
    BOOL_FIELD(justPassedfirstSecondThirdPlace),
    FLOAT_FIELD(distance),
    INT_FIELD(eatBuilding),
    INT_FIELD(eatEnemyAtOnce),
    INT_FIELD(eatEnemy),
    {"adsAvatars",
     [](engine::JsonWriter& w, const PlayerData& d) {
         // A missing list is written as null and an empty one as [], so both come back as they
         // were.
         if (!d.adsAvatars) {
             w.Null();
             return;
         }
         w.BeginArray();
         for (const AdsAvatar& a : *d.adsAvatars)
             w.BeginObject().Key("viewedAds").Int(a.viewedAds).Key("avatarID").Int(a.avatarID()).EndObject();
         w.EndArray();
     },
     [](const OJson& j, PlayerData& d) { d.adsAvatars = ReadAdsList(j); }},
    INT_FIELD(lastLoadedLevel),
    INT_FIELD(speedMultiply),
    INT_FIELD(foodPointMultiply),
    INT_FIELD(currencyMultiply),
    {"avatarReceived",
     [](engine::JsonWriter& w, const PlayerData& d) {
         if (!d.avatarReceived) {
             w.Null();
             return;
         }
         w.BeginArray();
         for (int32_t id : *d.avatarReceived) w.Int(id);
         w.EndArray();
     },
     [](const OJson& j, PlayerData& d) { d.avatarReceived = ReadIntList(j); }},
    BOOL_FIELD(rated),
    DATE_FIELD(lastRateTime),
    INT_FIELD(rateOfferedNum),
    FLOAT_FIELD(gameplayTime),
    DATE_FIELD(gameStartTime),
    DATE_FIELD(seedForRandom),
    BOOL_FIELD(vibration),
    BOOL_FIELD(sound),
    BOOL_FIELD(startBigger),
    INT_FIELD(playMode),
    {"triggers",
     [](engine::JsonWriter& w, const PlayerData& d) {
         if (d.triggers) w.Base64(*d.triggers);
         else w.Null();
     },
     [](const OJson& j, PlayerData& d) { d.triggers = ReadBytes(j); }},
    BOOL_FIELD(music),
};

// A key added after the others: written only when it holds a value (see PlayerData::language).
constexpr const char* kLanguageKey = "language";

#undef INT_FIELD
#undef BOOL_FIELD
#undef FLOAT_FIELD
#undef DATE_FIELD

}  // namespace

std::string PlayerDataToJson(const PlayerData& data) {
    engine::JsonWriter w;
    w.BeginObject();
    for (const FieldDef& f : kFields) {
        w.Key(f.name);
        f.write(w, data);
    }
    // The only key that can be left out; the table's optional fields are written as null when
    // empty.
    if (data.language) w.Key(kLanguageKey).String(*data.language);
    w.EndObject();
    return w.str();
}

// Returns the record only when every recognised key could be read. The error text is set on
// failure alone, and error may be null.
std::optional<PlayerData> PlayerDataFromJson(std::string_view text, std::string* error) {
    const auto fail = [&](std::string why) -> std::optional<PlayerData> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // The last argument turns parse exceptions off; malformed text yields a discarded value
    // instead, tested on the next line.
    OJson doc = OJson::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return fail("not valid JSON");
    if (!doc.is_object()) return fail(std::string("expected a JSON object, found ") + doc.type_name());

    // Starts from the construction values, so a text without "sound" leaves sound on.
    PlayerData data;
    // Keys that differ only in case, such as "Level" and "level", are separate entries here; both
    // are applied and the later one wins.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (Zelvo::EqualsIgnoreCase(it.key(), kLanguageKey)) {
            // Only a preference: a value that is not text follows the system again rather than
            // making the whole profile unreadable.
            data.language = it.value().is_string() ? std::optional<std::string>(it.value().get<std::string>()) : std::nullopt;
            continue;
        }
        // A key that matches no field is skipped without an error. It is not kept in the record,
        // so the next save drops it from the stored text.
        for (const FieldDef& f : kFields) {
            if (!Zelvo::EqualsIgnoreCase(it.key(), f.name)) continue;
            try {
                f.read(it.value(), data);
            } catch (const BadValue& e) {
                // Fields read so far are discarded with the local record, so the caller never
                // receives a half-filled profile.
                return fail(std::string(f.name) + ": " + e.what());
            }
            break;
        }
    }
    return data;
}
