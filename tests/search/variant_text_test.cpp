/*
 * Checks the two ways a variant becomes text. KeyText must give one fixed, locale-free form for
 * each kind, and must throw for a kind it does not know. DisplayText must format numbers and dates
 * by the current locale rules, must notice when those rules are switched, and must write short
 * dates exactly as ICU's short date formatter writes them. The two DisplayText tests that switch
 * the locale put the previous locale name back when they end.
 */
#include "search/variant_text.h"

#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <clocale>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/locale_rules.h"

namespace ts {
namespace {

// Among the expected texts, 9007199254740993 is 2^53+1, which a double cannot hold, so it only
// matches if integers never pass through floating point. Currency is scaled by 10000 (-12345678
// reads -1234.5678, and 50000 reads 5 with no trailing zeros). Dates count days from 1899-12-30,
// and the fraction is the time of day: -1.25 is read as day -1 plus a quarter day, 06:00.
TEST(KeyText, FollowsTheRulesForEveryKind) {
    struct Case {
        const char* name;
        TVariant value;
        const char* text;
    } cases[] = {
        {"null", TVariant::Null(), "{{null}}"},
        {"empty", TVariant(), "{{null}}"},
        {"negative int", TVariant::Int(-42, varInteger), "-42"},
        {"int64", TVariant::Int(9007199254740993LL), "9007199254740993"},
        {"uint64", TVariant::UInt(18446744073709551615ULL), "18446744073709551615"},
        {"float", TVariant::Float(1.5), "1.5"},
        {"float 15 digits", TVariant::Float(0.1 + 0.2), "0.3"},
        {"float large", TVariant::Float(123456789012.25), "123456789012.25"},
        {"currency", TVariant::Currency(-12345678), "-1234.5678"},
        {"currency whole", TVariant::Currency(50000), "5"},
        {"bool", TVariant::Bool(true), "1"},
        {"date", TVariant::Date(43861.0), "2020-01-31T00:00:00"},
        {"date-time", TVariant::Date(43861.75), "2020-01-31T18:00:00"},
        {"before 1899-12-30", TVariant::Date(-1.25), "1899-12-29T06:00:00"},
        {"text", TVariant::Text("Улица"), "Улица"},
        {"bytes", TVariant::Bytes({'M', 'a'}), "TWE="},
    };
    // Key texts must not follow the C library's number locale, which a host (Qt does) may set
    // to the user's: a Russian one writes "1,5".
    for (const char* numbers : {"C", "ru_RU.UTF-8"}) {
        // The name is copied into a string because the pointer that setlocale returns may be
        // overwritten by the next setlocale call.
        const std::string before = std::setlocale(LC_NUMERIC, nullptr);
        // setlocale returns null when the locale is not installed; the case is then reported and
        // skipped, and the locale is left as it was.
        if (!std::setlocale(LC_NUMERIC, numbers)) {
            ADD_FAILURE() << "the locale " << numbers << " is not installed";
            continue;
        }
        for (const auto& c : cases) EXPECT_EQ(KeyText(c.value), c.text) << c.name << " " << numbers;
        // Putting back the saved locale keeps the next loop pass and later tests free of this one.
        std::setlocale(LC_NUMERIC, before.c_str());
    }
}

TEST(KeyText, AnUnknownKindNamesItsNumber) {
    try {
        // The kind number has no text form, so reaching FAIL means KeyText returned instead of
        // throwing.
        KeyText(TVariant::Other(9));
        FAIL();
    } catch (const EError& e) {
        EXPECT_STREQ(e.what(), "Невозможно сконвертировать variant с типом \"9\" в XStr-строку");
    }
}

// This expects the Russian locale rules to be current when the test starts: a decimal comma, and a
// date with a time only when the value has a fraction.
TEST(DisplayText, UsesTheRussianLocaleForNumbersAndDates) {
    EXPECT_EQ(DisplayText(TVariant::Float(12.5)), "12,5");
    EXPECT_EQ(DisplayText(TVariant::Int(7)), "7");
    EXPECT_EQ(DisplayText(TVariant::Date(43861.0)), "31.01.2020");
    EXPECT_EQ(DisplayText(TVariant::Date(43861.5)), "31.01.2020 12:00:00");
}

// The locale's formats are made once and kept; a switch of the locale must still be followed.
TEST(DisplayText, FollowsASwitchOfTheLocale) {
    // The destructor puts the starting locale name back, even when an expectation in between
    // fails.
    struct Restore {
        std::string name = LocaleName();
        ~Restore() { SetLocaleName(name.c_str()); }
    } restore;
    EXPECT_EQ(DisplayText(TVariant::Float(12.5)), "12,5");
    SetLocaleName("en_US");
    EXPECT_EQ(DisplayText(TVariant::Float(12.5)), "12.5");
    // With the same 10000 scale, 15000 is 1.5, written with the en_US decimal point.
    EXPECT_EQ(DisplayText(TVariant::Currency(15000)), "1.5");
    EXPECT_EQ(DisplayText(TVariant::Date(43861.0)), "1/31/20");
    SetLocaleName("ru_RU");
    EXPECT_EQ(DisplayText(TVariant::Currency(15000)), "1,5");
    EXPECT_EQ(DisplayText(TVariant::Date(43861.75)), "31.01.2020 18:00:00");
}

// Short dates of digits only are written without ICU's formatter; they must read exactly as the
// formatter writes them, in locales of several orders, separators, widths and calendars.
TEST(DisplayText, DatesReadAsTheLocalesFormatterWritesThem) {
    struct Restore {
        std::string name = LocaleName();
        ~Restore() { SetLocaleName(name.c_str()); }
    } restore;
    // Builds the reference text with ICU's own short date formatter for the locale. The formatter
    // and the calendar both use UTC, so midnight can never fall onto a neighbouring day.
    const auto icuDate = [](const char* locale, int y, int m, int d) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateFormat> format(
            icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icu::Locale(locale)));
        format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
        icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone("UTC"), status);
        // clear() resets every field, time included, so set() gives midnight; ICU months count
        // from 0, hence m - 1.
        calendar.clear();
        calendar.set(y, m - 1, d);
        icu::UnicodeString out;
        format->format(calendar.getTime(status), out);
        std::string text;
        out.toUTF8String(text);
        return text;
    };
    const struct {
        double ole;
        int y, m, d;
    } dates[] = {{2.0, 1900, 1, 1},     {36526.0, 2000, 1, 1},      {43861.0, 2020, 1, 31},
                 {45657.0, 2024, 12, 31}, {2958465.0, 9999, 12, 31}, {-36522.0, 1800, 1, 1}};
    for (const char* locale : {"ru_RU", "en_US", "de_DE", "ja_JP", "ko_KR", "zh_CN", "fr_CA",
                               "ar_EG", "th_TH", "fa_IR", "en_GB"}) {
        // Each locale is switched to before the comparisons, so the kept formats must follow every
        // switch.
        SetLocaleName(locale);
        for (const auto& date : dates)
            EXPECT_EQ(DisplayText(TVariant::Date(date.ole)), icuDate(locale, date.y, date.m, date.d))
                << locale << " " << date.y << "-" << date.m << "-" << date.d;
    }
}

}  // namespace
}  // namespace ts
