// Writes a realistic search data image to a file, reads it back as the add-on would when it
// connects, and prints what it found. Shows that the stored bytes survive the round trip.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "demo/sample_search_data.h"
#include "platform/locale_rules.h"

namespace {

// Returns a pointer into one static string that each call overwrites, so the text must be used
// before the next call, as Print does by streaming it at once.
const char* OptionText(const ts::TTemplateFieldLink& link) {
    static std::string text;
    text.clear();
    if (link.Has(ts::loCaseInsensitive)) text += " без учёта регистра";
    if (link.Has(ts::loPartialValue)) {
        static const char* modes[] = {" часть значения", " начало слова", " начало значения"};
        // PartialMode indexes the three mode texts; any value from 3 up prints " ?".
        text += link.PartialMode < 3 ? modes[link.PartialMode] : " ?";
    }
    if (link.Has(ts::loCastRequired)) text += " как текст";
    return text.c_str();
}

void Print(const ts::TTemplateSearchData& data) {
    std::cout << "Шаблоны: " << data.Templates.Count() << "\n";
    for (int i = 0; i < data.Templates.Count(); ++i) {
        const auto& t = data.Templates.Items(i);
        std::cout << "  «" << t.Name << "» меню \"" << t.MenuPath << "\" клавиши 0x" << std::hex
                  << t.ShortCut << std::dec << (t.Icon ? " со значком" : "") << "\n";
        for (int k = 0; k < t.Count(); ++k) {
            const auto& item = t.Items(k);
            std::cout << "    " << item.Name << (item.Searchable ? "" : " (не для поиска)");
            if (item.HasLookup())
                std::cout << " справочник " << item.LookupTable << "(" << item.LookupCodeField
                          << " -> " << item.LookupNameField << ")";
            std::cout << "\n";
        }
    }
    std::cout << "Применения: " << data.Usages.Count() << "\n";
    for (int i = 0; i < data.Usages.Count(); ++i) {
        const auto& u = data.Usages.Items(i);
        std::cout << "  «" << u.TemplateName << "» на слое " << u.LayerId << "\n";
        for (int k = 0; k < u.Count(); ++k) {
            const auto& link = u.Items(k);
            std::cout << "    " << link.ItemName << " [id " << link.ItemId << "] = "
                      << (link.LinkTable.empty() ? "не связано" : link.LinkTable + "." + link.LinkField)
                      << OptionText(link) << "\n";
        }
    }
    std::cout << "Только администратор: " << (data.AdminOnly ? "да" : "нет") << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    // The file path is the first argument, or "search-data.bin" in the current folder.
    const std::string path = argc > 1 ? argv[1] : "search-data.bin";
    ts::SetLocaleName("ru_RU");

    ts::TTemplateSearchData original;
    ts::demo::FillSampleSearchData(original);
    ts::TMemoryStream image;
    original.SaveToStream(image);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.Bytes().data()),
                  static_cast<std::streamsize>(image.Bytes().size()));
        if (!out) {
            std::cerr << "Cannot write " << path << "\n";
            return 1;
        }
    }

    std::ifstream in(path, std::ios::binary);
    // The whole file is read back as raw bytes, so the load works on exactly what was written.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ts::TMemoryStream stored(bytes);
    ts::TTemplateSearchData loaded;
    const ts::TLoadReport report = loaded.LoadFromStreamReporting(stored);
    if (!report.Ok) {
        std::cerr << "The image is damaged at byte " << report.Position << ": " << report.Error << "\n";
        return 1;
    }
    Print(loaded);

    ts::TMemoryStream again;
    loaded.SaveToStream(again);
    // Saving the loaded data again must give the file's bytes exactly.
    const bool same = again.Bytes() == bytes;
    // The first two bytes are read as a little-endian word: bytes 0x1C and 0x01 give 28 + 256 =
    // 284.
    std::cout << "\n" << path << ": " << bytes.size() << " байт, версия формата "
              << (bytes[0] | (bytes[1] << 8)) << "; повторная запись "
              << (same ? "совпадает байт в байт" : "ОТЛИЧАЕТСЯ") << "\n";
    // The exit code is 0 only when the second save matches byte for byte.
    return same ? 0 : 1;
}
