/*
 * Converts template search data between its binary stream image and a JSON document that people
 * can read and edit. Writing builds an insertion-ordered JSON tree from the templates and usages
 * and names hot keys, option bits and partial modes where it can. Reading runs two passes. A SAX
 * pass reports syntax errors with their line and column and refuses duplicate members. A full
 * parse is then walked with TMembers, which refuses missing, mistyped, out-of-range and unknown
 * members by their dotted path. The format version word is carried through unchanged and is
 * patched into the first two bytes of each image built from JSON.
 */
#include "host/project/search_data_json.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/bitmap.h"
#include "platform/cp1251.h"

namespace tavra {
namespace {

// Keeps the members in the order they were added: the text stays stable and diffs stay small.
using Json = nlohmann::ordered_json;

// A shortcut word keeps the virtual-key code in its low byte and the modifiers in its top three
// bits. Bits 0x0100 to 0x1F00 have no name, so HotKeyJson writes the whole word as a number when
// any of them is set.
constexpr std::uint16_t kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;
constexpr std::uint16_t kKeyBits = 0x00FF;
// Option bits outside this mask have no name; LinkJson writes them as otherOptionBits and ReadLink
// refuses that member when it repeats a named bit.
constexpr std::uint16_t kKnownOptions =
    ts::loCaseInsensitive | ts::loPartialValue | ts::loCastRequired;

// Pairs a code with its JSON name. The writing and reading code share these tables, so a name
// written is always one that reading accepts.
struct TNamedCode {
    int Code;
    const char* Name;
};

// Names of the option bits and partial modes, in the order they are written.
constexpr TNamedCode kOptionNames[] = {
    {ts::loCaseInsensitive, "caseInsensitive"},
    {ts::loPartialValue, "partialValue"},
    {ts::loCastRequired, "castRequired"},
};
// LinkJson looks the name up by array position, so entry k must be the mode whose code is k.
// Reading matches by Code instead.
constexpr TNamedCode kModeNames[] = {
    {ts::pmAnywhere, "anywhere"},
    {ts::pmWordStart, "wordStart"},
    {ts::pmValueStart, "valueStart"},
};
// Virtual-key codes written by name; letters, digits and F1..F24 are added in KeyName.
constexpr TNamedCode kKeyNames[] = {
    {0x08, "Backspace"}, {0x09, "Tab"},      {0x0D, "Enter"}, {0x1B, "Esc"},    {0x20, "Space"},
    {0x21, "PageUp"},    {0x22, "PageDown"}, {0x23, "End"},   {0x24, "Home"},   {0x25, "Left"},
    {0x26, "Up"},        {0x27, "Right"},    {0x28, "Down"},  {0x2D, "Insert"}, {0x2E, "Delete"},
};

// Letter and digit virtual-key codes equal their ASCII characters. F-keys run from 0x70 to 0x87,
// so 0x70 becomes "F1" and 0x87 becomes "F24". An unnamed code gives an empty string.
std::string KeyName(int code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return std::string(1, static_cast<char>(code));
    if (code >= 0x70 && code <= 0x87) return "F" + std::to_string(code - 0x6F);
    for (const auto& k : kKeyNames)
        if (k.Code == code) return k.Name;
    return {};
}

// Inverts KeyName by trying all 256 codes, so a name read back always yields the code KeyName
// wrote for it. Matching is case-sensitive, so "a" is unknown. Gives -1 when no code has the name.
int KeyCodeOfName(const std::string& name) {
    for (int code = 0; code <= 0xFF; ++code)
        if (KeyName(code) == name) return code;
    return -1;
}

// ---- base64 of icon bytes ----

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each group of three bytes becomes four characters, and a short last group is padded with '='.
// For example, the single byte 0x4D gives v = 0x4D0000, whose indices 19 and 16 produce "TQ==".
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) v |= bytes[i + 2];
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += n > 1 ? kBase64[(v >> 6) & 63] : '=';
        out += n > 2 ? kBase64[v & 63] : '=';
    }
    return out;
}

// Strict, so that one text means one byte string: the standard alphabet, padded, no blanks.
// False on a malformed text.
bool FromBase64(const std::string& text, std::vector<std::uint8_t>& out) {
    out.clear();
    // Text is only valid if its length is a multiple of four. Empty text passes and yields no
    // bytes.
    if (text.size() % 4 != 0) return false;
    std::array<int, 256> value;
    value.fill(-1);
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kBase64[i])] = i;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            const bool last = i + 4 == text.size();
            // '=' is allowed only in the third or fourth place of the last group. Once padding has
            // started, any later non-'=' character is refused, so "AB=C" fails.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (value[c] < 0 || pad > 0) {
                return false;
            } else {
                v[k] = value[c];
            }
        }
        const std::uint32_t n =
            static_cast<std::uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        // Bits that padding leaves over must be zero.
        if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0)) return false;
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return true;
}

// ---- writing ----

Json HotKeyJson(std::uint16_t shortCut) {
    // A zero shortcut means no hot key. It is written as null, and ReadHotKey turns null back into
    // 0.
    if (shortCut == 0) return nullptr;
    // Bits that are neither key code nor modifier have no readable form: the number keeps them.
    if (shortCut & ~(kKeyBits | kShift | kCtrl | kAlt)) return shortCut;
    Json hotKey = Json::object();
    const int code = shortCut & kKeyBits;
    const std::string name = KeyName(code);
    // A key code without a name, such as 186, is written as a number. ReadHotKey accepts numbers
    // from 0 to 255 for the key.
    if (name.empty())
        hotKey["key"] = code;
    else
        hotKey["key"] = name;
    hotKey["shift"] = (shortCut & kShift) != 0;
    hotKey["ctrl"] = (shortCut & kCtrl) != 0;
    hotKey["alt"] = (shortCut & kAlt) != 0;
    return hotKey;
}

Json IconJson(const ts::TSearchTemplate& t) {
    // No icon is written as null. Otherwise the icon's bytes are written as base64, which ReadIcon
    // decodes and loads again.
    if (!t.Icon) return nullptr;
    return Base64(t.Icon->Bytes());
}

Json FieldJson(const ts::TTemplateItem& item) {
    Json field = Json::object();
    field["name"] = item.Name;
    field["searchable"] = item.Searchable;
    // The model does not require the code and name fields to be empty without a table; keep
    // them whenever any of the three is set.
    if (item.LookupTable.empty() && item.LookupCodeField.empty() && item.LookupNameField.empty()) {
        field["lookup"] = nullptr;
    } else {
        Json lookup = Json::object();
        lookup["table"] = item.LookupTable;
        lookup["codeField"] = item.LookupCodeField;
        lookup["nameField"] = item.LookupNameField;
        field["lookup"] = std::move(lookup);
    }
    return field;
}

Json TemplateJson(const ts::TSearchTemplate& t) {
    Json out = Json::object();
    out["name"] = t.Name;
    out["menuPath"] = t.MenuPath;
    out["toolbar"] = t.ToolbarName;
    out["hotKey"] = HotKeyJson(t.ShortCut);
    out["icon"] = IconJson(t);
    Json fields = Json::array();
    for (int i = 0; i < t.Count(); ++i) fields.push_back(FieldJson(t.Items(i)));
    out["fields"] = std::move(fields);
    return out;
}

Json LinkJson(const ts::TTemplateFieldLink& link) {
    Json out = Json::object();
    out["field"] = link.ItemName;
    out["table"] = link.LinkTable;
    out["column"] = link.LinkField;
    Json options = Json::array();
    for (const auto& o : kOptionNames)
        if (link.Options & o.Code) options.push_back(o.Name);
    out["options"] = std::move(options);
    // This member is present only when unnamed bits are set. Because the named bits are masked out
    // here, the two members never overlap.
    if (const int other = link.Options & ~kKnownOptions) out["otherOptionBits"] = other;
    // A mode beyond the name table is written as its plain number. ReadLink accepts any number
    // from 0 to 255 back unchanged.
    if (static_cast<std::size_t>(link.PartialMode) < std::size(kModeNames))
        out["partialMode"] = kModeNames[link.PartialMode].Name;
    else
        out["partialMode"] = link.PartialMode;
    return out;
}

Json UsageJson(const ts::TTemplateUsage& usage) {
    Json out = Json::object();
    out["template"] = usage.TemplateName;
    out["layer"] = usage.LayerId;
    Json links = Json::array();
    for (int i = 0; i < usage.Count(); ++i) links.push_back(LinkJson(usage.Items(i)));
    out["links"] = std::move(links);
    return out;
}

// ---- reading ----

[[noreturn]] void Refuse(const std::string& path, const std::string& problem) {
    // An empty path means the error concerns the root object itself.
    throw ESearchDataJson((path.empty() ? std::string("the top level") : path) + ": " + problem);
}

std::string Found(const Json& value) {
    // Fractions are tested first because is_number is also true for them. Signed and unsigned
    // integers are both reported as "a number".
    if (value.is_number_float()) return "a number with a fraction";
    if (value.is_number()) return "a number";
    if (value.is_string()) return "text";
    if (value.is_boolean()) return "true/false";
    if (value.is_null()) return "null";
    if (value.is_array()) return "a list";
    return "an object";
}

[[noreturn]] void WrongType(const std::string& path, const char* expected, const Json& value) {
    Refuse(path, std::string("expected ") + expected + ", found " + Found(value));
}

// The members of one object: each is taken once, and what is left over is refused, so that a
// misspelt member is not silently ignored.
class TMembers {
public:
    // Refuses anything but an object before any member is read. The object is held by reference,
    // so it must outlive this TMembers.
    TMembers(const Json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value.is_object()) WrongType(path_, "an object", value);
    }

    std::string PathOf(const std::string& name) const {
        return path_.empty() ? name : path_ + "." + name;
    }
    const Json& Required(const std::string& name) {
        const Json* v = Optional(name);
        if (!v) Refuse(PathOf(name), "missing");
        return *v;
    }
    const Json* Optional(const std::string& name) {
        // The name is marked as taken even when it is absent. NothingElse therefore reports only
        // members that were never asked for, and an absent optional member is never reported.
        taken_.insert(name);
        const auto it = value_.find(name);
        return it == value_.end() ? nullptr : &*it;
    }
    // Must run after every Required and Optional call for the object. It refuses the first unasked
    // member in the document's own order.
    void NothingElse() const {
        for (const auto& member : value_.items())
            if (!taken_.count(member.key())) Refuse(PathOf(member.key()), "unknown member");
    }

private:
    const Json& value_;
    std::string path_;
    std::set<std::string> taken_;
};

char32_t NextChar(const std::string& utf8, std::size_t& i) {
    // The parser has checked the UTF-8 already.
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    // The lead byte sets the sequence length, and the mask 0x3F >> extra keeps its payload bits.
    // For example, D0 96 gives 0x10 << 6 | 0x16 = U+0416. There is no bounds check, so the text
    // must already be valid UTF-8.
    const int extra = b0 < 0x80 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? b0 : b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        cp = cp << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::string Text(const Json& value, const std::string& path) {
    if (!value.is_string()) WrongType(path, "text", value);
    const std::string& text = value.get_ref<const std::string&>();
    // Stored texts are Windows-1251; a character outside it would come back as "?".
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t cp = NextChar(text, i);
        const std::string one = text.substr(start, i - start);
        // A character is stored only if it survives a round trip through Windows-1251 unchanged.
        // If it does not, it is refused with its code point instead of turning into "?".
        if (ts::Cp1251ToUtf8(ts::Utf8ToCp1251(one)) != one) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            Refuse(path, "the character \"" + one + "\" (" + code +
                             ") cannot be stored: texts are kept in Windows-1251");
        }
    }
    return text;
}

std::string IdText(const Json& value, const std::string& path) {
    std::string id = Text(value, path);
    // The limit is measured by Cp1251Length, in the encoding the ID is stored in, not in UTF-8
    // bytes.
    const std::size_t bytes = ts::Cp1251Length(id);
    if (bytes > ts::kMaxIdBytes)
        Refuse(path, "\"" + id + "\" has " + std::to_string(bytes) +
                         " characters; IDs keep at most " + std::to_string(ts::kMaxIdBytes));
    return id;
}

bool Bool(const Json& value, const std::string& path) {
    if (!value.is_boolean()) WrongType(path, "true or false", value);
    return value.get<bool>();
}

std::int64_t Integer(const Json& value, const std::string& path, std::int64_t low,
                     std::int64_t high) {
    if (!value.is_number_integer()) WrongType(path, "a whole number", value);
    // The parser marks non-negative integers as unsigned, so they are compared only with high.
    // This also keeps values above the int64 range from wrapping. Every caller passes 0 as low.
    // For example, 70000 given for a hot key is refused as out of range from 0 to 65535.
    const bool inRange =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high)
            : value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
    if (!inRange)
        Refuse(path, value.dump() + " is out of range: from " + std::to_string(low) + " to " +
                         std::to_string(high));
    return value.get<std::int64_t>();
}

const Json& List(const Json& value, const std::string& path) {
    if (!value.is_array()) WrongType(path, "a list", value);
    return value;
}

// For example, "templates" and 2 give "templates[2]".
std::string Indexed(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// Accepts the three forms HotKeyJson writes: null, a raw 16-bit number, or an object. In the
// object, key, shift, ctrl and alt are all required, and the key is a name or a code from 0 to
// 255.
std::uint16_t ReadHotKey(const Json& value, const std::string& path) {
    if (value.is_null()) return 0;
    if (value.is_number()) return static_cast<std::uint16_t>(Integer(value, path, 0, 0xFFFF));
    if (!value.is_object()) WrongType(path, "null, an object or a number", value);
    TMembers m(value, path);
    const Json& key = m.Required("key");
    int code = 0;
    if (key.is_string()) {
        code = KeyCodeOfName(key.get<std::string>());
        if (code < 0)
            Refuse(m.PathOf("key"), "unknown key name \"" + key.get<std::string>() +
                                        "\"; give the virtual-key code as a number");
    } else if (key.is_number()) {
        code = static_cast<int>(Integer(key, m.PathOf("key"), 0, 0xFF));
    } else {
        WrongType(m.PathOf("key"), "a key name or a number", key);
    }
    std::uint16_t shortCut = static_cast<std::uint16_t>(code);
    if (Bool(m.Required("shift"), m.PathOf("shift"))) shortCut |= kShift;
    if (Bool(m.Required("ctrl"), m.PathOf("ctrl"))) shortCut |= kCtrl;
    if (Bool(m.Required("alt"), m.PathOf("alt"))) shortCut |= kAlt;
    m.NothingElse();
    return shortCut;
}

void ReadIcon(const Json& value, const std::string& path, ts::TSearchTemplate& t) {
    if (value.is_null()) return;
    if (!value.is_string()) WrongType(path, "null or base64 text", value);
    std::vector<std::uint8_t> bytes;
    // The text must be strict base64, and the decoded bytes must then load as a BMP. Otherwise the
    // loader's message is included in the refusal. A null icon leaves the template without one.
    if (!FromBase64(value.get<std::string>(), bytes)) Refuse(path, "not valid base64 text");
    auto icon = std::make_unique<ts::TBitmap>();
    try {
        icon->LoadFromBytes(std::move(bytes));
    } catch (const ts::EInvalidGraphic& e) {
        Refuse(path, std::string("not the image of a BMP file (") + e.what() + ")");
    }
    t.Icon = std::move(icon);
}

void ReadField(const Json& value, const std::string& path, ts::TSearchTemplate& t) {
    TMembers m(value, path);
    std::string name = Text(m.Required("name"), m.PathOf("name"));
    // The stored name marks a field that is not searchable by a 0x00 byte after it.
    if (name.find('\0') != std::string::npos)
        Refuse(m.PathOf("name"), "a field name cannot hold the character U+0000");
    const bool searchable = Bool(m.Required("searchable"), m.PathOf("searchable"));
    std::string table, codeField, nameField;
    // An absent or null lookup leaves the three texts empty, which FieldJson writes back as null.
    // An object needs all three members.
    if (const Json* lookup = m.Optional("lookup"); lookup && !lookup->is_null()) {
        const std::string lookupPath = m.PathOf("lookup");
        if (!lookup->is_object()) WrongType(lookupPath, "null or an object", *lookup);
        TMembers l(*lookup, lookupPath);
        table = Text(l.Required("table"), l.PathOf("table"));
        // A name that StripDbExtension would change is refused, because reading the data later
        // would drop the extension and the stored table would differ.
        if (ts::StripDbExtension(table) != table)
            Refuse(l.PathOf("table"),
                   "a \".db\" extension is dropped when the data is read; "
                   "give the table name without it");
        codeField = Text(l.Required("codeField"), l.PathOf("codeField"));
        nameField = Text(l.Required("nameField"), l.PathOf("nameField"));
        l.NothingElse();
    }
    m.NothingElse();
    t.AddItem(std::move(name), searchable, std::move(table), std::move(codeField),
              std::move(nameField));
}

void ReadTemplate(const Json& value, const std::string& path, ts::TTemplateSearchData& data) {
    TMembers m(value, path);
    auto t = std::make_unique<ts::TSearchTemplate>();
    t->Name = Text(m.Required("name"), m.PathOf("name"));
    t->MenuPath = Text(m.Required("menuPath"), m.PathOf("menuPath"));
    t->ToolbarName = Text(m.Required("toolbar"), m.PathOf("toolbar"));
    t->ShortCut = ReadHotKey(m.Required("hotKey"), m.PathOf("hotKey"));
    ReadIcon(m.Required("icon"), m.PathOf("icon"), *t);
    const std::string fieldsPath = m.PathOf("fields");
    const Json& fields = List(m.Required("fields"), fieldsPath);
    for (std::size_t i = 0; i < fields.size(); ++i)
        ReadField(fields[i], Indexed(fieldsPath, i), *t);
    m.NothingElse();
    // The template is added only after every member has been read and NothingElse has passed.
    data.Templates.Add(std::move(t));
}

void ReadLink(const Json& value, const std::string& path, ts::TTemplateUsage& usage) {
    TMembers m(value, path);
    auto link = std::make_unique<ts::TTemplateFieldLink>();
    link->ItemName = Text(m.Required("field"), m.PathOf("field"));
    link->LinkTable = IdText(m.Required("table"), m.PathOf("table"));
    link->LinkField = Text(m.Required("column"), m.PathOf("column"));

    const std::string optionsPath = m.PathOf("options");
    const Json& options = List(m.Required("options"), optionsPath);
    // The named options are combined by OR, so a name listed twice does no harm. An unknown name
    // is refused along with the list of known names.
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string name = Text(options[i], Indexed(optionsPath, i));
        int bit = 0;
        for (const auto& o : kOptionNames)
            if (name == o.Name) bit = o.Code;
        if (bit == 0)
            Refuse(Indexed(optionsPath, i), "unknown option \"" + name +
                                                "\"; known: caseInsensitive, partialValue, "
                                                "castRequired");
        link->Options |= static_cast<std::uint16_t>(bit);
    }
    if (const Json* other = m.Optional("otherOptionBits")) {
        const auto bits = Integer(*other, m.PathOf("otherOptionBits"), 0, 0xFFFF);
        if (bits & kKnownOptions)
            Refuse(m.PathOf("otherOptionBits"), "bits 1, 2 and 4 are given by name in \"options\"");
        link->Options |= static_cast<std::uint16_t>(bits);
    }

    const std::string modePath = m.PathOf("partialMode");
    const Json& mode = m.Required("partialMode");
    // A mode name maps to its code. A number from 0 to 255 is stored as given, even when it
    // matches a named mode.
    if (mode.is_string()) {
        const std::string name = mode.get<std::string>();
        int code = -1;
        for (const auto& p : kModeNames)
            if (name == p.Name) code = p.Code;
        if (code < 0)
            Refuse(modePath,
                   "unknown partial mode \"" + name + "\"; known: anywhere, wordStart, valueStart");
        link->PartialMode = static_cast<std::uint8_t>(code);
    } else if (mode.is_number()) {
        link->PartialMode = static_cast<std::uint8_t>(Integer(mode, modePath, 0, 0xFF));
    } else {
        WrongType(modePath, "a partial mode name or a number", mode);
    }
    m.NothingElse();
    usage.Add(std::move(link));
}

void ReadUsage(const Json& value, const std::string& path, ts::TTemplateSearchData& data) {
    TMembers m(value, path);
    auto usage = std::make_unique<ts::TTemplateUsage>();
    usage->TemplateName = Text(m.Required("template"), m.PathOf("template"));
    usage->LayerId = IdText(m.Required("layer"), m.PathOf("layer"));
    const std::string linksPath = m.PathOf("links");
    const Json& links = List(m.Required("links"), linksPath);
    for (std::size_t i = 0; i < links.size(); ++i)
        ReadLink(links[i], Indexed(linksPath, i), *usage);
    m.NothingElse();
    data.Usages.Add(std::move(usage));
}

// "at line 3, column 18" for the byte at which the parser stopped (a count of bytes read).
std::string PositionText(std::string_view text, std::size_t bytesRead) {
    const std::size_t at = std::min(bytesRead > 0 ? bytesRead - 1 : 0, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "at line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

// A first pass over the text that builds nothing: it reports syntax errors with their position
// and names a member that appears twice in one object (the parser would quietly keep the last).
class TSyntaxCheck : public nlohmann::json_sax<Json> {
public:
    explicit TSyntaxCheck(std::string_view text) : text_(text) {}

    bool null() override { return Element(); }
    bool boolean(bool) override { return Element(); }
    bool number_integer(number_integer_t) override { return Element(); }
    bool number_unsigned(number_unsigned_t) override { return Element(); }
    bool number_float(number_float_t, const string_t&) override { return Element(); }
    bool string(string_t&) override { return Element(); }
    bool binary(binary_t&) override { return Element(); }
    // Each container pushes a frame, and its index or key describes where in the path the next
    // value sits.
    bool start_object(std::size_t) override {
        frames_.push_back({false, 0, {}, {}});
        return true;
    }
    bool key(string_t& name) override {
        TFrame& top = frames_.back();
        top.key = name;
        // The path includes the repeated key. For example, a second "name" in the first template
        // gives "templates[0].name: given twice".
        if (!top.keys.insert(name).second) Refuse(Path(), "given twice");
        return true;
    }
    bool start_array(std::size_t) override {
        frames_.push_back({true, 0, {}, {}});
        return true;
    }
    bool end_object() override { return End(); }
    bool end_array() override { return End(); }
    bool parse_error(std::size_t bytesRead, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
        std::string what = e.what();
        // Keeps the library's text after the position it reports and replaces that position with
        // PositionText's. The exception thrown here propagates out of sax_parse.
        const auto column = what.find("column ");
        const auto colon = what.find(": ", column == std::string::npos ? 0 : column);
        if (colon != std::string::npos) what = what.substr(colon + 2);
        throw ESearchDataJson("invalid JSON " + PositionText(text_, bytesRead) + ": " + what);
    }

private:
    struct TFrame {
        bool array;
        std::size_t index;
        std::string key;
        std::set<std::string> keys;
    };

    bool Element() {
        // A finished element increments its array's index. While element i is being read, the
        // index is therefore still i, and Path names it correctly.
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
        return true;
    }
    bool End() {
        // The container's own frame is popped first, so the finished container then counts as one
        // element of its parent.
        frames_.pop_back();
        return Element();
    }
    std::string Path() const {
        std::string path;
        for (const auto& f : frames_) {
            if (f.array)
                path = Indexed(path, f.index);
            else
                path += (path.empty() ? "" : ".") + f.key;
        }
        return path;
    }

    std::string_view text_;
    std::vector<TFrame> frames_;
};

Json Parse(std::string_view text) {
    TSyntaxCheck check(text);
    Json::sax_parse(text.begin(), text.end(), &check);
    // The second parse builds the tree. The first pass has already refused syntax errors and
    // duplicate members, so this parse only sees text that passed.
    return Json::parse(text.begin(), text.end());
}

std::uint16_t ReadDocument(std::string_view text, ts::TTemplateSearchData& data) {
    const Json root = Parse(text);
    TMembers m(root, "");
    const auto version = static_cast<std::uint16_t>(
        Integer(m.Required("formatVersion"), "formatVersion", 0, 0xFFFF));
    data.AdminOnly = Bool(m.Required("adminOnly"), "adminOnly");
    const Json& templates = List(m.Required("templates"), "templates");
    for (std::size_t i = 0; i < templates.size(); ++i)
        ReadTemplate(templates[i], Indexed("templates", i), data);
    const Json& usages = List(m.Required("usages"), "usages");
    for (std::size_t i = 0; i < usages.size(); ++i)
        ReadUsage(usages[i], Indexed("usages", i), data);
    m.NothingElse();
    // Usages are bound only after every template is read, so a usage can name a template listed
    // later in the document.
    data.BindUsagesToTemplates();
    return version;
}

std::vector<std::uint8_t> ImageOf(const ts::TTemplateSearchData& data, std::uint16_t version) {
    ts::TMemoryStream stream;
    data.SaveToStream(stream);
    // The stream's first two bytes are the version word, overwritten little-endian. For example,
    // version 0x0102 gives image[0] = 0x02 and image[1] = 0x01.
    std::vector<std::uint8_t> image = stream.Bytes();
    // The version word is carried as it was read, whatever this module writes.
    image[0] = static_cast<std::uint8_t>(version);
    image[1] = static_cast<std::uint8_t>(version >> 8);
    return image;
}

}  // namespace

std::string SearchDataToJson(const ts::TTemplateSearchData& data, std::uint16_t formatVersion) {
    Json root = Json::object();
    root["formatVersion"] = formatVersion;
    root["adminOnly"] = data.AdminOnly;
    Json templates = Json::array();
    for (int i = 0; i < data.Templates.Count(); ++i)
        templates.push_back(TemplateJson(data.Templates.Items(i)));
    root["templates"] = std::move(templates);
    Json usages = Json::array();
    for (int i = 0; i < data.Usages.Count(); ++i) usages.push_back(UsageJson(data.Usages.Items(i)));
    root["usages"] = std::move(usages);
    // Indents by two spaces and keeps non-ASCII characters as UTF-8 rather than escaping them. The
    // strict handler throws on invalid UTF-8. A newline ends the text.
    return root.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
}

TImageJson SearchDataImageToJson(const std::vector<std::uint8_t>& image) {
    ts::TMemoryStream stream(image);
    ts::TTemplateSearchData data;
    // A damaged image is refused with the byte at which loading stopped. Nothing is converted in
    // that case.
    const ts::TLoadReport report = data.LoadFromStreamReporting(stream);
    if (!report.Ok)
        throw ts::EError("the search data is damaged: reading stopped at byte " +
                         std::to_string(report.Position) + " (" + report.Error + ")");
    // A complete image has its whole version word; LoadFromStream has put the module's back.
    const auto version = static_cast<std::uint16_t>(image[0] | image[1] << 8);
    TImageJson out;
    out.Json = SearchDataToJson(data, version);
    // Reports whether building the image back from the loaded data reproduces the input byte for
    // byte. If it does not, the JSON does not describe everything the image holds.
    out.SameImage = ImageOf(data, version) == image;
    return out;
}

std::uint16_t SearchDataFromJson(std::string_view json, ts::TTemplateSearchData& data) {
    ts::TTemplateSearchData read;
    // The document is read into a fresh object first, so data changes only when the whole document
    // has been accepted.
    const std::uint16_t version = ReadDocument(json, read);
    data.Assign(read);
    data.BindUsagesToTemplates();
    return version;
}

std::vector<std::uint8_t> SearchDataJsonToImage(std::string_view json) {
    ts::TTemplateSearchData data;
    const std::uint16_t version = ReadDocument(json, data);
    return ImageOf(data, version);
}

bool LooksLikeJson(const std::vector<std::uint8_t>& bytes) {
    std::size_t i = 0;
    // A UTF-8 byte order mark and leading JSON whitespace are skipped. Only the first remaining
    // byte is tested, so empty or all-blank input gives false.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    return i < bytes.size() && bytes[i] == '{';
}

}  // namespace tavra
