#pragma once
// Dates as the project stores them (ISO text) and as cursors deliver them (the platform's
// day count since 1899-12-30, the fraction being the time of day).

#include <optional>
#include <string>
#include <string_view>

namespace tavra {

// "YYYY-MM-DD", optionally followed by " " or "T" and "HH:MM" or "HH:MM:SS" (fractions of a
// second are kept); a bare "HH:MM[:SS]" is a time of day on day 0. Anything else: none.
std::optional<double> IsoTextToOleDate(std::string_view text);
// "YYYY-MM-DD HH:MM:SS", rounded to the second.
std::string OleDateToIsoText(double oleDate);

}  // namespace tavra
