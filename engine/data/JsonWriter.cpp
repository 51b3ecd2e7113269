/*
 * Builds JSON text by appending to one string while a stack of frames tracks the open objects and
 * arrays. A value method calls BeforeValue, which adds commas and rejects misplaced values,
 * appends its text, then calls AfterValue. Containers split that pair: Begin does the first half,
 * and End does the second after popping its frame. Calls out of order throw std::logic_error
 * before anything is appended. The free functions escape strings and convert numbers, Base64 and
 * ISO dates without touching the writer's state; the parsers return an empty optional for text
 * they refuse.
 */
#include "engine/data/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace engine {

// ---- writer

void JsonWriter::BeforeValue() {
    if (frames.empty()) {
        if (topLevelDone) throw std::logic_error("JsonWriter: a second top-level value");
        return;
    }
    Frame& frame = frames.back();
    if (frame.isObject) {
        if (!frame.keyPending) throw std::logic_error("JsonWriter: a value in an object needs a key first");
        // Key has already written the comma and the colon, so the value only uses up the pending
        // key.
        frame.keyPending = false;
        return;
    }
    // The comma goes before each item except the first, so closing a container never has to remove
    // a trailing one.
    if (frame.hasItems) out += ',';
    frame.hasItems = true;
}

void JsonWriter::AfterValue() {
    // An empty stack means the value just written was the outermost one; nested values leave the
    // flag alone.
    if (frames.empty()) topLevelDone = true;
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    out += '{';
    // Pushed after BeforeValue, because the comma or pending key belongs to the parent's frame,
    // not to this new one.
    frames.push_back({true, false, false});
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    if (frames.empty() || !frames.back().isObject) throw std::logic_error("JsonWriter: EndObject without an open object");
    if (frames.back().keyPending) throw std::logic_error("JsonWriter: EndObject right after a key");
    // The frame must go before AfterValue runs, or closing the outermost object would not count as
    // finishing the top-level value.
    frames.pop_back();
    out += '}';
    AfterValue();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    out += '[';
    frames.push_back({false, false, false});
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    if (frames.empty() || frames.back().isObject) throw std::logic_error("JsonWriter: EndArray without an open array");
    frames.pop_back();
    out += ']';
    AfterValue();
    return *this;
}

// Names are not compared with earlier ones, so keeping them unique within an object is up to the
// caller.
JsonWriter& JsonWriter::Key(std::string_view name) {
    if (frames.empty() || !frames.back().isObject) throw std::logic_error("JsonWriter: a key outside an object");
    Frame& frame = frames.back();
    if (frame.keyPending) throw std::logic_error("JsonWriter: two keys in a row");
    if (frame.hasItems) out += ',';
    frame.hasItems = true;
    frame.keyPending = true;
    AppendJsonString(out, name);
    out += ':';
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    BeforeValue();
    AppendJsonString(out, text);
    AfterValue();
    return *this;
}

namespace {
template <typename T>
void AppendInteger(std::string& out, T value) {
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters. to_chars adds
    // no terminator, hence the append up to result.ptr.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}
}  // namespace

JsonWriter& JsonWriter::Int(std::int64_t value) {
    BeforeValue();
    AppendInteger(out, value);
    AfterValue();
    return *this;
}

JsonWriter& JsonWriter::UInt(std::uint64_t value) {
    BeforeValue();
    AppendInteger(out, value);
    AfterValue();
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    out += value ? "true" : "false";
    AfterValue();
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    out += "null";
    AfterValue();
    return *this;
}

JsonWriter& JsonWriter::Float(float value) {
    BeforeValue();
    if (std::isfinite(value)) {
        out += FormatFloat(value);
    } else {
        // JSON has no literal for NaN or the infinities, so they are written as strings that
        // ParseFloatSymbol can turn back.
        AppendJsonString(out, FormatFloat(value));
    }
    AfterValue();
    return *this;
}

JsonWriter& JsonWriter::Double(double value) {
    BeforeValue();
    if (std::isfinite(value)) {
        out += FormatDouble(value);
    } else {
        AppendJsonString(out, FormatDouble(value));
    }
    AfterValue();
    return *this;
}

JsonWriter& JsonWriter::Base64(std::span<const std::uint8_t> bytes) {
    BeforeValue();
    // The Base64 alphabet and '=' need no escaping, so the quotes are added directly.
    out += '"';
    out += Base64Encode(bytes);
    out += '"';
    AfterValue();
    return *this;
}

// The text is appended unchecked: it must be exactly one complete JSON value, or the whole output
// stops being valid JSON.
JsonWriter& JsonWriter::Raw(std::string_view json) {
    BeforeValue();
    out += json;
    AfterValue();
    return *this;
}

// Resets all three pieces of state, so the writer can be reused even if containers were still
// open.
void JsonWriter::Clear() {
    out.clear();
    frames.clear();
    topLevelDone = false;
}

// ---- strings

namespace {
constexpr char Hex[] = "0123456789abcdef";
constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

void AppendUnicodeEscape(std::string& out, unsigned code) {
    out += "\\u";
    // Takes four bits at a time from the top: 0x2028 gives 2, 0, 2, 8. Only codes up to 0xFFFF fit
    // in the four digits.
    for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(code >> shift) & 0xF];
}

// Length of the valid UTF-8 sequence starting at text[i] (lead byte >= 0x80), or 0 if invalid.
size_t ValidSequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // 0x80 to 0xBF are continuation bytes and 0xC0 and 0xC1 could only begin overlong forms, so as
    // lead bytes they fall through to the return of 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Also against overlong forms: F0 90 80 80 is U+10000, the first code point that needs
        // four bytes.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Must come before the reads below, since a sequence cut off by the end of the text would be
    // read past its end.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}
}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        // Made unsigned because plain char may be signed, and bytes from 0x80 up would then
        // compare as negative.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        AppendUnicodeEscape(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        const size_t length = ValidSequenceLength(text, i);
        if (length == 0) {
            out += Replacement;
            // Skips just the one bad byte and tries again at the next, so a cut-off E2 82 at the
            // end becomes two replacement characters.
            ++i;
            continue;
        }
        const std::string_view sequence = text.substr(i, length);
        // U+0085 (next line), U+2028 and U+2029 (line and paragraph separators) break some readers.
        if (sequence == "\xC2\x85") {
            AppendUnicodeEscape(out, 0x85);
        } else if (sequence == "\xE2\x80\xA8") {
            AppendUnicodeEscape(out, 0x2028);
        } else if (sequence == "\xE2\x80\xA9") {
            AppendUnicodeEscape(out, 0x2029);
        } else {
            out += sequence;
        }
        i += length;
    }
    out += '"';
}

// ---- numbers

namespace {
// JSON readers (nlohmann among them) parse every number as a double; a float field then
// narrows that double. For two float values (+-7.038531E-26) the shortest float text narrows to
// the neighbouring float through that double, so for them one more digit is written.
bool ReadsBackThroughDouble(std::string_view text, float value) {
    double parsed = 0;
    std::from_chars(text.data(), text.data() + text.size(), parsed);
    return static_cast<float>(parsed) == value;
}
// A double is not narrowed after parsing, so its shortest text already reads back and the retry
// loop in FormatShortest never runs.
bool ReadsBackThroughDouble(std::string_view, double) { return true; }

template <typename T>
std::string FormatShortest(T value, int roundTripDigits) {
    // These have no digits or exponent, which the parsing below depends on, so they must leave
    // first.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";

    // Shortest round-trip digits and exponent, as d[.ddd]e±XX.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // Runs only if the shortest text fails the check. precision counts the digits after the point,
    // so for a float the last try, 8, gives 9 significant digits.
    for (int precision = 1; !ReadsBackThroughDouble({buffer, static_cast<size_t>(result.ptr - buffer)}, value) && precision < roundTripDigits; ++precision)
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision);
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = text.find('e');
    const bool negative = text.front() == '-';
    // Keeps the digits without sign or point: "-1.25e+02" gives "125", with exponent 2 read below.
    std::string digits;
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    int exponent = 0;
    const char* expBegin = text.data() + e + 1;
    // from_chars accepts a leading '-' but not a '+'.
    if (*expBegin == '+') ++expBegin;
    std::from_chars(expBegin, text.data() + text.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    // Value = 0.d1d2...dn * 10^scale.
    const int count = static_cast<int>(digits.size());
    // For 125 the exponent 2 gives scale 3, as 125 is 0.125 * 10^3. Zero is pinned to 1 and so
    // prints as "0.0".
    const int scale = value == 0 ? 1 : exponent + 1;
    const int maxDigits = std::max(count, roundTripDigits);

    std::string out;
    if (negative) out += '-';
    // Very large and very small values take the exponent form. For floats, 1e8 (scale 9) prints as
    // "100000000.0" and 1e9 (scale 10) as "1E+09"; 0.0001 (scale -3) stays plain and 0.00001
    // becomes "1E-05".
    if (scale > maxDigits || scale < -3) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1);
        }
        // Goes back from 0.d1d2 to d1.d2, which lowers the exponent by one; it is then padded to
        // at least two digits.
        const int shown = scale - 1;
        out += shown < 0 ? "E-" : "E+";
        const int magnitude = shown < 0 ? -shown : shown;
        if (magnitude < 10) out += '0';
        AppendInteger(out, magnitude);
        return out;
    }
    if (scale > 0) {
        // No digits remain after the point: 1200 has digits "12" and scale 4, so two zeros and
        // ".0" follow. 12.5 has "125" and scale 2 and is split by the other branch.
        if (count <= scale) {
            out += digits;
            out.append(static_cast<size_t>(scale - count), '0');
            out += ".0";
        } else {
            out.append(digits, 0, static_cast<size_t>(scale));
            out += '.';
            out.append(digits, static_cast<size_t>(scale));
        }
    } else {
        out += "0.";
        // 0.05 has digit "5" and scale -1, so one zero goes between the point and the digit.
        out.append(static_cast<size_t>(-scale), '0');
        out += digits;
    }
    return out;
}
}  // namespace

// 9 significant digits are enough to tell any two floats apart, and 17 any two doubles.
std::string FormatFloat(float value) { return FormatShortest(value, 9); }
std::string FormatDouble(double value) { return FormatShortest(value, 17); }

// Matches exactly, case included. An ordinary number gives an empty optional too, so the caller
// has to parse those itself.
std::optional<double> ParseFloatSymbol(std::string_view text) {
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// ---- Base64

namespace {
constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 3 <= size because size - 3 would wrap around for inputs shorter than three
    // bytes.
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four groups of six: "Man" is 0x4D616E and becomes
        // "TWFu".
        const unsigned n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += Base64Alphabet[(n >> 18) & 63];
        out += Base64Alphabet[(n >> 12) & 63];
        out += Base64Alphabet[(n >> 6) & 63];
        out += Base64Alphabet[n & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero bits, and '=' marks the characters they would fill: "M"
        // becomes "TQ==" and "Ma" becomes "TWE=".
        const unsigned n = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += Base64Alphabet[(n >> 18) & 63];
        out += Base64Alphabet[(n >> 12) & 63];
        out += rest == 2 ? Base64Alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    // Whitespace goes first, so wrapped lines decode and the length test below sees only real
    // characters. Empty text yields an empty vector, not a failure.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
    if (clean.size() % 4 != 0) return std::nullopt;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        int padding = 0;
        // Padding counts only at the end of the last group. Any other '=' reaches Base64Value,
        // which returns -1, and the whole text is refused.
        if (last && clean[i + 3] == '=') padding = clean[i + 2] == '=' ? 2 : 1;
        unsigned n = 0;
        for (int k = 0; k < 4; ++k) {
            int v = 0;
            // Padded places add six zero bits, so n always holds 24 bits and the byte positions
            // below stay the same.
            if (k < 4 - padding) {
                v = Base64Value(clean[i + k]);
                if (v < 0) return std::nullopt;
            }
            n = (n << 6) | static_cast<unsigned>(v);
        }
        bytes.push_back(static_cast<std::uint8_t>(n >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(n >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(n));
    }
    return bytes;
}

// ---- dates

namespace {
// 2024 and 2000 are leap years; 1900 is not, as it divides by 100 but not by 400.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, since it indexes the table directly.
int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool Valid(const DateTimeParts& t) {
    // The month test must stay ahead of DaysInMonth, which && then skips for a bad month. The
    // offset is checked for Local times only.
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
           t.second >= 0 && t.second <= 59 && t.ticks >= 0 && t.ticks <= 9'999'999 &&
           (t.kind != DateTimeKind::Local || (t.offsetMinutes >= -14 * 60 && t.offsetMinutes <= 14 * 60));
}

void AppendPadded(std::string& out, int value, int width) {
    char buffer[12];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // A value wider than width is written in full, because max keeps the padding count from going
    // negative.
    out.append(static_cast<size_t>(std::max(0, width - static_cast<int>(result.ptr - buffer))), '0');
    out.append(buffer, result.ptr);
}

// Reads exactly `width` digits at text[pos].
bool ReadDigits(std::string_view text, size_t& pos, size_t width, int& value) {
    // On failure pos stays where it was, but value may already hold some of the digits.
    if (pos + width > text.size()) return false;
    value = 0;
    for (size_t k = 0; k < width; ++k) {
        const char c = text[pos + k];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += width;
    return true;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}
}  // namespace

std::string FormatIsoDateTime(const DateTimeParts& t) {
    if (!Valid(t)) throw std::invalid_argument("FormatIsoDateTime: date or time out of range");
    std::string out;
    // The longest form, as in 2024-01-31T12:00:00.1234567+02:00, has 33 characters.
    out.reserve(33);
    AppendPadded(out, t.year, 4);
    out += '-';
    AppendPadded(out, t.month, 2);
    out += '-';
    AppendPadded(out, t.day, 2);
    out += 'T';
    AppendPadded(out, t.hour, 2);
    out += ':';
    AppendPadded(out, t.minute, 2);
    out += ':';
    AppendPadded(out, t.second, 2);
    if (t.ticks != 0) {
        std::string fraction;
        // Padding to seven digits comes before the zeros are trimmed: 500 ticks become "0000500",
        // then "00005". ticks is not 0 here, so the trimming stops at a digit.
        AppendPadded(fraction, t.ticks, 7);
        while (fraction.back() == '0') fraction.pop_back();
        out += '.';
        out += fraction;
    }
    if (t.kind == DateTimeKind::Utc) {
        out += 'Z';
    } else if (t.kind == DateTimeKind::Local) {
        // The sign is split off so that it appears once and survives a zero hour: -30 gives
        // "-00:30" and -90 gives "-01:30".
        const int magnitude = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
        out += t.offsetMinutes < 0 ? '-' : '+';
        AppendPadded(out, magnitude / 60, 2);
        out += ':';
        AppendPadded(out, magnitude % 60, 2);
    }
    return out;
}

std::optional<DateTimeParts> ParseIsoDateTime(std::string_view text) {
    DateTimeParts t;
    size_t pos = 0;
    if (!ReadDigits(text, pos, 4, t.year) || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, t.month) ||
        !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, t.day) || !Expect(text, pos, 'T') ||
        !ReadDigits(text, pos, 2, t.hour) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, t.minute) ||
        !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, t.second))
        return std::nullopt;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        size_t digits = 0;
        while (pos + digits < text.size() && text[pos + digits] >= '0' && text[pos + digits] <= '9') ++digits;
        // More than seven digits are refused rather than rounded, which also keeps fraction within
        // an int.
        if (digits == 0 || digits > 7) return std::nullopt;
        int fraction = 0;
        ReadDigits(text, pos, digits, fraction);
        // Scales a short fraction up to ticks: ".5" reads as 5 and becomes 5000000.
        for (size_t k = digits; k < 7; ++k) fraction *= 10;
        t.ticks = fraction;
    }
    // With no zone suffix, t.kind keeps the default it was constructed with.
    if (pos < text.size()) {
        const char zone = text[pos++];
        if (zone == 'Z') {
            t.kind = DateTimeKind::Utc;
        } else if (zone == '+' || zone == '-') {
            int hours = 0, minutes = 0;
            if (!ReadDigits(text, pos, 2, hours) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, minutes) ||
                minutes > 59)
                return std::nullopt;
            t.kind = DateTimeKind::Local;
            // The sign covers hours and minutes together, so "-01:30" is -90. Valid later limits
            // the offset to 14 hours either way.
            t.offsetMinutes = (zone == '-' ? -1 : 1) * (hours * 60 + minutes);
        } else {
            return std::nullopt;
        }
    }
    // Refuses leftover text after the zone, and fields that have the right number of digits but no
    // real date, such as 2023-02-29.
    if (pos != text.size() || !Valid(t)) return std::nullopt;
    return t;
}

}  // namespace engine
