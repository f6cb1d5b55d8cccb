#include "host/project/upper_function.h"

#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/locale_rules.h"

namespace tavra {
namespace {

// The last argument and its result. A word-start search evaluates UPPER on the same column
// seventeen times per row, so the repeated calls cost a compare instead of an ICU conversion.
// One per connection: SQLite owns it and deletes it when the connection closes.
struct TUpperCache {
    std::string argument;
    std::string result;
    bool valid = false;
};

bool IsAscii(const unsigned char* text, int size) {
    for (int i = 0; i < size; ++i)
        if (text[i] >= 0x80) return false;
    return true;
}

void Upper(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const unsigned char* text = sqlite3_value_text(argv[0]);
    const int size = sqlite3_value_bytes(argv[0]);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    auto* cache = static_cast<TUpperCache*>(sqlite3_user_data(context));
    const bool hit = cache->valid && cache->argument.size() == static_cast<std::size_t>(size) &&
                     std::memcmp(cache->argument.data(), text, cache->argument.size()) == 0;
    if (!hit) {
        try {
            cache->valid = false;
            cache->argument.assign(reinterpret_cast<const char*>(text),
                                   static_cast<std::size_t>(size));
            if (IsAscii(text, size)) {
                cache->result.assign(cache->argument);
                for (char& c : cache->result)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            } else {
                cache->result = ts::UpperCase(cache->argument);
            }
            cache->valid = true;
        } catch (const std::exception& e) {
            sqlite3_result_error(context, e.what(), -1);
            return;
        }
    }
    sqlite3_result_text(context, cache->result.data(), static_cast<int>(cache->result.size()),
                        SQLITE_TRANSIENT);
}

void DeleteCache(void* cache) { delete static_cast<TUpperCache*>(cache); }

}  // namespace

void RegisterTextFunctions(sqlite3* db) {
    auto* cache = new TUpperCache;
    // On failure SQLite calls DeleteCache itself.
    const int rc = sqlite3_create_function_v2(db, "UPPER", 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                              cache, Upper, nullptr, nullptr, DeleteCache);
    if (rc != SQLITE_OK)
        throw ts::EError(std::string("Cannot register UPPER: ") + sqlite3_errmsg(db));
    if (sqlite3_exec(db, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw ts::EError(std::string("Cannot make LIKE case-sensitive: ") + sqlite3_errmsg(db));
}

}  // namespace tavra
