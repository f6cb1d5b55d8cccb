/*
 * Converts between ISO date text and day counts since 1899-12-30 whose fraction is the time of
 * day, going through days since 1970-01-01 in the proleptic Gregorian calendar. Parsing validates
 * every field and round-trips the date to reject impossible days; formatting rounds to the whole
 * second.
 */
#include "host/project/ole_date.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tavra {
namespace {

// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kOleEpochFromUnix = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting March as the first month puts the leap day last, so January and February belong to
    // the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Reads exactly n ASCII digits at position at; false when the text is too short or holds any other
// character.
bool Digits(std::string_view s, std::size_t at, std::size_t n, unsigned& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

// "HH:MM[:SS[.fff]]" from position at to the end, as a fraction of a day.
std::optional<double> TimeOfDay(std::string_view s, std::size_t at) {
    unsigned h = 0, mi = 0, sec = 0;
    if (!Digits(s, at, 2, h) || at + 2 >= s.size() || s[at + 2] != ':' || !Digits(s, at + 3, 2, mi))
        return std::nullopt;
    std::size_t pos = at + 5;
    double fraction = 0;
    if (pos < s.size()) {
        if (s[pos] != ':' || !Digits(s, pos + 1, 2, sec)) return std::nullopt;
        pos += 3;
        if (pos < s.size()) {
            if (s[pos] != '.') return std::nullopt;
            double scale = 0.1;
            // Each further digit weighs a tenth of the one before, so ".25" adds 0.2 + 0.05 = 0.25
            // seconds.
            for (++pos; pos < s.size(); ++pos, scale /= 10) {
                if (s[pos] < '0' || s[pos] > '9') return std::nullopt;
                fraction += (s[pos] - '0') * scale;
            }
        }
    }
    if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    // Example: "12:30" gives (12*3600 + 30*60) / 86400 = 45000 / 86400, about 0.5208.
    return (h * 3600.0 + mi * 60.0 + sec + fraction) / 86400.0;
}

}  // namespace

std::optional<double> IsoTextToOleDate(std::string_view s) {
    unsigned year = 0, month = 0, day = 0;
    // A colon at index 2 marks a time without a date, returned as a fraction on day 0.
    if (s.size() >= 5 && s[2] == ':') return TimeOfDay(s, 0);
    if (!Digits(s, 0, 4, year) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, month) ||
        s[7] != '-' || !Digits(s, 8, 2, day))
        return std::nullopt;
    // Day 31 passes here for any month; the round trip below catches months shorter than that.
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const std::int64_t days = DaysFromCivil(year, month, day);
    // Reject dates such as 2023-02-30 that the day count would silently move.
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    if (y != year || m != month || d != day) return std::nullopt;
    // Example: 1970-01-01 is day 0 since 1970, and 0 - (-25569) gives OLE day 25569.
    double ole = static_cast<double>(days - kOleEpochFromUnix);
    if (s.size() > 10) {
        if (s[10] != ' ' && s[10] != 'T') return std::nullopt;
        const auto time = TimeOfDay(s, 11);
        if (!time) return std::nullopt;
        ole += *time;  // dates before 1899-12-30 are not expected in a project
    }
    return ole;
}

std::string OleDateToIsoText(double oleDate) {
    const double days = std::floor(oleDate);
    auto seconds = static_cast<std::int64_t>(std::llround((oleDate - days) * 86400.0));
    auto whole = static_cast<std::int64_t>(days);
    // A fraction that rounds to 86400 seconds, such as 0.999999, becomes 00:00:00 of the next day
    // instead of 24:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++whole;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    // Adding the negative epoch offset turns the OLE day back into days since 1970-01-01.
    CivilFromDays(whole + kOleEpochFromUnix, y, m, d);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld",
                  static_cast<long long>(y), m, d, static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace tavra
