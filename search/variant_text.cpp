#include "search/variant_text.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/locale_rules.h"
#include "search/display_texts.h"

namespace ts {
namespace {

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static const char table[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? table[n & 63] : '=';
    }
    return out;
}

// Shortest text with at most `digits` significant digits, "." as separator, no blanks. Never
// the C library's formatting: a host may have set its number locale to one with a comma.
std::string GeneralNumber(double v, int digits) {
    const auto text = [v](std::chars_format format, int precision) {
        char buf[64];
        const std::to_chars_result r =
            std::to_chars(buf, buf + sizeof buf, v, format, precision);
        return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
    };
    std::string s = text(std::chars_format::general, digits);
    // The general format may choose an exponent; a plain decimal reads better when short.
    if (s.find('e') != std::string::npos && std::fabs(v) >= 1e-4 && std::fabs(v) < 1e15) {
        s = text(std::chars_format::fixed, 15);
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
    }
    return s;
}

std::string CurrencyText(std::int64_t scaled) {
    const bool negative = scaled < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled)
                                             : static_cast<std::uint64_t>(scaled);
    std::string s = std::to_string(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(fraction));
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return negative ? "-" + s : s;
}

struct DateParts {
    int year, month, day, hour, minute, second;
};

// OLE date: days since 1899-12-30; the fraction is the time of day (its sign ignored).
DateParts SplitOleDate(double oleDate) {
    double whole = std::trunc(oleDate);
    double fraction = std::fabs(oleDate - whole);
    auto seconds = static_cast<long long>(std::llround(fraction * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += oleDate < 0 ? -1 : 1;
    }
    // Civil-from-days (Howard Hinnant); OLE day 25569 is 1970-01-01.
    const long long z = static_cast<long long>(whole) - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    return {y, m, d, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60)};
}

std::string IntegerText(const TVariant& v) {
    return v.Type() == varUInt64 ? std::to_string(v.AsUInt()) : std::to_string(v.AsInt());
}

bool IsIntegerType(std::uint16_t t) {
    return t == varSmallint || t == varInteger || t == varShortInt || t == varByte ||
           t == varWord || t == varLongWord || t == varInt64 || t == varUInt64;
}

// The locale's date format, calendar and decimal separator cost tens of microseconds to make:
// made once per locale (per thread, as ICU formatters are not to be shared), rebuilt when the
// default locale changes.
class TLocaleFormats {
public:
    static TLocaleFormats& Current() {
        thread_local TLocaleFormats formats;
        const char* name = icu::Locale::getDefault().getName();
        if (!formats.ready_ || formats.localeName_ != name) formats.Rebuild(name);
        return formats;
    }

    const std::string& DecimalSeparator() const { return decimalSeparator_; }

    // The date in the locale's short form; false when ICU cannot give it.
    bool FormatDate(const DateParts& p, std::string& out) {
        if (!pattern_.empty() && p.year > 0 && p.year <= 9999) {
            WriteByPattern(p, out);
            return true;
        }
        if (!dateFormat_ || !calendar_) return false;
        UErrorCode status = U_ZERO_ERROR;
        calendar_->clear();
        calendar_->set(p.year, p.month - 1, p.day, p.hour, p.minute, p.second);
        const UDate when = calendar_->getTime(status);
        if (U_FAILURE(status)) return false;
        scratch_.remove();
        dateFormat_->format(when, scratch_);
        out.clear();
        scratch_.toUTF8String(out);
        return true;
    }

private:
    // One piece of the locale's date pattern: a field letter with its width, or literal text.
    struct PatternPart {
        char field = 0;  // 'd', 'M', 'y'; 0 for literal text
        int width = 0;
        std::string text;
    };

    // Most locales write a short date with day, month and year digits only: such a pattern is
    // written here directly, as ICU would write it, at a fraction of the cost.
    void ReadPattern(const icu::Locale& locale, const icu::DecimalFormatSymbols& symbols) {
        pattern_.clear();
        const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(dateFormat_.get());
        std::string zero;
        symbols.getConstSymbol(icu::DecimalFormatSymbols::kZeroDigitSymbol).toUTF8String(zero);
        // Other digits, or a calendar other than the Gregorian one, are left to ICU.
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> own(icu::Calendar::createInstance(locale, status));
        if (!simple || zero != "0" || U_FAILURE(status) || !own ||
            std::string(own->getType()) != "gregorian")
            return;
        icu::UnicodeString upattern;
        simple->toPattern(upattern);
        std::string text;
        upattern.toUTF8String(text);
        std::vector<PatternPart> parts;
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            if (c == 'd' || c == 'M' || c == 'y') {
                std::size_t j = i;
                while (j < text.size() && text[j] == c) ++j;
                const int width = static_cast<int>(j - i);
                // Month names (MMM) and other widths are ICU's to write.
                if (width > (c == 'y' ? 4 : 2)) return;
                parts.push_back({c, width, {}});
                i = j;
            } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') {
                return;  // another field, or quoted text
            } else {
                if (parts.empty() || parts.back().field) parts.push_back({});
                parts.back().text += c;
                ++i;
            }
        }
        pattern_ = std::move(parts);
    }

    void WriteByPattern(const DateParts& p, std::string& out) const {
        out.clear();
        char buf[16];
        for (const PatternPart& part : pattern_) {
            switch (part.field) {
                case 'd':
                case 'M': {
                    const int v = part.field == 'd' ? p.day : p.month;
                    std::snprintf(buf, sizeof buf, part.width == 2 ? "%02d" : "%d", v);
                    out += buf;
                    break;
                }
                case 'y':
                    // "yy" is the last two digits; other widths pad the whole year.
                    if (part.width == 2)
                        std::snprintf(buf, sizeof buf, "%02d", p.year % 100);
                    else
                        std::snprintf(buf, sizeof buf, "%0*d", part.width, p.year);
                    out += buf;
                    break;
                default: out += part.text;
            }
        }
    }

    void Rebuild(const char* name) {
        localeName_ = name;
        ready_ = true;
        const icu::Locale locale(name);
        UErrorCode status = U_ZERO_ERROR;
        icu::DecimalFormatSymbols symbols(locale, status);
        decimalSeparator_.clear();
        if (U_SUCCESS(status))
            symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)
                .toUTF8String(decimalSeparator_);
        if (decimalSeparator_.empty()) decimalSeparator_ = ".";
        dateFormat_.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
        status = U_ZERO_ERROR;
        // The parts are Gregorian whatever calendar the locale's format writes.
        calendar_ = std::make_unique<icu::GregorianCalendar>(locale, status);
        if (U_FAILURE(status)) calendar_.reset();
        // The calendar's zone is the formatter's, so the day formatted is the day set.
        if (dateFormat_ && calendar_) dateFormat_->setTimeZone(calendar_->getTimeZone());
        pattern_.clear();
        status = U_ZERO_ERROR;
        if (dateFormat_ && calendar_) {
            icu::DecimalFormatSymbols digits(locale, status);
            if (U_SUCCESS(status)) ReadPattern(locale, digits);
        }
    }

    bool ready_ = false;
    std::string localeName_;
    std::string decimalSeparator_;
    std::unique_ptr<icu::DateFormat> dateFormat_;
    std::unique_ptr<icu::GregorianCalendar> calendar_;
    icu::UnicodeString scratch_;
    std::vector<PatternPart> pattern_;  // empty: ICU writes every date
};

std::string WithDecimalSeparator(std::string text) {
    const auto dot = text.find('.');
    if (dot != std::string::npos) {
        const std::string& separator = TLocaleFormats::Current().DecimalSeparator();
        if (separator != ".") text.replace(dot, 1, separator);
    }
    return text;
}

std::string LocaleDateText(const DateParts& p) {
    char buf[64];
    // Day, month, year as the Russian locale writes them; ICU gives the order for others.
    std::string date;
    if (TLocaleFormats::Current().FormatDate(p, date)) {
        if (p.hour || p.minute || p.second) {
            std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", p.hour, p.minute, p.second);
            date += buf;
        }
        return date;
    }
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", p.day, p.month, p.year);
    return buf;
}

}  // namespace

std::string KeyText(const TVariant& v) {
    const std::uint16_t t = v.Type();
    if (v.IsNull()) return kNullToken;
    if (IsIntegerType(t)) return IntegerText(v);
    switch (t) {
        case varSingle:
        case varDouble: return GeneralNumber(v.AsFloat(), 15);
        case varCurrency: return CurrencyText(v.AsInt());
        case varBoolean: return v.AsBool() ? "1" : "0";
        case varDate: {
            const DateParts p = SplitOleDate(v.AsFloat());
            char buf[40];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day,
                          p.hour, p.minute, p.second);
            return buf;
        }
        case varOleStr:
        case varString:
        case varUString: return v.AsText();
        case varByteArray: return Base64(v.AsBytes());
        default:
            throw EError("Невозможно сконвертировать variant с типом \"" + std::to_string(t) +
                         "\" в XStr-строку");
    }
}

bool HasText(const TVariant& v) {
    const std::uint16_t t = v.Type();
    if (v.IsNull() || IsIntegerType(t)) return true;
    switch (t) {
        case varSingle:
        case varDouble:
        case varCurrency:
        case varBoolean:
        case varDate:
        case varOleStr:
        case varString:
        case varUString:
        case varByteArray: return true;
        default: return false;
    }
}

std::string DisplayText(const TVariant& v) {
    const std::uint16_t t = v.Type();
    if (v.IsNull()) return {};
    if (IsIntegerType(t)) return IntegerText(v);
    switch (t) {
        case varSingle:
        case varDouble: return WithDecimalSeparator(GeneralNumber(v.AsFloat(), 15));
        case varCurrency: return WithDecimalSeparator(CurrencyText(v.AsInt()));
        case varBoolean: return v.AsBool() ? "True" : "False";
        case varDate: return LocaleDateText(SplitOleDate(v.AsFloat()));
        case varOleStr:
        case varString:
        case varUString: return v.AsText();
        case varByteArray: return Base64(v.AsBytes());
        default: return KeyText(v);  // raises the error naming the kind
    }
}

}  // namespace ts
