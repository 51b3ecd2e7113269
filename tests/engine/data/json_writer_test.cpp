/*
 * Checks the exact text that JsonWriter and its helpers for floats, Base64 and ISO dates produce,
 * and that this text reads back to the same value. Expected strings are spelled out in tables, so
 * a change in format fails even if the result is still valid JSON. Where it matters that other
 * readers agree, nlohmann parses the output as an independent judge. The helpers that have a
 * parser here are also given malformed input, which must yield an empty optional.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/data/JsonWriter.h"
#include "engine/data/Fields.h"

namespace {

using engine::JsonWriter;

// Takes a fresh writer for each value, since a second top-level value would throw.
std::string FloatJson(float value) {
    JsonWriter w;
    w.Float(value);
    return w.str();
}

std::string DoubleJson(double value) {
    JsonWriter w;
    w.Double(value);
    return w.str();
}

// The calls chain because each returns the writer. Raw text goes in as it is, without quotes or
// escaping, so the caller must supply valid JSON. The 32 zero bytes are 256 bits, which need 43
// Base64 digits of 6 bits and one "=" to reach a multiple of four.
TEST(JsonWriter, ObjectsKeepKeyOrderAndAreCompact) {
    JsonWriter w;
    w.BeginObject()
        .Key("nickname").Null()
        .Key("level").Int(1)
        .Key("adsAvatars").BeginArray()
            .BeginObject().Key("viewedAds").Int(2).Key("avatarID").Int(5).EndObject()
            .BeginObject().EndObject()
        .EndArray()
        .Key("avatarReceived").BeginArray().Int(0).Int(-3).UInt(18446744073709551615ull).EndArray()
        .Key("empty").BeginArray().EndArray()
        .Key("distance").Float(0.0f)
        .Key("sound").Bool(true)
        .Key("rated").Bool(false)
        .Key("raw").Raw("{\"a\":[1]}")
        .Key("triggers").Base64(std::vector<std::uint8_t>(32, 0))
        .EndObject();
    EXPECT_TRUE(w.Complete());
    EXPECT_EQ(w.str(),
              "{\"nickname\":null,\"level\":1,\"adsAvatars\":[{\"viewedAds\":2,\"avatarID\":5},{}],"
              "\"avatarReceived\":[0,-3,18446744073709551615],\"empty\":[],\"distance\":0.0,\"sound\":true,"
              "\"rated\":false,\"raw\":{\"a\":[1]},\"triggers\":\"" + std::string(43, 'A') + "=\"}");
    // nlohmann reads it, and its ordered flavour keeps the order.
    const auto parsed = nlohmann::ordered_json::parse(w.str());
    // The ordered flavour is needed for this check: plain nlohmann::json sorts its keys and would
    // hide a wrong order.
    EXPECT_EQ(parsed.begin().key(), "nickname");
    EXPECT_EQ(parsed["adsAvatars"][0].begin().key(), "viewedAds");

    w.Clear();
    // An empty writer is not complete either: it takes one whole top-level value. Clear also lifts
    // the ban on a second value, so Int(7) is accepted.
    EXPECT_FALSE(w.Complete());
    w.Int(7);
    EXPECT_EQ(w.str(), "7");
}

TEST(JsonWriter, MisuseThrows) {
    const std::vector<std::function<void(JsonWriter&)>> misuses = {
        [](JsonWriter& w) { w.BeginObject().Int(1); },                 // value without key
        [](JsonWriter& w) { w.BeginObject().Key("a").Key("b"); },      // two keys
        [](JsonWriter& w) { w.BeginObject().Key("a").EndObject(); },   // key without value
        [](JsonWriter& w) { w.BeginArray().Key("a"); },                // key in an array
        [](JsonWriter& w) { w.Key("a"); },                             // key at top level
        [](JsonWriter& w) { w.BeginArray().EndObject(); },             // wrong closer
        [](JsonWriter& w) { w.BeginObject().EndArray(); },
        [](JsonWriter& w) { w.EndObject(); },
        [](JsonWriter& w) { w.Int(1).Int(2); },                        // two top-level values
    };
    // Each case gets its own writer, so the state left by one misuse cannot cause the next throw.
    for (size_t i = 0; i < misuses.size(); ++i) {
        JsonWriter w;
        EXPECT_THROW(misuses[i](w), std::logic_error) << "case " << i;
    }
    // An unclosed object is not an error while writing; only Complete tells that the text is
    // unfinished.
    JsonWriter open;
    open.BeginObject();
    EXPECT_FALSE(open.Complete());
}

TEST(JsonWriter, StringEscaping) {
    // Quotes, backslashes and control characters are escaped, while "/", "'" and 0x7f pass
    // unchanged. U+0085, U+2028 and U+2029 are escaped although JSON allows them raw. Text holding
    // a zero byte is built with an explicit length, or it would end there. "a\xFF" "b" is split
    // because the hex escape would otherwise swallow the b.
    struct Case {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c/d'e", "\"a\\\"b\\\\c/d'e\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
        {"\x7f", "\"\x7f\""},
        {"Привет 😀 ü", "\"Привет 😀 ü\""},
        {"\xC2\x85|\xE2\x80\xA8|\xE2\x80\xA9", "\"\\u0085|\\u2028|\\u2029\""},
        // Not UTF-8: each bad byte becomes U+FFFD, so the text stays readable.
        {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
        {"\xE2\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                // cut short
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                // surrogate
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                // overlong
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // above U+10FFFF
    };
    for (const Case& c : cases) {
        JsonWriter w;
        w.String(c.text);
        EXPECT_EQ(w.str(), c.json);
        // Keys must go through the same escaping as values.
        JsonWriter k;
        k.BeginObject().Key(c.text).Int(1).EndObject();
        EXPECT_EQ(k.str(), "{" + c.json + ":1}");
        EXPECT_TRUE(nlohmann::json::accept(w.str())) << w.str();
    }
    // Valid text reads back unchanged.
    const std::string mixed = std::string("q\"\\\x01\n\xC2\x85 Ж 😀\0end", 20);
    // The length 20 carries the text past its embedded zero: 19 bytes are spelled out and the last
    // is the literal's own terminator, so two zero bytes have to survive.
    JsonWriter w;
    w.String(mixed);
    EXPECT_EQ(nlohmann::json::parse(w.str()).get<std::string>(), mixed);
}

TEST(JsonWriter, FloatsAreShortestRoundTrip) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Whole numbers keep ".0", and negative zero keeps its sign. Plain notation runs from 0.0001
    // to below 1e9; outside that the exponent has a sign and at least two digits. JSON has no
    // number for NaN or the infinities, so they are written as quoted strings.
    struct Case {
        float value;
        const char* json;
    } cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1.0f, "1.0"},
        {-1.0f, "-1.0"},
        {0.1f, "0.1"},
        {0.5f, "0.5"},
        {123.456f, "123.456"},
        {123456.0f, "123456.0"},
        {16777216.0f, "16777216.0"},
        {1e7f, "10000000.0"},
        {123456789.0f, "123456790.0"},  // nearest float is 123456792; 8 digits suffice
        {1e9f, "1E+09"},                 // past 9 digits of magnitude: scientific
        {1e10f, "1E+10"},
        {3.4028235e38f, "3.4028235E+38"},
        {-FLT_MAX, "-3.4028235E+38"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1e-7f, "1E-07"},
        {-1.5e-10f, "-1.5E-10"},
        {FLT_MIN, "1.1754944E-38"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        // Shortest is 7.038531E-26, but read as a double and narrowed that gives the next float.
        {std::bit_cast<float>(0x15ae43fdu), "7.0385307E-26"},
        {nan, "\"NaN\""},
        {inf, "\"Infinity\""},
        {-inf, "\"-Infinity\""},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatJson(c.value), c.json) << "value " << c.value;
}

TEST(JsonWriter, DoublesAreShortestRoundTrip) {
    // Doubles stay plain for longer than floats: 1e16 is written out, 1e17 is scientific. The
    // lower limit is the same, with 1e-5 already scientific.
    struct Case {
        double value;
        const char* json;
    } cases[] = {
        {0.0, "0.0"},
        {1.0, "1.0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.1f, "0.10000000149011612"},  // the float widened: not the float's text
        {123456789012.0, "123456789012.0"},
        {1e16, "10000000000000000.0"},
        {1e17, "1E+17"},
        {1e-5, "1E-05"},
        {DBL_MAX, "1.7976931348623157E+308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
        {-std::numeric_limits<double>::infinity(), "\"-Infinity\""},
    };
    for (const Case& c : cases) EXPECT_EQ(DoubleJson(c.value), c.json) << "value " << c.value;
}

// What the writer produces must read back bit for bit through nlohmann (double, then float).
TEST(JsonWriter, FloatsReadBackExactlyThroughNlohmann) {
    // The fixed seed repeats the same values on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    int checked = 0;
    while (checked < 200000) {
        // The first value is the negative twin of 0x15ae43fd from the float table, the case where
        // narrowing through double goes wrong. It is forced because random bits would hardly ever
        // hit it.
        const float f = std::bit_cast<float>(checked == 0 ? 0x95ae43fdu : bits(rng));
        // About one pattern in 256 has the exponent of NaN or infinity. Such a draw is not
        // counted, so 200000 finite floats are really checked.
        if (!std::isfinite(f)) continue;
        ++checked;
        const float back = nlohmann::json::parse(engine::FormatFloat(f)).get<float>();
        // Comparing bits rather than values also tells -0.0 from 0.0.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f)) << engine::FormatFloat(f);
        const double d = std::bit_cast<double>((std::uint64_t{bits(rng)} << 32) | bits(rng));
        // The float of this round is already counted, so a non-finite double only skips its own
        // check.
        if (!std::isfinite(d)) continue;
        const double dBack = nlohmann::json::parse(engine::FormatDouble(d)).get<double>();
        ASSERT_EQ(std::bit_cast<std::uint64_t>(dBack), std::bit_cast<std::uint64_t>(d)) << engine::FormatDouble(d);
    }
    // The non-finite strings come back through ParseFloatSymbol.
    EXPECT_TRUE(std::isnan(*engine::ParseFloatSymbol("NaN")));
    EXPECT_EQ(*engine::ParseFloatSymbol("Infinity"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(*engine::ParseFloatSymbol("-Infinity"), -std::numeric_limits<double>::infinity());
    // Only the exact spellings count: another letter case or an ordinary number gives an empty
    // optional.
    EXPECT_FALSE(engine::ParseFloatSymbol("nan").has_value());
    EXPECT_FALSE(engine::ParseFloatSymbol("1.0").has_value());
}

TEST(JsonWriter, Base64) {
    // The lengths 0 to 6 cover each padding twice: one byte left over gives "==", two give "=",
    // none gives nothing. The last vector reaches "/" in the alphabet and needs its explicit
    // length because of the zero byte.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="},
    };
    for (const auto& [plain, encoded] : vectors) {
        const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(engine::Base64Encode(bytes), encoded);
        EXPECT_EQ(engine::Base64Decode(encoded), bytes) << encoded;
    }
    const std::vector<std::uint8_t> zeros(32, 0);
    EXPECT_EQ(engine::Base64Encode(zeros).size(), 44u);
    EXPECT_EQ(engine::Base64Decode(std::string(43, 'A') + "="), zeros);
    // Line breaks inside the text are skipped.
    EXPECT_EQ(engine::Base64Decode("Zm9v\r\nYmFy"), std::vector<std::uint8_t>({'f', 'o', 'o', 'b', 'a', 'r'}));
    // In order: one "=" missing, no padding, a lone digit that cannot make a byte, a character
    // outside the alphabet, data after the padding, and padding at the front.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zg==Zg==", "=Zg="})
        EXPECT_FALSE(engine::Base64Decode(bad).has_value()) << bad;
}

TEST(JsonWriter, IsoDateTimes) {
    using engine::DateTimeKind;
    using engine::DateTimeParts;
    // The seventh part counts ten-millionths of a second: 5'000'000 is written as .5 and 120'000
    // as .012, with trailing zeros dropped and a zero fraction left out. Utc ends in Z and
    // Unspecified in nothing. Local ends in its offset, given in minutes: -330 is -05:30, and 0
    // still gives +00:00 rather than Z.
    struct Case {
        DateTimeParts time;
        const char* text;
    } cases[] = {
        {{}, "0001-01-01T00:00:00"},
        {{2024, 6, 1, 12, 0, 0, 5'000'000, DateTimeKind::Utc, 0}, "2024-06-01T12:00:00.5Z"},
        {{2024, 2, 29, 23, 59, 59, 1, DateTimeKind::Utc, 0}, "2024-02-29T23:59:59.0000001Z"},
        {{1999, 12, 31, 8, 5, 3, 1'234'567, DateTimeKind::Unspecified, 0}, "1999-12-31T08:05:03.1234567"},
        {{2024, 6, 1, 15, 0, 0, 0, DateTimeKind::Local, 180}, "2024-06-01T15:00:00+03:00"},
        {{2024, 6, 1, 6, 30, 0, 120'000, DateTimeKind::Local, -330}, "2024-06-01T06:30:00.012-05:30"},
        {{9999, 12, 31, 23, 59, 59, 9'999'999, DateTimeKind::Local, 0}, "9999-12-31T23:59:59.9999999+00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::FormatIsoDateTime(c.time), c.text);
        EXPECT_EQ(engine::ParseIsoDateTime(c.text), c.time) << c.text;
    }
    // The parser is strict about both calendar and shape: 2023 has no 29 February, hour 24 and
    // year 0 do not exist, a fraction has one to seven digits, the offset needs its colon, and
    // nothing may follow the end.
    for (const char* bad : {"2023-02-29T00:00:00", "2024-13-01T00:00:00", "2024-01-01T24:00:00", "2024-01-01 00:00:00",
                            "2024-01-01T00:00:00.12345678", "2024-01-01T00:00:00.Z", "2024-01-01T00:00:00Zx",
                            "2024-01-01T00:00:00+0300", "0000-01-01T00:00:00", "2024-1-01T00:00:00", ""})
        EXPECT_FALSE(engine::ParseIsoDateTime(bad).has_value()) << bad;
    // The formatter checks its parts too, but throws where the parser returns an empty optional.
    // 10'000'000 would be a whole second, one past the largest fraction.
    EXPECT_THROW(engine::FormatIsoDateTime({2023, 2, 29}), std::invalid_argument);
    EXPECT_THROW(engine::FormatIsoDateTime({2024, 1, 1, 0, 0, 0, 10'000'000}), std::invalid_argument);
}

}  // namespace
