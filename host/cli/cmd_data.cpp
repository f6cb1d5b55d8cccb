// tavra data export|import|show: moves the search definitions between projects, as the stored
// image or as JSON text, and prints them.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "host/cli/commands.h"
#include "host/project/project_database.h"
#include "host/project/search_data_json.h"
#include "model/template_search_data.h"
#include "platform/errors.h"

namespace tavra::cli {
namespace {

namespace fs = std::filesystem;

constexpr char kDataUsage[] =
    "usage: tavra data export [--json] PROJECT FILE\n"
    "       tavra data import PROJECT FILE\n"
    "       tavra data show PROJECT\n";

// Writes the problem and the usage to stderr and returns kUsage.
int DataUsage(const std::string& problem) {
    std::cerr << "tavra data: " << problem << "\n" << kDataUsage;
    return kUsage;
}

// The stored image of search data is a few kilobytes; anything near this is no such image, and
// a device like /dev/zero would otherwise be read until memory runs out.
constexpr std::uintmax_t kMaxImportBytes = 64u << 20;

std::string SystemReason(int error) { return std::strerror(error); }

// Checks run cheapest first: existence, folder, regular file and size, then open and read.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status))
        throw ts::EError("Cannot read " + path + ": " +
                         (ec && ec != std::errc::no_such_file_or_directory
                              ? ec.message()
                              : std::string("no such file")));
    if (fs::is_directory(status)) throw ts::EError("Cannot read " + path + ": it is a folder");
    if (!fs::is_regular_file(status))
        throw ts::EError("Cannot read " + path + ": it is not a regular file");
    const std::uintmax_t size = fs::file_size(path, ec);
    // A size error is passed over here, because the read loop below enforces the same limit.
    if (!ec && size > kMaxImportBytes)
        throw ts::EError("Cannot read " + path + ": it has " + std::to_string(size) +
                         " bytes, more than search data ever takes (at most " +
                         std::to_string(kMaxImportBytes >> 20) + " MB)");
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) throw ts::EError("Cannot read " + path + ": " + SystemReason(errno));
    // Bounded again while reading: the file may grow after it was measured.
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    // Stops either at end of file, with n at 0, or when the next chunk would pass the limit, with
    // n still above 0; the check below tells them apart, so a file of the limit plus one byte is
    // refused.
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0 &&
           bytes.size() + n <= kMaxImportBytes)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // errno is taken before fclose can change it.
    const int error = std::ferror(in) ? errno : 0;
    std::fclose(in);
    if (error) throw ts::EError("Cannot read " + path + ": " + SystemReason(error));
    if (n > 0)
        throw ts::EError("Cannot read " + path + ": it has more than " +
                         std::to_string(kMaxImportBytes >> 20) +
                         " MB, more than search data ever takes");
    return bytes;
}

// The file a path names, through any symbolic links, so that writing keeps the links.
fs::path LinkTarget(const fs::path& path) {
    fs::path target = path;
    std::error_code ec;
    // Forty hops bound a loop of links, which would otherwise never end.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) break;
        // A relative link target is relative to the link's own folder.
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

// Written to a fresh file beside the target and renamed over it, so that a failed write (a full
// disk, a size limit) leaves the old file as it was and two writers never share a temporary.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const fs::path target = LinkTarget(path);
    std::string temporary = target.string() + ".XXXXXX.part";
    // The suffix length 5 keeps ".part" after the six X's that mkstemps replaces.
    const int fd = mkstemps(temporary.data(), 5);
    if (fd < 0) throw ts::EError("Cannot write " + path + ": " + SystemReason(errno));
    // Every failure after the temporary exists closes and removes it before throwing.
    const auto fail = [&](int error) {
        close(fd);
        unlink(temporary.c_str());
        throw ts::EError("Cannot write " + path + ": " + SystemReason(error));
    };
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        // An interrupted write is retried; a write of 0 bytes becomes EIO so the loop cannot spin.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail(written < 0 ? errno : EIO);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // mkstemp makes the file private; the export gets the mode an ordinary new file would.
    struct stat old {};
    mode_t mode = 0;
    // An existing target keeps its permission bits, including set-id and sticky bits.
    if (stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so the old mask goes straight back; with 022 the
        // file gets 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // fsync before rename so the data is on disk before it replaces the old file.
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) fail(errno);
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        throw ts::EError("Cannot write " + path + ": " + SystemReason(error));
    }
    // The temporary lies in the target's folder, so rename replaces the target in one step.
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        throw ts::EError("Cannot write " + path + ": " + SystemReason(error));
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // False when either path is missing or cannot be compared.
    return fs::equivalent(a, b, error) && !error;
}

// A missing stream is an error for export and show, whereas SearchDataDamage treats it as nothing
// to report.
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
    // Before the project is opened: opening may bring an older project up to date.
    if (SameFile(projectPath, file))
        throw ts::EError(file + " is the project itself; export to another file");
    auto project = TProjectDatabase::Open(projectPath);
    const auto bytes = StoredSearchData(*project);
    // Without --json the stored bytes are written unchanged.
    if (!json) {
        WriteFile(file, bytes);
        std::cout << "Exported " << bytes.size() << " bytes of search data to " << file << "\n";
        return kOk;
    }
    TImageJson converted;
    try {
        // Conversion errors are raised again with the project named.
        converted = SearchDataImageToJson(bytes);
    } catch (const ts::EError& e) {
        throw ts::EError("The search data of " + projectPath +
                         " cannot be exported as JSON: " + e.what());
    }
    WriteFile(file, std::vector<std::uint8_t>(converted.Json.begin(), converted.Json.end()));
    // Only a note on stderr: the export still succeeds and returns kOk.
    if (!converted.SameImage)
        std::cerr << "tavra data export: note: the stored image is not in the form the add-on "
                     "writes; the JSON holds the data as the add-on reads it\n";
    std::cout << "Exported the search data as JSON (" << converted.Json.size() << " bytes) to "
              << file << "\n";
    return kOk;
}

int Import(const std::string& projectPath, const std::string& file) {
    // The file is checked whole before the project is opened: opening may bring an older project
    // up to date, and a refused import must leave it as it was.
    auto bytes = ReadFile(file);
    // LooksLikeJson picks the format; anything else is taken as the stored image.
    const bool json = LooksLikeJson(bytes);
    if (json) {
        try {
            // From here bytes holds the image, whichever format the file had.
            bytes = SearchDataJsonToImage(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const ESearchDataJson& e) {
            throw ts::EError(file + ": " + e.what() + "; nothing was imported");
        }
    }
    ts::TMemoryStream stream(bytes);
    ts::TTemplateSearchData data;
    // Loaded only to check it; what gets stored are the bytes read or converted, not a rewrite of
    // data.
    const ts::TLoadReport report = data.LoadFromStreamReporting(stream);
    // The add-on would load a damaged image as empty data, silently losing every template.
    if (!report.Ok) throw ts::EError(DamageText(file, report) + "; nothing was imported");
    // Opened only after the file passed every check above.
    auto project = TProjectDatabase::Open(projectPath);
    project->WriteStream(ts::kSearchDataStreamName, bytes);
    // E.g. a 100-byte image whose data ends at byte 96 is stored whole, with a note about 4
    // trailing bytes.
    if (static_cast<std::size_t>(report.Position) < bytes.size())
        std::cerr << "tavra data import: note: " << bytes.size() - report.Position
                  << " bytes after the end of the search data are stored as they are\n";
    std::cout << "Imported " << data.Templates.Count() << " templates and " << data.Usages.Count()
              << " usages into " << projectPath << (json ? " from JSON" : "") << "\n";
    // Older images end before the flag and are read as open data; the user may have meant
    // otherwise, and `tavra data show` is the only other place that would tell.
    if (report.AdminFlagMissing)
        std::cout << "Every user may edit the imported search data: " << file
                  << " ends before the administrator flag\n";
    return kOk;
}

// Modifier bits 0x4000, 0x2000 and 0x8000 give Ctrl, Shift and Alt, and the low byte gives the
// key, so 0x4053 reads "Ctrl+S".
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
        // Any other key shows as its code, e.g. "key 0x2E".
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
    // Bits outside the three known options are shown together as one decimal number.
    const std::uint16_t unknown =
        link.Options & ~(ts::loCaseInsensitive | ts::loPartialValue | ts::loCastRequired);
    if (unknown) add("unknown option bits " + std::to_string(unknown));
    // With no option at all the match is exact.
    return text.empty() ? "exact" : text;
}

std::string LayerText(TProjectDatabase& project, const std::string& layerId) {
    // An empty id means the usage was saved without a layer.
    if (layerId.empty()) return "(no layer chosen)";
    const auto layer = project.FindLayer(layerId);
    if (!layer) return layerId + " (not in this project)";
    const auto map = project.FindMap(layer->MapId);
    // Falls back to the map id when the map itself is not found.
    return layerId + " [" + (map ? map->Caption : layer->MapId) + "] " + layer->Caption;
}

void PrintTemplate(std::ostream& out, int number, const ts::TSearchTemplate& t) {
    // number counts from 1, as Show passes i + 1.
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
    // A usage may name a template that is not in the list; it is still printed, marked.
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
    // On damage the message comes from SearchDataDamage, which reads the stream again to build it.
    if (!report.Ok) throw ts::EError(SearchDataDamage(*project));
    // Collected first and printed at once, so an exception part-way leaves no partial listing.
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

// Empty when there is no stream or it loads cleanly, otherwise the damage text, so callers test
// for empty.
std::string SearchDataDamage(TProjectDatabase& project) {
    const auto bytes = project.ReadStream(ts::kSearchDataStreamName);
    if (!bytes) return "";
    ts::TMemoryStream stream(*bytes);
    ts::TTemplateSearchData data;
    const ts::TLoadReport report = data.LoadFromStreamReporting(stream);
    if (report.Ok) return "";
    return DamageText("The search data of " + project.Path(), report) +
           "; the add-on sees no templates";
}

int CmdData(const Args& args) {
    if (args.empty()) return DataUsage("no subcommand given");
    const std::string& sub = args[0];
    if (sub == "export" || sub == "import") {
        Args positional;
        bool json = false;
        for (std::size_t i = 1; i < args.size(); ++i) {
            // --json is accepted only for export; any other "--" argument is refused, while
            // arguments with a single dash count as positional.
            if (args[i] == "--json" && sub == "export")
                json = true;
            else if (args[i].rfind("--", 0) == 0)
                return DataUsage(sub + " has no option \"" + args[i] + "\"");
            else
                positional.push_back(args[i]);
        }
        // Exactly two positional arguments, in the order PROJECT then FILE.
        if (positional.size() != 2) return DataUsage(sub + " takes PROJECT and FILE");
        return sub == "export" ? Export(positional[0], positional[1], json)
                               : Import(positional[0], positional[1]);
    }
    if (sub == "show") {
        // show takes exactly one argument after the subcommand.
        if (args.size() != 2) return DataUsage("show takes PROJECT");
        return Show(args[1]);
    }
    return DataUsage("unknown subcommand \"" + sub + "\"");
}

}  // namespace tavra::cli
