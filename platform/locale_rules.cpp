/*
 * Wraps ICU for locale-aware case mapping, comparison and character classes. One process-wide
 * cache holds a secondary-strength collator and, on first demand, rank bytes for printable ASCII.
 * SetLocaleName changes ICU's default locale and clears the cache so both are rebuilt. BuildRanks
 * derives its ranks from CompareText, so the cheap keys follow the collator's order.
 */
#include "platform/locale_rules.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/errors.h"

namespace ts {
namespace {

// The collator is costly to open, so one is kept per process and rebuilt when the locale changes.
struct CollatorCache {
    std::unique_ptr<icu::Collator> collator;
    // Ranks of the printable ASCII characters (index c - 0x20) for PlainOrderKey; 0 = unusable.
    bool ranksReady = false;
    // After a successful BuildRanks every entry is at least 1; all zeros means the ranks are not
    // built yet or failed their check.
    std::uint8_t ranks[95] = {};
};

CollatorCache& Cache() {
    static CollatorCache cache;
    return cache;
}

icu::Collator& Collator() {
    auto& cache = Cache();
    if (!cache.collator) {
        UErrorCode status = U_ZERO_ERROR;
        cache.collator.reset(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status) || !cache.collator)
            throw EError(std::string("Cannot open the locale's collation: ") + u_errorName(status));
        // Secondary strength: accents count, letter case does not.
        cache.collator->setStrength(icu::Collator::SECONDARY);
    }
    return *cache.collator;
}

icu::UnicodeString FromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string ToUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

void SetLocaleName(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
    // Assigning a fresh cache drops the old collator and ranks, so the next call builds them for
    // the new locale.
    Cache() = CollatorCache();
}

std::string LocaleName() { return icu::Locale::getDefault().getName(); }

namespace {

constexpr char kFirstPlain = 0x20, kLastPlain = 0x7E;
constexpr int kPlainCount = kLastPlain - kFirstPlain + 1;

// Precondition: every character lies in 0x20..0x7E, since the index is taken without a check. Each
// byte of the key is that character's rank.
std::string RankKey(std::string_view text, const std::uint8_t* ranks) {
    std::string key(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        key[i] = static_cast<char>(ranks[static_cast<unsigned char>(text[i]) - kFirstPlain]);
    return key;
}

// Ranks the printable ASCII characters by the collator, then checks on every text of one and
// two such characters that the rank keys order and equate them as the collator does.
void BuildRanks(CollatorCache& cache) {
    cache.ranksReady = true;
    std::vector<char> chars;
    for (char c = kFirstPlain; c <= kLastPlain; ++c) chars.push_back(c);
    // The stable sort places characters the collator calls equal next to each other, and each such
    // run then shares one rank; e.g. 'a' and 'A' are equal under the secondary-strength collator.
    std::stable_sort(chars.begin(), chars.end(), [](char a, char b) {
        return CompareText(std::string_view(&a, 1), std::string_view(&b, 1)) < 0;
    });
    std::uint8_t ranks[kPlainCount] = {};
    std::uint8_t rank = 0;
    // Ranks start at 1 and rise by one at each change, so they reach at most 95; that fits a byte
    // and never yields a zero key byte.
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i == 0 || CompareText(std::string_view(&chars[i - 1], 1), std::string_view(&chars[i], 1)) != 0)
            ++rank;
        ranks[chars[i] - kFirstPlain] = rank;
    }
    std::vector<std::pair<std::string, std::string>> texts;  // key, text
    for (char a = kFirstPlain; a <= kLastPlain; ++a) {
        texts.emplace_back(RankKey(std::string(1, a), ranks), std::string(1, a));
        for (char b = kFirstPlain; b <= kLastPlain; ++b) {
            const std::string t{a, b};
            texts.emplace_back(RankKey(t, ranks), t);
        }
    }
    // Sorting the 95 one-character and 9025 two-character texts by key lets neighbours be checked.
    // Equal keys must compare equal, different keys must not, and a smaller key must not compare
    // greater.
    std::sort(texts.begin(), texts.end());
    for (std::size_t i = 1; i < texts.size(); ++i) {
        const int byKey = texts[i - 1].first == texts[i].first ? 0 : -1;
        const int byCollator = CompareText(texts[i - 1].second, texts[i].second);
        // On a mismatch the cached ranks stay all zero, and because ranksReady is already set, the
        // check does not run again for this locale.
        if ((byKey == 0) != (byCollator == 0) || (byKey < 0 && byCollator > 0)) return;
    }
    std::copy(std::begin(ranks), std::end(ranks), cache.ranks);
}

}  // namespace

bool PlainOrderKey(std::string_view text, std::string& key) {
    for (char c : text)
        if (c < kFirstPlain || c > kLastPlain) return false;
    auto& cache = Cache();
    if (!cache.ranksReady) BuildRanks(cache);
    if (cache.ranks[0] == 0) return false;  // the check failed for this locale
    key = RankKey(text, cache.ranks);
    return true;
}

std::string UpperCase(std::string_view utf8) {
    // ASCII-only text is upper-cased by shifting a to z, without ICU; other text goes through ICU
    // with the default locale.
    if (IsAscii(utf8)) {
        std::string s(utf8);
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }
    return ToUtf8(FromUtf8(utf8).toUpper(icu::Locale::getDefault()));
}

std::string LowerCase(std::string_view utf8) {
    return ToUtf8(FromUtf8(utf8).toLower(icu::Locale::getDefault()));
}

int CompareText(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const auto r = Collator().compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

std::string CollationKey(std::string_view utf8) {
    const icu::UnicodeString u = FromUtf8(utf8);
    // This is a first guess at the size. getSortKey returns the length it needs, including a
    // terminating zero, and a second call fills a buffer of that length if the guess was short;
    // e.g. three UTF-16 units give a 28-byte first buffer.
    std::string key(static_cast<std::size_t>(u.length()) * 4 + 16, '\0');
    auto* out = reinterpret_cast<uint8_t*>(key.data());
    int32_t n = Collator().getSortKey(u, out, static_cast<int32_t>(key.size()));
    if (n > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(n));
        n = Collator().getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
    }
    key.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);  // drop the terminating zero
    return key;
}

bool IsLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }
bool IsDigit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }
bool IsLetterOrDigit(char32_t c) { return IsLetter(c) || IsDigit(c); }

std::u32string ToUtf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    int32_t i = 0;
    const auto n = static_cast<int32_t>(utf8.size());
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    while (i < n) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        out += c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
    }
    return out;
}

}  // namespace ts
