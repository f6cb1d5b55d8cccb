/*
 * Keeps a registry of string values in a text file: three named roots, keys nested along backslash
 * paths, and named string values under each key. Each TRegistry operation on keys or values loads
 * the whole file into a Tree of Nodes through Parser and answers or changes it there. After a
 * change, Save writes the whole text to a file beside the target and renames it over the target.
 * Names match after Fold, and each keeps its first spelling for output. No tree outlives a call,
 * so every call sees the file as it is at that moment.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/errors.h"

namespace ts {
namespace {

constexpr std::string_view kHeader = "Tavra Registry 1";
// The index in this array is the root's slot in Tree::roots, both when parsing and when writing.
constexpr std::array<std::string_view, 3> kRootNames = {"HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE",
                                                        "HKEY_CURRENT_USER"};

// The platform folds only ASCII letters when it compares key names.
std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Maps are keyed by folded name, so lookups ignore ASCII letter case, and iteration follows
// folded-name order, as do the written file and the listed names.
struct Node {
    std::string name;
    std::map<std::string, std::pair<std::string, std::string>> values;  // folded → name, data
    std::map<std::string, std::unique_ptr<Node>> subkeys;               // folded → key
    bool listed = false;  // seen as a section while parsing, to catch a key given twice
};

struct Tree {
    std::array<Node, 3> roots;
    // Indexes by the enum's value, while Section and Text index by position in kRootNames, so the
    // two orders must agree.
    Node& Root(TRegistryRoot r) { return roots[static_cast<std::size_t>(r)]; }
};

std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) pieces.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

Node* Find(Node& root, std::string_view path) {
    Node* node = &root;
    for (const auto piece : SplitPath(path)) {
        const auto it = node->subkeys.find(Fold(piece));
        if (it == node->subkeys.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

// Creates each missing key along the path. A key that already exists keeps its first spelling, so
// creating a\b after A\B returns the node spelled B under A.
Node& Create(Node& root, std::string_view path) {
    Node* node = &root;
    for (const auto piece : SplitPath(path)) {
        // A line break would end the section line of the file in the middle of the name.
        if (piece.find_first_of("\r\n") != std::string_view::npos)
            throw EError("Registry key names cannot contain line breaks");
        auto& slot = node->subkeys[Fold(piece)];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = std::string(piece);
        }
        node = slot.get();
    }
    return *node;
}

// --- reading -------------------------------------------------------------------------------

class Parser {
public:
    Parser(const std::filesystem::path& file, std::string_view text) : file_(file), text_(text) {}

    Tree Parse() {
        Tree tree;
        if (text_.empty()) return tree;  // a freshly made empty file (mktemp, touch)
        Node* current = nullptr;
        bool first = true;
        while (NextLine()) {
            if (first) {
                if (line_ != kHeader)
                    Fail("the first line is not \"" + std::string(kHeader) + "\"");
                first = false;
                continue;
            }
            // Blank or whitespace-only lines and lines starting with ';' are skipped. A value line
            // attaches to the most recent section.
            if (line_.find_first_not_of(" \t") == std::string_view::npos || line_[0] == ';')
                continue;
            if (line_.front() == '[') {
                current = &Section(tree);
            } else if (line_.front() == '@' || line_.front() == '"') {
                if (!current) Fail("a value before the first key");
                Value(*current);
            } else {
                Fail("not a key, a value or a comment");
            }
        }
        return tree;
    }

private:
    bool NextLine() {
        if (pos_ >= text_.size()) return false;
        // The last line needs no line break: end falls at the text's size and the next call finds
        // nothing, so a final newline does not add an empty line.
        const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
        line_ = text_.substr(pos_, end - pos_);
        if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        pos_ = end + 1;
        ++lineNo_;
        return true;
    }

    [[noreturn]] void Fail(const std::string& why) const {
        throw EError("Registry file \"" + file_.string() + "\" is damaged (line " +
                     std::to_string(lineNo_) + ": " + why + ")");
    }

    Node& Section(Tree& tree) {
        // A section reads [ROOT] or [ROOT\path]. The root name matches in any ASCII case, and the
        // path may be empty, which selects the root node itself.
        if (line_.size() < 2 || line_.back() != ']') Fail("a key line must end with \"]\"");
        const std::string_view inner = line_.substr(1, line_.size() - 2);
        const std::string_view rootName = inner.substr(0, inner.find('\\'));
        std::size_t root = 0;
        while (root < kRootNames.size() && Fold(rootName) != kRootNames[root]) ++root;
        if (root == kRootNames.size()) Fail("unknown root \"" + std::string(rootName) + "\"");
        const std::string_view path = inner.substr(rootName.size());
        Node& node = Create(tree.roots[root], path);
        // Only keys named by a section are marked, so a key first made as the parent of another
        // section may still get its own section later.
        if (node.listed) Fail("the key is given twice");
        node.listed = true;
        return node;
    }

    void Value(Node& key) {
        std::size_t at = 0;
        std::string name;
        // '@' is the unnamed default value. It has the empty name, the same slot as a quoted empty
        // name, so giving both is caught as a duplicate.
        if (line_[0] == '@') {
            at = 1;
        } else {
            name = Quoted(at);
        }
        if (at >= line_.size() || line_[at] != '=') Fail("\"=\" expected after the value name");
        ++at;
        if (at >= line_.size() || line_[at] != '"') Fail("a value must be a quoted string");
        std::string data = Quoted(at);
        if (at != line_.size()) Fail("text after the value");
        auto [it, added] = key.values.try_emplace(Fold(name), name, std::move(data));
        if (!added) Fail("the value \"" + name + "\" is given twice");
    }

    // A quoted string starting at line_[at]; leaves at just after the closing quote.
    std::string Quoted(std::size_t& at) {
        std::string out;
        for (++at; at < line_.size(); ++at) {
            const char c = line_[at];
            if (c == '"') {
                ++at;
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (++at >= line_.size()) break;
            switch (line_[at]) {
                case '\\':
                    out += '\\';
                    break;
                case '"':
                    out += '"';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                default:
                    Fail(std::string("unknown escape \"\\") + line_[at] + "\"");
            }
        }
        Fail("a quoted string is not closed");
    }

    const std::filesystem::path& file_;
    std::string_view text_;
    std::string_view line_;
    std::size_t pos_ = 0;
    int lineNo_ = 0;
};

std::string SystemError(const char* what, const std::filesystem::path& file, int error) {
    return std::string(what) + " registry file \"" + file.string() + "\": " + std::strerror(error);
}

Tree Load(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        // A missing file counts as an empty registry, so reads before the first save find nothing
        // and the first save creates the file.
        if (errno == ENOENT) return Tree();
        throw EError(SystemError("Cannot read", file, errno));
    }
    std::string text;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    const int error = errno;
    std::fclose(f);
    if (failed) throw EError(SystemError("Cannot read", file, error));
    return Parser(file, text).Parse();
}

// --- writing -------------------------------------------------------------------------------

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out + '"';
}

// Parents are implied by their subkeys, so only keys with values and empty leaves get a section.
void WriteNode(std::string& out, const Node& node, const std::string& path, bool isRoot) {
    // E.g. a tree holding only HKEY_CURRENT_USER\A\B, with no values, writes the single section
    // [HKEY_CURRENT_USER\A\B], and loading it rebuilds A through Create. A root gets a section
    // only when it holds values.
    if (!node.values.empty() || (node.subkeys.empty() && !isRoot)) {
        out += "\n[" + path + "]\n";
        for (const auto& [folded, value] : node.values)
            out += (value.first.empty() ? std::string("@") : Quote(value.first)) + "=" +
                   Quote(value.second) + "\n";
    }
    for (const auto& [folded, child] : node.subkeys)
        WriteNode(out, *child, path + "\\" + child->name, false);
}

std::string Text(const Tree& tree) {
    std::string text(kHeader);
    text += '\n';
    for (std::size_t r = 0; r < tree.roots.size(); ++r)
        WriteNode(text, tree.roots[r], std::string(kRootNames[r]), true);
    return text;
}

// The file that a change replaces: through any symbolic links, so that a registry kept
// elsewhere and linked to stays where it is and the link keeps pointing at it.
std::filesystem::path LinkTarget(const std::filesystem::path& file) {
    std::filesystem::path target = file;
    std::error_code ec;
    // At most 40 hops, so a link cycle ends. A relative link is resolved from the directory
    // holding the link, and a read error keeps the path reached so far.
    for (int hops = 0;
         hops < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec));
         ++hops) {
        const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
        if (ec) break;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

// Writes the text to a new file beside the target and returns its name; errors name the
// registry file as the user knows it.
std::string WriteBeside(const std::filesystem::path& file, const std::filesystem::path& target,
                        const std::string& text) {
    std::error_code ec;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) throw EError(SystemError("Cannot write", file, ec.value()));
    }
    // mkstemp replaces the six X with a unique suffix and opens the new file. Placing it in the
    // target's directory keeps the later rename within one file system.
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw EError(SystemError("Cannot write", file, errno));
    // Every failure after the file exists closes and removes it before raising, so no temporary is
    // left behind.
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw EError(SystemError("Cannot write", file, error));
    };
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    struct stat old {};
    // The new file takes the mode bits of the file it replaces, or 0644 when there is none yet.
    // fsync puts the contents on disk before the rename can expose them.
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw EError(SystemError("Cannot write", file, error));
    }
    return temp;
}

void Save(const std::filesystem::path& file, const Tree& tree) {
    const std::filesystem::path target = LinkTarget(file);
    // Written beside the file and renamed over it, so a reader sees the old or the new whole.
    const std::string temp = WriteBeside(file, target, Text(tree));
    // On failure the temporary is removed and the target is left as it was.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw EError(SystemError("Cannot write", file, error));
    }
}

}  // namespace

// Joins pieces with exactly one backslash at each joint and skips empty pieces. E.g. A\, \B and C
// give A\B\C: the doubled backslash loses one and the missing one is added.
std::string JoinRegistryPath(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view piece : pieces) {
        if (piece.empty()) continue;
        if (!out.empty()) {
            const bool endsWith = out.back() == '\\';
            const bool beginsWith = piece.front() == '\\';
            if (endsWith && beginsWith) {
                piece.remove_prefix(1);
            } else if (!endsWith && !beginsWith) {
                out += '\\';
            }
        }
        out += piece;
    }
    return out;
}

std::filesystem::path TRegistry::DefaultFile() {
    // A non-empty TAVRA_REGISTRY names the file outright. Otherwise XDG_CONFIG_HOME is used only
    // when it is an absolute path, then HOME, then the user's password entry.
    if (const char* file = std::getenv("TAVRA_REGISTRY"); file && *file) return file;
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || !*home)
            throw EError("Cannot find the user's configuration folder for the registry");
        config = std::filesystem::path(home) / ".config";
    }
    return config / "tavra" / "registry";
}

TRegistry::TRegistry() : file_(DefaultFile()) {}

TRegistry::TRegistry(std::filesystem::path file) : file_(std::move(file)) {}

bool TRegistry::KeyExists(TRegistryRoot root, std::string_view key) const {
    Tree tree = Load(file_);
    return Find(tree.Root(root), key) != nullptr;
}

void TRegistry::CreateKey(TRegistryRoot root, std::string_view key) {
    Tree tree = Load(file_);
    if (Find(tree.Root(root), key)) return;
    Create(tree.Root(root), key);
    Save(file_, tree);
}

bool TRegistry::DeleteKey(TRegistryRoot root, std::string_view key) {
    Tree tree = Load(file_);
    const auto pieces = SplitPath(key);
    if (pieces.empty()) return false;  // a root cannot be deleted
    Node* parent = &tree.Root(root);
    // Walks to the parent of the last piece. Erasing the last piece's entry destroys its whole
    // subtree, values and subkeys included, and a missing parent or key returns false without
    // saving.
    for (std::size_t i = 0; parent && i + 1 < pieces.size(); ++i) {
        const auto it = parent->subkeys.find(Fold(pieces[i]));
        parent = it == parent->subkeys.end() ? nullptr : it->second.get();
    }
    if (!parent || parent->subkeys.erase(Fold(pieces.back())) == 0) return false;
    Save(file_, tree);
    return true;
}

std::vector<std::string> TRegistry::SubKeyNames(TRegistryRoot root, std::string_view key) const {
    Tree tree = Load(file_);
    std::vector<std::string> names;
    if (const Node* node = Find(tree.Root(root), key))
        for (const auto& [folded, child] : node->subkeys) names.push_back(child->name);
    return names;
}

std::vector<std::string> TRegistry::ValueNames(TRegistryRoot root, std::string_view key) const {
    Tree tree = Load(file_);
    std::vector<std::string> names;
    if (const Node* node = Find(tree.Root(root), key))
        for (const auto& [folded, value] : node->values) names.push_back(value.first);
    return names;
}

// Follows Save's path up to the rename. It loads and parses the file, so a damaged file raises,
// then writes the full text beside the target and deletes that copy, leaving the registry file
// itself untouched.
void TRegistry::CheckWritable() const {
    const std::filesystem::path target = LinkTarget(file_);
    ::unlink(WriteBeside(file_, target, Text(Load(file_))).c_str());
}

void TRegistry::WriteString(TRegistryRoot root, std::string_view key, std::string_view name,
                            std::string_view data) {
    Tree tree = Load(file_);
    // The key path is created if it is missing. An empty name sets the default value, which is
    // written as @.
    Node& node = Create(tree.Root(root), key);
    // An existing value keeps the spelling of its name, as on the platform.
    const auto it = node.values.try_emplace(Fold(name), std::string(name), std::string()).first;
    it->second.second = std::string(data);
    Save(file_, tree);
}

std::optional<std::string> TRegistry::ReadString(TRegistryRoot root, std::string_view key,
                                                 std::string_view name) const {
    Tree tree = Load(file_);
    const Node* node = Find(tree.Root(root), key);
    // Returning nullopt for a missing key or value keeps those cases apart from a value whose data
    // is empty.
    if (!node) return std::nullopt;
    const auto it = node->values.find(Fold(name));
    if (it == node->values.end()) return std::nullopt;
    return it->second.second;
}

}  // namespace ts
