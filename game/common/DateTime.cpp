/*
 * Keeps a date and time as 100-nanosecond ticks since 0001-01-01, with a kind and an offset from
 * UTC in minutes, and converts it to calendar fields, ISO text and UTC. Building from fields and
 * parsing text both go through FromParts, which rejects impossible dates. Clock reads the system
 * clock or a replacement given to SetSource; Now shifts that UTC time by the offset and stores the
 * offset in the result, so ToUniversalTime can undo the shift.
 */
#include "game/common/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace Zelvo {

namespace {
// Days from 0001-01-01 to y-m-d in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int y, int m, int d) {
    static constexpr int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t py = y - 1;
    // Full years before y count 365 days each plus their leap days. For 1970-01-01 that is 1969 *
    // 365 + 492 - 19 + 4 = 719162.
    int64_t days = py * 365 + py / 4 - py / 100 + py / 400 + before[m - 1] + (d - 1);
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The table describes a common year, so 2024-03-01 lies 59 + 1 = 60 days after 1 January.
    if (leap && m > 2) ++days;
    return days;
}

void CivilFromDays(int64_t days, int& y, int& m, int& d) {
    // Shift to the 0000-03-01 era form (Howard Hinnant's algorithm), days counted from 0001-01-01.
    int64_t z = days + 306;  // 0000-03-01 -> 0001-01-01 is 306 days
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t year = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Years start in March up to here, so January and February belong to the next calendar year.
    // Day 0 gives z = 306 and mp = 10, which is 1 January of year 0 + 1.
    if (m <= 2) ++year;
    y = static_cast<int>(year);
}

std::function<DateTime()>& UtcSource() {
    static std::function<DateTime()> source;
    return source;
}
std::optional<int>& OffsetOverride() {
    static std::optional<int> offset;
    return offset;
}

int SystemOffsetMinutes(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    // The system gives seconds east of UTC for that moment, daylight saving included: 7200 becomes
    // 120.
    return static_cast<int>(local.tm_gmtoff / 60);
}

constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01
}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind_, int offsetMinutes_) {
    engine::DateTimeParts p;
    p.year = year;
    p.month = month;
    p.day = day;
    p.hour = hour;
    p.minute = minute;
    p.second = second;
    p.ticks = millisecond * static_cast<int>(TicksPerMillisecond);
    p.kind = kind_;
    p.offsetMinutes = offsetMinutes_;
    auto made = FromParts(p);
    // FromParts yields no value for an impossible date, which becomes an exception here.
    if (!made || millisecond < 0 || millisecond > 999) throw std::invalid_argument("DateTime: no such date or time");
    *this = *made;
}

int DateTime::Year() const {
    int y, m, d;
    CivilFromDays(ticks / TicksPerDay, y, m, d);
    return y;
}
int DateTime::Month() const {
    int y, m, d;
    CivilFromDays(ticks / TicksPerDay, y, m, d);
    return m;
}
int DateTime::Day() const {
    int y, m, d;
    CivilFromDays(ticks / TicksPerDay, y, m, d);
    return d;
}

DateTime DateTime::ToUniversalTime() const {
    // Kinds other than Local keep their ticks and are only relabelled. A local 14:00 with an
    // offset of 120 becomes 12:00.
    if (kind != DateTimeKind::Local) return DateTime(ticks, DateTimeKind::Utc);
    return DateTime(ticks, DateTimeKind::Utc).AddTicks(-static_cast<int64_t>(offsetMinutes) * 60 * TicksPerSecond);
}

DateTime DateTime::AddTicks(int64_t delta) const {
    int64_t t = ticks;
    // The room left is compared before adding, so the sum cannot overflow; results stop at 0 and
    // MaxTicks.
    if (delta > 0) t = delta > MaxTicks - t ? MaxTicks : t + delta;
    else if (delta < 0) t = -delta > t ? 0 : t + delta;
    return DateTime(t, kind, offsetMinutes);
}

DateTime DateTime::AddSeconds(double seconds) const {
    const double delta = std::round(seconds * static_cast<double>(TicksPerSecond));
    // The limits are tested as doubles because casting an out-of-range double to an integer is
    // undefined.
    if (delta >= static_cast<double>(MaxTicks)) return AddTicks(MaxTicks);
    if (delta <= -static_cast<double>(MaxTicks)) return AddTicks(-MaxTicks);
    return AddTicks(static_cast<int64_t>(delta));
}

double DateTime::SecondsSince(const DateTime& other) const {
    // Both sides go to UTC first, so times with different offsets compare as moments.
    return static_cast<double>(ToUniversalTime().ticks - other.ToUniversalTime().ticks) /
           static_cast<double>(TicksPerSecond);
}

engine::DateTimeParts DateTime::ToParts() const {
    engine::DateTimeParts p;
    CivilFromDays(ticks / TicksPerDay, p.year, p.month, p.day);
    p.hour = Hour();
    p.minute = Minute();
    p.second = Second();
    p.ticks = static_cast<int>(ticks % TicksPerSecond);
    p.kind = kind;
    p.offsetMinutes = offsetMinutes;
    return p;
}

std::optional<DateTime> DateTime::FromParts(const engine::DateTimeParts& p) {
    // The engine's formatter knows what a valid date is; reuse its check.
    try {
        (void)engine::FormatIsoDateTime(p);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    const int64_t t = DaysFromCivil(p.year, p.month, p.day) * TicksPerDay +
                      (static_cast<int64_t>(p.hour) * 3600 + p.minute * 60 + p.second) * TicksPerSecond + p.ticks;
    return DateTime(t, p.kind, p.offsetMinutes);
}

std::string DateTime::ToIsoString() const { return engine::FormatIsoDateTime(ToParts()); }

std::optional<DateTime> DateTime::ParseIso(std::string_view text) {
    auto parts = engine::ParseIsoDateTime(text);
    if (!parts) return std::nullopt;
    return FromParts(*parts);
}

DateTime Clock::UtcNow() {
    // Converted because a replacement source may return local time.
    if (auto& source = UtcSource()) return source().ToUniversalTime();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t units = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return DateTime(UnixEpochTicks + units, DateTimeKind::Utc);
}

DateTime Clock::Now() {
    const DateTime utc = UtcNow();
    int offset;
    // This tests whether an override exists, not its value, so an override of 0 minutes counts.
    if (OffsetOverride()) {
        offset = *OffsetOverride();
    } else {
        offset = SystemOffsetMinutes((utc.Ticks() - UnixEpochTicks) / DateTime::TicksPerSecond);
    }
    const DateTime shifted = utc.AddTicks(static_cast<int64_t>(offset) * 60 * DateTime::TicksPerSecond);
    // AddTicks kept the Utc kind, so the shifted ticks are wrapped again as Local with their
    // offset.
    return DateTime(shifted.Ticks(), DateTimeKind::Local, offset);
}

void Clock::SetSource(std::function<DateTime()> utcNow, std::optional<int> localOffsetMinutes) {
    // An empty function brings back the system clock, and an empty offset the system's time zone.
    UtcSource() = std::move(utcNow);
    OffsetOverride() = localOffsetMinutes;
}

}  // namespace Zelvo
