#pragma once
// Compact streaming JSON writer for output that must be byte-exact (the saved profile,
// analytics lines). Keys come out in the order written; no white space at all.
//
// Text: only '"', '\\', control characters and U+0085, U+2028, U+2029 are escaped (\b \t \n
// \f \r short forms, the rest as \u00xx with lower-case hex); every other character, non-ASCII
// included, is written as UTF-8. Bytes that are not valid UTF-8 are written as U+FFFD, so the
// output is always readable JSON.
//
// Numbers: integers as plain digits. Float/Double write the shortest text that reads back to the
// same value, laid out like the general ("G") number format: plain digits while the decimal
// exponent stays within the significant-digit budget (9 for float, 17 for double, or the digit
// count if larger) and the value is at least 1E-04, otherwise scientific with an upper-case E,
// an explicit sign and at least two exponent digits ("1E-07", "3.4028235E+38"). A value with
// neither point nor exponent gets ".0" ("0.0", "-0.0", "16777216.0", "10000000.0"). JSON readers
// parse numbers as doubles; the one float pair whose shortest text would not survive that
// (+-7.038531E-26) gets one more digit, so every float reads back exactly. NaN and the
// infinities are not JSON numbers: they are written as the strings "NaN", "Infinity" and
// "-Infinity"; ParseFloatSymbol turns those back into values when reading.
//
// Misuse (a value where a key is due, a second top-level value, unbalanced End*) is a bug in
// the caller and throws std::logic_error.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);

    JsonWriter& String(std::string_view text);
    JsonWriter& Int(std::int64_t value);
    JsonWriter& UInt(std::uint64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    JsonWriter& Float(float value);
    JsonWriter& Double(double value);
    JsonWriter& Base64(std::span<const std::uint8_t> bytes);  // a string holding the bytes in standard Base64
    JsonWriter& Raw(std::string_view json);                   // an already-encoded value, written as is

    const std::string& str() const { return out; }
    // True once one top-level value has been written and every object and array is closed.
    bool Complete() const { return topLevelDone && frames.empty(); }
    void Clear();

private:
    struct Frame {
        bool isObject;
        bool hasItems;
        bool keyPending;
    };
    void BeforeValue();
    void AfterValue();

    std::string out;
    std::vector<Frame> frames;
    bool topLevelDone = false;
};

// Appends text as a quoted, escaped JSON string.
void AppendJsonString(std::string& out, std::string_view text);

// Shortest round-trip text of the value in the layout described above, without quotes
// ("NaN", "Infinity", "-Infinity" for the non-finite values).
std::string FormatFloat(float value);
std::string FormatDouble(double value);

// "NaN", "Infinity", "-Infinity" -> the value; anything else -> nullopt.
std::optional<double> ParseFloatSymbol(std::string_view text);

std::string Base64Encode(std::span<const std::uint8_t> bytes);
// Standard alphabet, '=' padding required; spaces, tabs and line breaks are skipped.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

// ISO 8601 date and time in the round-trip form:
//   yyyy-MM-ddTHH:mm:ss[.fffffff]Z|+hh:mm|-hh:mm|(nothing)
// The fraction (100 ns units) is written only when non-zero, with up to 7 digits and trailing
// zeros dropped; "Z" marks UTC, an offset marks local time, nothing marks a time of no zone.
enum class DateTimeKind { Unspecified, Utc, Local };

struct DateTimeParts {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ticks = 0;  // fraction of the second in 100 ns units, 0 to 9'999'999
    DateTimeKind kind = DateTimeKind::Unspecified;
    int offsetMinutes = 0;  // local time minus UTC; used when kind is Local

    bool operator==(const DateTimeParts&) const = default;
};

std::string FormatIsoDateTime(const DateTimeParts& time);
// Reads the form above (fraction of 1 to 7 digits); nullopt for anything else or an impossible
// date or time.
std::optional<DateTimeParts> ParseIsoDateTime(std::string_view text);

}  // namespace engine
