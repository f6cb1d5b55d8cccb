// tavra data export|import|show: moves the search definitions between projects, as the stored
// image or as JSON text, and prints them.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "host/cli/commands.h"
#include "host/project/project_database.h"
#include "host/project/search_data_json.h"
#include "model/template_search_data.h"
#include "platform/errors.h"

namespace tavra::cli {
namespace {

constexpr char kDataUsage[] =
    "usage: tavra data export [--json] PROJECT FILE\n"
    "       tavra data import PROJECT FILE\n"
    "       tavra data show PROJECT\n";

int DataUsage(const std::string& problem) {
    std::cerr << "tavra data: " << problem << "\n" << kDataUsage;
    return kUsage;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ts::EError("Cannot read " + path);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) throw ts::EError("Cannot read " + path);
    return bytes;
}

// Written beside the file and renamed over it, so that a failed write leaves the old file.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = path + ".tavra-" + std::to_string(getpid());
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    std::error_code error;
    if (out) std::filesystem::rename(temporary, path, error);
    if (!out || error) {
        std::filesystem::remove(temporary, error);
        throw ts::EError("Cannot write " + path);
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

std::vector<std::uint8_t> StoredSearchData(TProjectDatabase& project) {
    auto bytes = project.ReadStream(ts::kSearchDataStreamName);
    if (!bytes)
        throw ts::EError(project.Path() + " has no search data (no stream \"" +
                         ts::kSearchDataStreamName + "\")");
    return std::move(*bytes);
}

std::string DamageText(const std::string& what, const ts::TLoadReport& report) {
    return what + " is damaged: reading stopped at byte " + std::to_string(report.Position) + " (" +
           report.Error + ")";
}

int Export(const std::string& projectPath, const std::string& file, bool json) {
    auto project = TProjectDatabase::Open(projectPath);
    if (SameFile(projectPath, file))
        throw ts::EError(file + " is the project itself; export to another file");
    const auto bytes = StoredSearchData(*project);
    if (!json) {
        WriteFile(file, bytes);
        std::cout << "Exported " << bytes.size() << " bytes of search data to " << file << "\n";
        return kOk;
    }
    TImageJson converted;
    try {
        converted = SearchDataImageToJson(bytes);
    } catch (const ts::EError& e) {
        throw ts::EError("The search data of " + projectPath +
                         " cannot be exported as JSON: " + e.what());
    }
    WriteFile(file, std::vector<std::uint8_t>(converted.Json.begin(), converted.Json.end()));
    if (!converted.SameImage)
        std::cerr << "tavra data export: note: the stored image is not in the form the add-on "
                     "writes; the JSON holds the data as the add-on reads it\n";
    std::cout << "Exported the search data as JSON (" << converted.Json.size() << " bytes) to "
              << file << "\n";
    return kOk;
}

int Import(const std::string& projectPath, const std::string& file) {
    auto project = TProjectDatabase::Open(projectPath);
    auto bytes = ReadFile(file);
    const bool json = LooksLikeJson(bytes);
    if (json) {
        try {
            bytes = SearchDataJsonToImage(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const ESearchDataJson& e) {
            throw ts::EError(file + ": " + e.what() + "; nothing was imported");
        }
    }
    ts::TMemoryStream stream(bytes);
    ts::TTemplateSearchData data;
    const ts::TLoadReport report = data.LoadFromStreamReporting(stream);
    // The add-on would load a damaged image as empty data, silently losing every template.
    if (!report.Ok) throw ts::EError(DamageText(file, report) + "; nothing was imported");
    if (static_cast<std::size_t>(report.Position) < bytes.size())
        std::cerr << "tavra data import: note: " << bytes.size() - report.Position
                  << " bytes after the end of the search data are stored as they are\n";
    project->WriteStream(ts::kSearchDataStreamName, bytes);
    std::cout << "Imported " << data.Templates.Count() << " templates and " << data.Usages.Count()
              << " usages into " << projectPath << (json ? " from JSON" : "") << "\n";
    return kOk;
}

std::string ShortCutText(std::uint16_t shortCut) {
    if (shortCut == 0) return "none";
    std::string text;
    if (shortCut & 0x4000) text += "Ctrl+";
    if (shortCut & 0x2000) text += "Shift+";
    if (shortCut & 0x8000) text += "Alt+";
    const int key = shortCut & 0xFF;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        text += static_cast<char>(key);
    } else if (key >= 0x70 && key <= 0x87) {
        text += "F" + std::to_string(key - 0x6F);
    } else {
        char code[16];
        std::snprintf(code, sizeof code, "key 0x%02X", static_cast<unsigned>(key));
        text += code;
    }
    return text;
}

std::string OptionsText(const ts::TTemplateFieldLink& link) {
    std::string text;
    const auto add = [&text](const std::string& word) {
        if (!text.empty()) text += ", ";
        text += word;
    };
    if (link.Has(ts::loCaseInsensitive)) add("case-insensitive");
    if (link.Has(ts::loPartialValue)) {
        switch (link.PartialMode) {
            case ts::pmAnywhere:
                add("partial value anywhere");
                break;
            case ts::pmWordStart:
                add("partial value at word starts");
                break;
            case ts::pmValueStart:
                add("partial value at the start");
                break;
            default:
                add("partial value, unknown mode " + std::to_string(link.PartialMode));
        }
    }
    if (link.Has(ts::loCastRequired)) add("cast to text");
    const std::uint16_t unknown =
        link.Options & ~(ts::loCaseInsensitive | ts::loPartialValue | ts::loCastRequired);
    if (unknown) add("unknown option bits " + std::to_string(unknown));
    return text.empty() ? "exact" : text;
}

std::string LayerText(TProjectDatabase& project, const std::string& layerId) {
    if (layerId.empty()) return "(no layer chosen)";
    const auto layer = project.FindLayer(layerId);
    if (!layer) return layerId + " (not in this project)";
    const auto map = project.FindMap(layer->MapId);
    return layerId + " [" + (map ? map->Caption : layer->MapId) + "] " + layer->Caption;
}

void PrintTemplate(std::ostream& out, int number, const ts::TSearchTemplate& t) {
    out << "  " << number << ". " << t.Name << "\n";
    out << "     menu: " << (t.MenuPath.empty() ? "(none)" : t.MenuPath)
        << "; toolbar: " << (t.ToolbarName.empty() ? "(none)" : t.ToolbarName)
        << "; shortcut: " << ShortCutText(t.ShortCut) << "; icon: ";
    if (t.Icon && !t.Icon->Empty())
        out << t.Icon->Width() << "x" << t.Icon->Height();
    else
        out << "none";
    out << "\n";
    for (int i = 0; i < t.Count(); ++i) {
        const ts::TTemplateItem& item = t.Items(i);
        out << "     - " << item.Name;
        if (item.HasLookup())
            out << "  lookup " << item.LookupTable << " (code " << item.LookupCodeField << ", name "
                << item.LookupNameField << ")";
        if (!item.Searchable) out << "  [shown only, not searchable]";
        out << "\n";
    }
}

void PrintUsage(std::ostream& out, TProjectDatabase& project, int number,
                const ts::TTemplateSearchData& data, const ts::TTemplateUsage& usage) {
    out << "  " << number << ". " << usage.TemplateName;
    if (!data.Templates.FindByName(usage.TemplateName)) out << " (no such template)";
    out << " on layer " << LayerText(project, usage.LayerId) << "\n";
    for (int i = 0; i < usage.Count(); ++i) {
        const ts::TTemplateFieldLink& link = usage.Items(i);
        out << "     - " << link.ItemName << ": ";
        if (link.LinkTable.empty())
            out << "not bound\n";
        else
            out << link.LinkTable << "." << link.LinkField << ", " << OptionsText(link) << "\n";
    }
}

int Show(const std::string& projectPath) {
    auto project = TProjectDatabase::Open(projectPath);
    const auto bytes = StoredSearchData(*project);
    ts::TMemoryStream stream(bytes);
    ts::TTemplateSearchData data;
    const ts::TLoadReport report = data.LoadFromStreamReporting(stream);
    if (!report.Ok)
        throw ts::EError(DamageText("The search data of " + projectPath, report) +
                         "; the add-on would see no templates");
    std::ostringstream out;
    out << "Search data of " << projectPath << " (" << bytes.size() << " bytes)\n";
    out << "Editing: " << (data.AdminOnly ? "database administrators only" : "every user") << "\n";
    out << "Templates (" << data.Templates.Count() << "):\n";
    for (int i = 0; i < data.Templates.Count(); ++i)
        PrintTemplate(out, i + 1, data.Templates.Items(i));
    out << "Usages (" << data.Usages.Count() << "):\n";
    for (int i = 0; i < data.Usages.Count(); ++i)
        PrintUsage(out, *project, i + 1, data, data.Usages.Items(i));
    std::cout << out.str();
    return kOk;
}

}  // namespace

int CmdData(const Args& args) {
    if (args.empty()) return DataUsage("no subcommand given");
    const std::string& sub = args[0];
    if (sub == "export" || sub == "import") {
        Args positional;
        bool json = false;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--json" && sub == "export")
                json = true;
            else if (args[i].rfind("--", 0) == 0)
                return DataUsage(sub + " has no option \"" + args[i] + "\"");
            else
                positional.push_back(args[i]);
        }
        if (positional.size() != 2) return DataUsage(sub + " takes PROJECT and FILE");
        return sub == "export" ? Export(positional[0], positional[1], json)
                               : Import(positional[0], positional[1]);
    }
    if (sub == "show") {
        if (args.size() != 2) return DataUsage("show takes PROJECT");
        return Show(args[1]);
    }
    return DataUsage("unknown subcommand \"" + sub + "\"");
}

}  // namespace tavra::cli
