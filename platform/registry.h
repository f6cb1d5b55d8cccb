#pragma once
// The system registry's stand-in: string values in keys under three roots, kept in one text file
// of our own format (docs/registry.md). Key and value names compare without regard to ASCII case,
// as on the platform. Every operation reads the file afresh and every change replaces it
// atomically, so instances never hold stale state and a reader never sees half a write. A file
// that is a symbolic link is written through: the link stays and its target is replaced.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

enum class TRegistryRoot { ClassesRoot, LocalMachine, CurrentUser };

// Joins key path pieces with exactly one "\" between them; empty pieces are skipped and a piece
// that already begins or ends with "\" does not double it.
std::string JoinRegistryPath(std::initializer_list<std::string_view> pieces);

class TRegistry {
public:
    // $TAVRA_REGISTRY when set and not empty, else $XDG_CONFIG_HOME/tavra/registry, else
    // ~/.config/tavra/registry.
    static std::filesystem::path DefaultFile();

    TRegistry();
    explicit TRegistry(std::filesystem::path file);

    const std::filesystem::path& File() const { return file_; }

    // Key paths are relative to the root; "\" separates levels and empty levels are ignored.
    // A missing file is an empty registry; a damaged one raises EError naming the file and line,
    // and is never overwritten.
    bool KeyExists(TRegistryRoot root, std::string_view key) const;
    // Creates the key and its missing parents; an existing key is left as it is.
    void CreateKey(TRegistryRoot root, std::string_view key);
    // Removes the key with all its subkeys and values; false when there was no such key.
    bool DeleteKey(TRegistryRoot root, std::string_view key);
    // Direct subkeys, spelled as created, in case-insensitive order; none for a missing key.
    std::vector<std::string> SubKeyNames(TRegistryRoot root, std::string_view key) const;
    // Value names ("" is the default value), in case-insensitive order.
    std::vector<std::string> ValueNames(TRegistryRoot root, std::string_view key) const;

    // Raises EError naming the file and the system's reason when a change could not be saved
    // now (its folder cannot be made or written, the disk is full); changes nothing.
    void CheckWritable() const;

    // Name "" is the key's default value. Creates the key when it is missing.
    void WriteString(TRegistryRoot root, std::string_view key, std::string_view name,
                     std::string_view data);
    // None when the key or the value does not exist.
    std::optional<std::string> ReadString(TRegistryRoot root, std::string_view key,
                                          std::string_view name) const;

private:
    std::filesystem::path file_;
};

}  // namespace ts
