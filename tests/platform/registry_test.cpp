/*
 * Tests TRegistry, a tree of keys holding string values under three separate roots, kept in a text
 * file that a fresh instance reads back. The tests cover names that fold only ASCII case, the
 * exact file text, hand-written files, listing and deleting keys, missing files, folders and
 * symbolic links, writes that fail and leave the old file in place, damaged files that are
 * refused, and the default file location taken from the environment.
 */
#include "platform/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/errors.h"

namespace ts {
namespace {

namespace fs = std::filesystem;
using R = TRegistryRoot;
using testing::HasSubstr;

// Reads the whole file unchanged, so tests can compare its exact bytes.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file with the given bytes; used to plant hand-written or damaged files.
void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    // Joins with "|" and nothing before the first item: {"a","b"} gives "a|b", and an empty list
    // gives "".
    for (const auto& item : items) out += (out.empty() ? "" : "|") + item;
    return out;
}

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's and creates the folder, so each test gets its own folder, which
        // TearDown removes with everything in it.
        char pattern[] = "/tmp/registry_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ / "registry";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    fs::path file_;
};

TEST_F(RegistryTest, ValuesSurviveAFreshInstanceAndNamesIgnoreAsciiCase) {
    // Each write goes through its own instance, so every value must reach the file and be read
    // back from it by the next one.
    TRegistry(file_).WriteString(R::LocalMachine, "\\Software\\Varnel\\GIS\\AddOns\\{A}", "Active",
                                 "1");
    TRegistry(file_).WriteString(R::LocalMachine, "Software\\Varnel\\GIS\\AddOns\\{A}", "",
                                 "Модуль");
    TRegistry(file_).WriteString(R::ClassesRoot, "CLSID\\{A}", "", "classes");

    const TRegistry reg(file_);
    EXPECT_EQ(reg.ReadString(R::LocalMachine, "SOFTWARE\\varnel\\gis\\addons\\{a}", "ACTIVE"), "1");
    EXPECT_EQ(reg.ReadString(R::LocalMachine, "software\\Varnel\\GIS\\AddOns\\{A}\\", ""),
              "Модуль");
    // A missing value in an existing key and a missing key both read as nullopt, not as an empty
    // string.
    EXPECT_EQ(reg.ReadString(R::LocalMachine, "Software\\Varnel\\GIS\\AddOns\\{A}", "Missing"),
              std::nullopt);
    EXPECT_EQ(reg.ReadString(R::LocalMachine, "Software\\Nothing", ""), std::nullopt);
    // Roots are separate trees.
    EXPECT_FALSE(reg.KeyExists(R::LocalMachine, "CLSID\\{A}"));
    // Nothing has been written under CurrentUser yet.
    EXPECT_FALSE(reg.KeyExists(R::CurrentUser, "Software"));
    EXPECT_TRUE(reg.KeyExists(R::ClassesRoot, "clsid"));
    // Only ASCII letters fold: Cyrillic names differing in case are different keys.
    TRegistry(file_).CreateKey(R::CurrentUser, "Ключ");
    // reg was made before another instance created this key and still sees it, so its reads follow
    // the current file.
    EXPECT_TRUE(reg.KeyExists(R::CurrentUser, "Ключ"));
    EXPECT_FALSE(reg.KeyExists(R::CurrentUser, "КЛЮЧ"));
}

TEST_F(RegistryTest, OverwritingKeepsTheFirstSpellingOfNames) {
    TRegistry reg(file_);
    reg.WriteString(R::LocalMachine, "Software\\Addon", "Active", "1");
    // This write differs only in case, so it updates the same key and value, and the names keep
    // their first spelling.
    reg.WriteString(R::LocalMachine, "SOFTWARE\\ADDON", "ACTIVE", "0");
    // An empty path lists the direct children of the root itself.
    EXPECT_EQ(Join(reg.SubKeyNames(R::LocalMachine, "")), "Software");
    EXPECT_EQ(Join(reg.SubKeyNames(R::LocalMachine, "software")), "Addon");
    EXPECT_EQ(Join(reg.ValueNames(R::LocalMachine, "software\\addon")), "Active");
    EXPECT_EQ(reg.ReadString(R::LocalMachine, "Software\\Addon", "Active"), "0");
}

TEST_F(RegistryTest, TheFileIsTheDocumentedText) {
    TRegistry reg(file_);
    reg.WriteString(R::LocalMachine, "Software\\Varnel\\GIS\\AddOns\\{5E2D}", "", "Модуль поиска");
    reg.WriteString(R::LocalMachine, "Software\\Varnel\\GIS\\AddOns\\{5E2D}", "Active", "1");
    reg.WriteString(R::ClassesRoot, "CLSID\\{5E2D}\\InprocServer32", "", "/opt/a b/lib.so");
    // An empty key path puts the value on the root's own section.
    reg.WriteString(R::CurrentUser, "", "Quote \"q\"", "back\\slash\nline\r");
    reg.CreateKey(R::CurrentUser, "Empty\\Leaf");
    // The expected text shows a header line, a blank line before each bracketed section, sections
    // ordered by root rather than by write order, @ for the value with the empty name, and quote,
    // backslash, newline and carriage return escaped with a backslash. A key without values still
    // gets its own section.
    EXPECT_EQ(ReadFile(file_),
              "Tavra Registry 1\n"
              "\n[HKEY_CLASSES_ROOT\\CLSID\\{5E2D}\\InprocServer32]\n"
              "@=\"/opt/a b/lib.so\"\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Varnel\\GIS\\AddOns\\{5E2D}]\n"
              "@=\"Модуль поиска\"\n"
              "\"Active\"=\"1\"\n"
              "\n[HKEY_CURRENT_USER]\n"
              "\"Quote \\\"q\\\"\"=\"back\\\\slash\\nline\\r\"\n"
              "\n[HKEY_CURRENT_USER\\Empty\\Leaf]\n");
    // And it reads back to the same values.
    EXPECT_EQ(reg.ReadString(R::CurrentUser, "", "quote \"Q\""), "back\\slash\nline\r");
    // A key made by CreateKey with no values reads back as existing.
    EXPECT_TRUE(reg.KeyExists(R::CurrentUser, "Empty\\Leaf"));
}

TEST_F(RegistryTest, HandWrittenFilesMayHaveCommentsBlankLinesAndWindowsLineEnds) {
    // A CRLF line end on every line, a ';' comment, a line of spaces, a root name in lower case
    // and a child section written before its parent are all accepted.
    WriteFile(file_,
              "Tavra Registry 1\r\n; made by hand\r\n\r\n[hkey_local_machine\\A\\B]\r\n"
              "@=\"x\"\r\n   \r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"n\"=\"y\"\r\n");
    const TRegistry reg(file_);
    EXPECT_EQ(reg.ReadString(R::LocalMachine, "A\\B", ""), "x");
    EXPECT_EQ(reg.ReadString(R::LocalMachine, "A", "N"), "y");
}

TEST_F(RegistryTest, SubKeysAreTheDirectChildrenInCaseInsensitiveOrder) {
    TRegistry reg(file_);
    // Creating Root\beta\deep also makes Root\beta, and only the direct children of Root are
    // listed.
    for (const char* key : {"Root\\beta\\deep", "Root\\Alpha", "Root\\GAMMA", "Other"})
        reg.CreateKey(R::LocalMachine, key);
    // Sorted by letter ignoring case; plain byte order would put GAMMA first.
    EXPECT_EQ(Join(reg.SubKeyNames(R::LocalMachine, "root")), "Alpha|beta|GAMMA");
    EXPECT_EQ(Join(reg.SubKeyNames(R::LocalMachine, "")), "Other|Root");
    EXPECT_TRUE(reg.SubKeyNames(R::LocalMachine, "Root\\Missing").empty());
    // Other roots do not share these keys.
    EXPECT_TRUE(reg.SubKeyNames(R::ClassesRoot, "Root").empty());
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeSubtreeAndNothingElse) {
    TRegistry reg(file_);
    reg.WriteString(R::ClassesRoot, "CLSID\\{A}", "", "a");
    reg.WriteString(R::ClassesRoot, "CLSID\\{A}\\InprocServer32", "", "/a.so");
    reg.WriteString(R::ClassesRoot, "CLSID\\{B}", "", "b");
    reg.WriteString(R::LocalMachine, "CLSID\\{A}", "", "other root");

    // The path matches ignoring ASCII case, and true reports that something was removed.
    EXPECT_TRUE(reg.DeleteKey(R::ClassesRoot, "clsid\\{a}"));
    EXPECT_FALSE(reg.KeyExists(R::ClassesRoot, "CLSID\\{A}"));
    EXPECT_FALSE(reg.KeyExists(R::ClassesRoot, "CLSID\\{A}\\InprocServer32"));
    EXPECT_EQ(Join(reg.SubKeyNames(R::ClassesRoot, "CLSID")), "{B}");
    // The same path under another root is untouched.
    EXPECT_EQ(reg.ReadString(R::LocalMachine, "CLSID\\{A}", ""), "other root");

    // False when nothing is removed: a key already deleted, a missing parent, or the empty path,
    // which names the root.
    EXPECT_FALSE(reg.DeleteKey(R::ClassesRoot, "CLSID\\{A}"));
    EXPECT_FALSE(reg.DeleteKey(R::ClassesRoot, "Missing\\{A}"));
    EXPECT_FALSE(reg.DeleteKey(R::ClassesRoot, ""));  // a root stays
    // Deleting the last subkey leaves the parent in place.
    EXPECT_TRUE(reg.DeleteKey(R::ClassesRoot, "CLSID\\{B}"));
    // The parent of the last deleted subkey remains.
    EXPECT_TRUE(reg.KeyExists(R::ClassesRoot, "CLSID"));
}

TEST_F(RegistryTest, MissingAndEmptyFilesAreEmptyRegistriesAndFoldersAreMade) {
    const fs::path nested = dir_ / "new" / "folder" / "registry";
    // Making an instance on a path that does not exist and reading from it creates neither folders
    // nor file.
    TRegistry missing(nested);
    EXPECT_FALSE(missing.KeyExists(R::LocalMachine, "Software"));
    EXPECT_FALSE(fs::exists(nested));  // reading creates nothing

    WriteFile(file_, "");
    // A file of zero bytes has no header yet counts as an empty registry, unlike the NoHeader case
    // below.
    EXPECT_TRUE(TRegistry(file_).SubKeyNames(R::LocalMachine, "").empty());

    // The first write creates the missing folders on the way to the file.
    missing.WriteString(R::LocalMachine, "Software", "", "x");
    EXPECT_EQ(TRegistry(nested).ReadString(R::LocalMachine, "Software", ""), "x");
    // The temporary file of the atomic write is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(nested.parent_path()), {}), 1);
}

TEST_F(RegistryTest, AFileThatIsALinkIsWrittenThroughAndStaysALink) {
    // Kept in another folder, with links (one relative, one to the other) where it is looked for.
    fs::create_directory(dir_ / "kept");
    // file_ links to "first", which links by a relative path, resolved from the link's own folder,
    // to kept/registry.
    WriteFile(dir_ / "kept" / "registry", "Tavra Registry 1\n[HKEY_LOCAL_MACHINE\\Old]\n@=\"1\"\n");
    fs::create_symlink("kept/registry", dir_ / "first");
    fs::create_symlink(dir_ / "first", file_);
    TRegistry reg(file_);
    reg.WriteString(R::LocalMachine, "New", "", "2");
    // Checking that the linked file can be written throws nothing.
    reg.CheckWritable();
    // Both links are still links after the write, so the write replaced the target and not the
    // link.
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_TRUE(fs::is_symlink(dir_ / "first"));
    EXPECT_EQ(TRegistry(dir_ / "kept" / "registry").ReadString(R::LocalMachine, "New", ""), "2");
    EXPECT_EQ(reg.ReadString(R::LocalMachine, "Old", ""), "1");
    // Only the registry file is left in its folder after the write.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "kept"), {}), 1);

    // A link to a file not made yet makes it there.
    fs::create_symlink("kept/later", dir_ / "later");
    // The link points to a file that does not exist yet; writing through it creates kept/later.
    TRegistry(dir_ / "later").CreateKey(R::ClassesRoot, "CLSID");
    EXPECT_TRUE(fs::is_symlink(dir_ / "later"));
    EXPECT_TRUE(TRegistry(dir_ / "kept" / "later").KeyExists(R::ClassesRoot, "CLSID"));
}

// In a child process, with a file size limit standing in for a full disk.
void WriteUnderASizeLimit(const fs::path& file, bool onlyCheck) {
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which would kill the child; ignoring it makes the
    // write fail with EFBIG ("File too large") instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // 512 bytes is less than the file of over 2000 bytes made by the test, so any rewrite must
    // fail.
    const rlimit limit{512, 512};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        TRegistry reg(file);
        if (onlyCheck)
            reg.CheckWritable();
        else
            reg.WriteString(R::CurrentUser, "More", "", "x");
        // The child prints "written" on success or the error text, then _Exit(0) ends it without
        // destructors or atexit handlers, so the death test judges by stderr alone.
        std::fprintf(stderr, "written\n");
    } catch (const EError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    std::fflush(stderr);
    std::_Exit(0);
}

TEST_F(RegistryTest, AWriteThatCannotFinishNamesTheFileAndTheReasonAndKeepsTheOldFile) {
    const std::string text =
        "Tavra Registry 1\n\n[HKEY_CURRENT_USER\\Pad]\n\"x\"=\"" + std::string(2000, 'x') + "\"\n";
    WriteFile(file_, text);
    for (const bool onlyCheck : {true, false}) {
        // Both the check alone and a real write must report the file path ending in /registry and
        // the system's reason, on one line.
        EXPECT_EXIT(WriteUnderASizeLimit(file_, onlyCheck), testing::ExitedWithCode(0),
                    "Cannot write registry file \"[^\"]*/registry\": File too large\n$")
            << onlyCheck;
        // The old bytes are intact and the folder holds only that file, so no temporary file is
        // left behind.
        EXPECT_EQ(ReadFile(file_), text);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);
    }
}

TEST_F(RegistryTest, KeyNamesWithLineBreaksAreRefused) {
    TRegistry reg(file_);
    // A line break in a key name throws, and since nothing is written, the file is never created.
    EXPECT_THROW(reg.CreateKey(R::LocalMachine, "Bad\nName"), EError);
    EXPECT_THROW(reg.WriteString(R::LocalMachine, "Bad\rName", "", "x"), EError);
    EXPECT_FALSE(fs::exists(file_));
}

struct DamagedCase {
    const char* name;
    const char* text;
    const char* where;  // part of the message
};

// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedRegistryTest : public RegistryTest, public testing::WithParamInterface<DamagedCase> {};

// Every operation on a damaged file throws, the message is one line naming the path, "is damaged"
// and the line, and the file bytes stay as they were.
TEST_P(DamagedRegistryTest, IsReportedInOneLineAndNeverOverwritten) {
    const std::string text = GetParam().text;
    WriteFile(file_, text);
    TRegistry reg(file_);
    try {
        reg.WriteString(R::LocalMachine, "Software", "", "x");
        FAIL() << "no error";
    } catch (const EError& e) {
        const std::string message = e.Message();
        EXPECT_THAT(message, HasSubstr(file_.string()));
        EXPECT_THAT(message, HasSubstr("is damaged"));
        EXPECT_THAT(message, HasSubstr(GetParam().where));
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    EXPECT_THROW(reg.KeyExists(R::LocalMachine, "Software"), EError);
    EXPECT_THROW(reg.DeleteKey(R::LocalMachine, "A"), EError);
    EXPECT_EQ(ReadFile(file_), text);
}

const DamagedCase kDamaged[] = {
    {"NoHeader", "[HKEY_LOCAL_MACHINE\\A]\n", "line 1: the first line"},
    {"OtherFormat", "Windows Registry Editor Version 5.00\n", "line 1:"},
    {"ValueOutsideKey", "Tavra Registry 1\n@=\"x\"\n", "line 2: a value before the first key"},
    {"UnknownRoot", "Tavra Registry 1\n[HKEY_USERS\\A]\n", "line 2: unknown root"},
    {"UnclosedKey", "Tavra Registry 1\n[HKEY_LOCAL_MACHINE\\A\n", "line 2:"},
    {"UnclosedString", "Tavra Registry 1\n[HKEY_LOCAL_MACHINE\\A]\n@=\"x\n", "line 3:"},
    {"UnquotedData", "Tavra Registry 1\n[HKEY_LOCAL_MACHINE\\A]\n@=1\n", "line 3:"},
    {"UnknownEscape", "Tavra Registry 1\n[HKEY_LOCAL_MACHINE\\A]\n@=\"\\t\"\n", "line 3:"},
    {"TextAfterValue", "Tavra Registry 1\n[HKEY_LOCAL_MACHINE\\A]\n@=\"x\" y\n", "line 3:"},
    {"ValueTwice", "Tavra Registry 1\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"1\"\n\"V\"=\"2\"\n",
     "line 4:"},
    {"KeyTwice", "Tavra Registry 1\n[HKEY_LOCAL_MACHINE\\A]\n[HKEY_LOCAL_MACHINE\\a]\n", "line 3:"},
    {"Garbage", "Tavra Registry 1\n[HKEY_LOCAL_MACHINE\\A]\n\x01\x02garbage\n", "line 3:"},
};

// The lambda names each instance after its case, for example .../NoHeader.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedRegistryTest, testing::ValuesIn(kDamaged),
                         [](const auto& param) { return std::string(param.param.name); });

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    // Remembers any earlier value; a null value unsets the variable.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Puts the earlier value back, or unsets the variable if none was set.
    ~EnvVar() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(RegistryLocation, FollowsTheEnvironment) {
    struct Case {
        const char* registry;
        const char* xdg;
        const char* expected;
    };
    // Per the rows: a non-empty TAVRA_REGISTRY wins; an empty one counts as unset; then an
    // absolute XDG_CONFIG_HOME is used with tavra/registry added; a relative one is ignored in
    // favour of HOME/.config.
    const Case cases[] = {
        {"/tmp/own/registry", "/xdg", "/tmp/own/registry"},
        {"", "/xdg", "/xdg/tavra/registry"},
        {nullptr, "/xdg", "/xdg/tavra/registry"},
        {nullptr, "relative/ignored", "/home/u/.config/tavra/registry"},
        {nullptr, nullptr, "/home/u/.config/tavra/registry"},
    };
    // HOME is fixed so the fallback path is known, and it is restored after the loop.
    const EnvVar home("HOME", "/home/u");
    for (const auto& c : cases) {
        const EnvVar registry("TAVRA_REGISTRY", c.registry);
        const EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(TRegistry::DefaultFile(), fs::path(c.expected))
            << (c.registry ? c.registry : "(unset)") << " " << (c.xdg ? c.xdg : "(unset)");
        // A default-constructed TRegistry uses the same default file.
        EXPECT_EQ(TRegistry().File(), fs::path(c.expected));
    }
}

TEST(RegistryPath, JoinsWithExactlyOneSeparator) {
    // A leading backslash on the first part is kept, exactly one backslash goes between parts,
    // empty parts are skipped, and nothing trails.
    EXPECT_EQ(JoinRegistryPath({"\\Software\\Varnel\\GIS\\AddOns", "{ID}"}),
              "\\Software\\Varnel\\GIS\\AddOns\\{ID}");
    EXPECT_EQ(JoinRegistryPath({"A\\", "\\B"}), "A\\B");
    EXPECT_EQ(JoinRegistryPath({"A\\", "B"}), "A\\B");
    EXPECT_EQ(JoinRegistryPath({"A", "\\B"}), "A\\B");
    EXPECT_EQ(JoinRegistryPath({"A", "", "B", ""}), "A\\B");
    // A leading empty part gives a path with no leading backslash.
    EXPECT_EQ(JoinRegistryPath({"", "CLSID", "{ID}", "InprocServer32"}),
              "CLSID\\{ID}\\InprocServer32");
    EXPECT_EQ(JoinRegistryPath({"\\AppliedAddOns", "X", "{ID}"}), "\\AppliedAddOns\\X\\{ID}");
}

}  // namespace
}  // namespace ts
