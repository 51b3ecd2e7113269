#pragma once
// A calendar date and time of day with a kind (no zone, UTC, or local with its offset), counted
// in 100 ns ticks from 0001-01-01 00:00:00, and the game's wall clock. The clock can be replaced
// (tests pin it to a known moment).
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/data/JsonWriter.h"

namespace Zelvo {

using DateTimeKind = engine::DateTimeKind;

class DateTime {
public:
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerDay = TicksPerSecond * 86'400;

    // 0001-01-01 00:00:00, no kind.
    constexpr DateTime() = default;
    // ticks from 0001-01-01 00:00:00 on the wall clock of the value's kind.
    constexpr DateTime(int64_t ticks_, DateTimeKind kind_ = DateTimeKind::Unspecified, int offsetMinutes_ = 0)
        : ticks(ticks_), kind(kind_), offsetMinutes(kind_ == DateTimeKind::Local ? offsetMinutes_ : 0) {}
    // Throws std::invalid_argument for a date or time that does not exist.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified, int offsetMinutes = 0);

    static constexpr DateTime MinValue() { return DateTime(); }

    int64_t Ticks() const { return ticks; }
    DateTimeKind Kind() const { return kind; }
    int OffsetMinutes() const { return offsetMinutes; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks / (TicksPerSecond * 3600) % 24); }
    int Minute() const { return static_cast<int>(ticks / (TicksPerSecond * 60) % 60); }
    int Second() const { return static_cast<int>(ticks / TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks / TicksPerMillisecond % 1000); }

    // The same moment as UTC (a value without kind is taken as UTC already).
    DateTime ToUniversalTime() const;
    // Moves the value by whole ticks (kind kept); clamps to the representable range.
    DateTime AddTicks(int64_t delta) const;
    DateTime AddSeconds(double seconds) const;
    // Seconds from `other` to this value, both taken as UTC.
    double SecondsSince(const DateTime& other) const;

    engine::DateTimeParts ToParts() const;
    static std::optional<DateTime> FromParts(const engine::DateTimeParts& parts);

    // yyyy-MM-ddTHH:mm:ss[.fffffff](Z|+hh:mm|-hh:mm|nothing)
    std::string ToIsoString() const;
    static std::optional<DateTime> ParseIso(std::string_view text);

    // Same ticks, kind and offset.
    friend bool operator==(const DateTime&, const DateTime&) = default;

    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

private:
    int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
    int offsetMinutes = 0;
};

// The wall clock. By default the system clock and the machine's time zone.
class Clock {
public:
    static DateTime UtcNow();
    // Local time with the zone's current offset.
    static DateTime Now();

    // Replaces the clock: `utcNow` gives the current UTC moment, `localOffsetMinutes` the local
    // zone (UTC+offset). Pass nullptr / nullopt to go back to the system.
    static void SetSource(std::function<DateTime()> utcNow, std::optional<int> localOffsetMinutes = std::nullopt);
    static void ResetSource() { SetSource(nullptr, std::nullopt); }
};

}  // namespace Zelvo
