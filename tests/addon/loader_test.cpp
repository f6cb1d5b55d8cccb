// The host's add-on loader against the test's registry file, the built module and broken
// module fixtures.

#include <dlfcn.h>
#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>

#include "host/addons/addon_loader.h"
#include "platform/errors.h"
#include "tests/addon/addon_test_fixture.h"
#include "tests/addon/loaded_module.h"
#include "tests/addon/test_host.h"

namespace ts::test {
namespace {

using tavra::TAddOnLoader;
using tavra::TModuleLibrary;
using testing::HasSubstr;
using testing::IsEmpty;

// A well-formed class id that no module serves, registered under AddOns to make one add-on fail on
// purpose.
constexpr char kOtherId[] = "{01234567-89AB-CDEF-0123-456789ABCDEF}";

class LoaderTest : public AddOnTest {
protected:
    // Through the module's own entry points, as `tavra register` does.
    void RegisterModule(bool active = true) {
        const auto library = TModuleLibrary::Open(TS_MODULE_PATH);
        ASSERT_EQ(library->RegisterServer(), S_OK);
        ASSERT_EQ(library->RegisterAddOn(nullptr, active), S_OK);
    }
    void AddAddOnKey(const std::string& name, const char* active) {
        // Writes only the Active value under AddOns\<name>. The name need not be a class id, which
        // the KeyIsNoClassId case relies on.
        Registry().WriteString(TRegistryRoot::LocalMachine,
                               JoinRegistryPath({tavra::kAddOnsKey, name}), "Active", active);
    }
    void AddServer(const std::string& classId, const std::string& path) {
        // Sets the default value of the class id's InprocServer32 key to a module path. That is
        // where the loader finds the file to open.
        Registry().WriteString(TRegistryRoot::ClassesRoot,
                               JoinRegistryPath({"CLSID", classId, "InprocServer32"}), "", path);
    }
};

TEST_F(LoaderTest, FindsCreatesConnectsAndReleasesARegisteredAddOn) {
    RegisterModule();
    auto host = MakeCom<TestHost>();
    // Taken before anything connects, so the last check in the scope can show that connect and
    // disconnect returned every host reference.
    const std::uint32_t hostRefs = host->RefCount();
    {
        TAddOnLoader loader;
        auto loaded = loader.LoadActive();
        EXPECT_THAT(loaded.Errors, IsEmpty());
        ASSERT_EQ(loaded.AddOns.size(), 1u);
        const auto& addOn = *loaded.AddOns[0];
        EXPECT_EQ(addOn.ClassId(), kAddOnClassId);
        EXPECT_EQ(addOn.Library().Path(), TS_MODULE_PATH);
        EXPECT_EQ(addOn.Info().Name.Str(), "Поиск по шаблону");
        EXPECT_TRUE(LoadedModule::IsLoaded());

        // ConnectAll returns error messages, so an empty list means every add-on connected. The
        // add-on reads exactly one stream name from the host while connecting.
        EXPECT_THAT(TAddOnLoader::ConnectAll(loaded.AddOns, host.Get()), IsEmpty());
        EXPECT_TRUE(addOn.Connected());
        EXPECT_EQ(host->StreamNamesRead.size(), 1u);
        EXPECT_THAT(TAddOnLoader::DisconnectAll(loaded.AddOns), IsEmpty());
        EXPECT_FALSE(addOn.Connected());
        EXPECT_EQ(host->RefCount(), hostRefs);
    }
    // The last object is gone and the module agreed to be unloaded.
    EXPECT_FALSE(LoadedModule::IsLoaded());
}

TEST_F(LoaderTest, InactiveAddOnsAreSkippedSilently) {
    RegisterModule(false);
    AddAddOnKey(kOtherId, "yes");  // only "1" is active
    // A key with a default value but no Active value must also be skipped, not reported as an
    // error.
    Registry().WriteString(
        TRegistryRoot::LocalMachine,
        JoinRegistryPath({tavra::kAddOnsKey, "{11111111-2222-3333-4444-555555555555}"}), "",
        "no Active value");
    const auto loaded = TAddOnLoader().LoadActive();
    EXPECT_THAT(loaded.AddOns, IsEmpty());
    EXPECT_THAT(loaded.Errors, IsEmpty());
    // Inactive add-ons are never opened, so the module was never loaded.
    EXPECT_FALSE(LoadedModule::IsLoaded());
}

TEST_F(LoaderTest, EachWayLoadingFailsHasItsOwnMessage) {
    // Plain text under a .so name, so only the loader's checks on the file's content can tell it
    // is no library.
    const std::string textFile = (dir_ / "notes.so").string();
    std::ofstream(textFile) << "not a shared object\n";
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::vector<std::string> parts;  // of the one message
    };
    // Each case sets up the registry, then expects exactly one error whose text contains every
    // listed part.
    const Case cases[] = {
        {"NotRegistered",
         [&] { AddAddOnKey(kOtherId, "1"); },
         {"Add-on " + std::string(kOtherId) + " is not registered", "InprocServer32"}},
        {"MissingFile",
         [&] {
             AddAddOnKey(kOtherId, "1");
             AddServer(kOtherId, (dir_ / "gone.so").string());
         },
         {"Add-on module \"" + (dir_ / "gone.so").string() + "\" does not exist"}},
        {"NotASharedObject",
         [&] {
             AddAddOnKey(kOtherId, "1");
             AddServer(kOtherId, textFile);
         },
         {"\"" + textFile + "\" is not a loadable shared object: "}},
        {"NoEntryPoints",
         [&] {
             AddAddOnKey(kOtherId, "1");
             AddServer(kOtherId, TS_PLAIN_LIBRARY_PATH);
         },
         {"\"" TS_PLAIN_LIBRARY_PATH "\" is not an add-on module: it does not export "
          "DllGetClassObject"}},
        {"ClassNotServed",
         [&] {
             AddAddOnKey(kOtherId, "1");
             AddServer(kOtherId, TS_MODULE_PATH);
         },
         {"Add-on module \"" TS_MODULE_PATH "\" does not serve class " + std::string(kOtherId)}},
        {"NotAnAddOn",
         [&] {
             AddAddOnKey(kOtherId, "1");
             AddServer(kOtherId, TS_WRONG_INTERFACE_MODULE_PATH);
         },
         {"Class " + std::string(kOtherId) +
          " of \"" TS_WRONG_INTERFACE_MODULE_PATH "\" does not implement IGvAddOn"}},
        {"KeyIsNoClassId",
         [&] { AddAddOnKey("Editor", "1"); },
         {"Registry key \"\\Software\\Varnel\\GIS\\AddOns\\Editor\" is not a class id"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file gives each case an empty registry, so keys left by earlier cases
        // cannot add extra errors.
        std::filesystem::remove(registryFile_);
        c.setUp();
        const auto loaded = TAddOnLoader().LoadActive();
        EXPECT_THAT(loaded.AddOns, IsEmpty());
        ASSERT_EQ(loaded.Errors.size(), 1u);
        for (const auto& part : c.parts) EXPECT_THAT(loaded.Errors[0], HasSubstr(part));
        // Every message must stay on a single line.
        EXPECT_EQ(loaded.Errors[0].find('\n'), std::string::npos);
    }
    // Nothing that failed stays loaded.
    EXPECT_FALSE(LoadedModule::IsLoaded());
    // The NotAnAddOn case opened this second module; after its failure it must be unloaded again.
    EXPECT_FALSE(LoadedModule::IsLoaded(TS_WRONG_INTERFACE_MODULE_PATH));
}

TEST_F(LoaderTest, ABrokenAddOnDoesNotKeepTheOthersFromLoading) {
    AddAddOnKey(kOtherId, "1");  // sorts before the real class id
    RegisterModule();
    // The failing key is reported and skipped, and loading goes on with the next key.
    const auto loaded = TAddOnLoader().LoadActive();
    ASSERT_EQ(loaded.AddOns.size(), 1u);
    EXPECT_EQ(loaded.AddOns[0]->ClassId(), kAddOnClassId);
    ASSERT_EQ(loaded.Errors.size(), 1u);
    EXPECT_THAT(loaded.Errors[0], HasSubstr("is not registered"));
}

TEST_F(LoaderTest, ADamagedRegistryStopsLoadingWithItsMessage) {
    std::ofstream(registryFile_) << "Tavra Registry 1\nsomething else\n";
    try {
        TAddOnLoader().LoadActive();
        // Reached only if LoadActive returned. A damaged registry is an exception, not an entry in
        // Errors.
        FAIL() << "no error";
    } catch (const EError& e) {
        EXPECT_THAT(e.Message(), HasSubstr("is damaged (line 2"));
    }
}

TEST_F(LoaderTest, AFailedConnectLeavesTheAddOnUnconnectedAndTheHostWhole) {
    RegisterModule();
    auto loaded = TAddOnLoader().LoadActive();
    ASSERT_EQ(loaded.AddOns.size(), 1u);
    auto host = MakeCom<TestHost>();
    // TestHost refuses this one interface, so the add-on's Connect fails.
    host->Missing = IGvMapView::iid;
    const std::uint32_t hostRefs = host->RefCount();
    const auto errors = TAddOnLoader::ConnectAll(loaded.AddOns, host.Get());
    ASSERT_EQ(errors.size(), 1u);
    // 0x80004005 is E_FAIL, the HRESULT the add-on's Connect returned.
    EXPECT_THAT(errors[0], HasSubstr("Connect failed (0x80004005)"));
    EXPECT_FALSE(loaded.AddOns[0]->Connected());
    // The add-on reported the reason itself, and handed back what it had taken.
    ASSERT_EQ(host->Reports.size(), 1u);
    EXPECT_EQ(host->Reports[0].Text, "Interface not supported: IGvMapView");
    EXPECT_EQ(host->RefCount(), hostRefs);
}

TEST_F(LoaderTest, TheLibraryStaysWhileAnyObjectItMadeLives) {
    RegisterModule();
    ComPtr<IGvAddOn> kept;
    {
        TAddOnLoader loader;
        // Creates one add-on for the class id, opening its module through this loader.
        auto addOn = loader.Load(kAddOnClassId);
        // One file, one library, however it is named.
        EXPECT_EQ(loader.OpenModule(TS_MODULE_PATH).get(), &addOn->Library());
        // The same file reached through a path with a "/./" step; OpenModule must return the
        // library already open, not a second one.
        const std::string dotted = std::filesystem::path(TS_MODULE_PATH).parent_path().string() +
                                   "/./" +
                                   std::filesystem::path(TS_MODULE_PATH).filename().string();
        EXPECT_EQ(loader.OpenModule(dotted).get(), &addOn->Library());
        // This extra reference to the add-on outlives both the loader and its library object.
        kept = ComPtr<IGvAddOn>(&addOn->AddOn());
    }
    // The module said it could not be unloaded, so it was not.
    ASSERT_TRUE(LoadedModule::IsLoaded());
    TGvAddOnInfo info;
    // The call still works because the module's code stayed mapped.
    EXPECT_EQ(kept->GetAddOnInfo(info), S_OK);
    kept.Reset();
    // The loader gave up its handle for good; close it here so later tests load afresh.
    void* handle = dlopen(TS_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    // The RTLD_NOLOAD open added one reference. This dlclose returns it, and the next one drops
    // the reference the loader left behind.
    dlclose(handle);
    dlclose(handle);
    EXPECT_FALSE(LoadedModule::IsLoaded());
}

// Reads the whole built module into memory, so cases can cut or patch copies of it.
std::vector<char> ModuleBytes() {
    std::ifstream in(TS_MODULE_PATH, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
}

// Where the module's loadable segments end in the file: cuts before it are what a half-copied
// or half-downloaded module looks like to dlopen.
std::uint64_t LoadedPartEnd(const std::vector<char>& module) {
    // Copied out with memcpy because the vector's bytes carry no alignment for ELF structures.
    // Only PT_LOAD segments count; for example, segments ending at 4000 and 9000 give 9000.
    Elf64_Ehdr header;
    std::memcpy(&header, module.data(), sizeof header);
    std::uint64_t end = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, module.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        // p_offset + p_filesz is where a segment's bytes end in the file. p_memsz is not used,
        // because memory beyond p_filesz is zero-filled rather than read.
        if (segment.p_type == PT_LOAD) end = std::max(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

std::string RegexEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Backslash-escapes every character that is special in the regular expressions used here,
        // so "(0 bytes)" becomes "\(0 bytes\)".
        if (std::string_view("\\.^$|()[]*+?{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// The module is opened in a child process: on a crash inside dlopen the case fails instead of
// the whole run. The child prints the refusal and exits normally.
void OpenInChild(const std::string& path) {
    try {
        TModuleLibrary::Open(path);
        // The last expectation of the cut-module test matches this line when the library passes
        // every check.
        std::fprintf(stderr, "opened\n");
    } catch (const EError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    std::fflush(stderr);
    // _Exit skips the exit handlers and static destructors the child inherited from the test
    // process, so the child always ends with code 0.
    std::_Exit(0);
}

TEST_F(LoaderTest, ACutOrForeignModuleIsRefusedWithItsReasonBeforeDlopenCanCrash) {
    const std::vector<char> module = ModuleBytes();
    const std::uint64_t loaded = LoadedPartEnd(module);
    // The loaded part must be large enough that the cuts at 1000 and 4096 bytes fall inside it.
    ASSERT_GT(loaded, 8192u);
    const auto cut = [&](std::uint64_t size) {
        // Keeps the first size bytes. cut(40) is shorter than the 64-byte Elf64 header, while
        // cut(100) holds the header but not the 56-byte program headers that follow it.
        return std::vector<char>(module.begin(), module.begin() + static_cast<long>(size));
    };
    const auto changed = [&](std::size_t offset, std::vector<char> bytes) {
        std::vector<char> copy = module;
        // Overwrites bytes at offset in a copy and keeps the rest. e_machine and e_type are
        // two-byte little-endian fields, hence the trailing 0 in those cases.
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<long>(offset));
        return copy;
    };
    const auto pastEnd = [](std::uint64_t size) {
        // Matches any segment number, since which segment ends first past the cut depends on the
        // build.
        return "segment [0-9]+ ends past the end of the file \\(" + std::to_string(size) +
               " bytes\\)";
    };
    const struct Case {
        const char* name;
        std::vector<char> bytes;
        std::string reason;  // a regular expression
    } cases[] = {
        {"empty", {}, RegexEscaped("the file is too short for an ELF header (0 bytes)")},
        {"cut in the header", cut(40),
         RegexEscaped("the file is too short for an ELF header (40 bytes)")},
        {"cut in the program headers", cut(100),
         RegexEscaped("its program headers end past the end of the file (100 bytes)")},
        {"first kilobyte", cut(1000), pastEnd(1000)},
        {"first page", cut(4096), pastEnd(4096)},
        {"half", cut(loaded / 2), pastEnd(loaded / 2)},
        {"one byte short", cut(loaded - 1), pastEnd(loaded - 1)},
        {"text",
         {'n', 'o', 't', 'e', 's', ' ', 'o', 'f', ' ', 'a', ' ', 'u', 's', 'e', 'r', '\n'},
         "it is no ELF file"},
        {"32-bit", changed(EI_CLASS, {ELFCLASS32}), "it is not a 64-bit ELF file"},
        {"big-endian", changed(EI_DATA, {ELFDATA2MSB}), "it is not a little-endian ELF file"},
        {"other processor", changed(offsetof(Elf64_Ehdr, e_machine), {EM_ARM, 0}),
         RegexEscaped("it is built for another processor (ELF machine 40)")},
        {"program", changed(offsetof(Elf64_Ehdr, e_type), {ET_EXEC, 0}),
         "it is not a shared object"},
    };
    // Every case writes the same file name, which the expected message relies on.
    const std::string path = (dir_ / "damaged.so").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // trunc makes the file exactly this case's bytes, even after a longer earlier case.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        // A child of the threadsafe death test style runs in a folder of its own: only the file
        // name is known.
        EXPECT_EXIT(OpenInChild(path), testing::ExitedWithCode(0),
                    "\"[^\"]*/damaged\\.so\" is not a loadable shared object: " + c.reason + "\n$");
    }
    // Cut after the loaded part, only what no loader reads is missing.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(module.data(), static_cast<std::streamsize>(loaded));
    // Stderr must be either just "opened" or end with a line "opened", whatever else the child
    // printed before it.
    EXPECT_EXIT(OpenInChild(path), testing::ExitedWithCode(0), "\nopened\n$|^opened\n$");
}

TEST_F(LoaderTest, ARegisteredModuleDamagedLaterIsLeftOutWithItsReason) {
    const std::vector<char> module = ModuleBytes();
    const std::string path = (dir_ / "copy.so").string();
    // Only the first 1000 bytes are copied, cutting into the loaded segments as in the "first
    // kilobyte" case above.
    std::ofstream(path, std::ios::binary).write(module.data(), 1000);
    AddAddOnKey(kOtherId, "1");
    AddServer(kOtherId, path);
    // Loading runs in a child, so a crash fails only this test. Exit code 0 means no add-on was
    // loaded, and each error line goes to stderr for the pattern to match.
    EXPECT_EXIT(
        {
            const auto result = TAddOnLoader().LoadActive();
            for (const auto& error : result.Errors) std::fprintf(stderr, "%s\n", error.c_str());
            std::fflush(stderr);
            std::_Exit(result.AddOns.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "\"[^\"]*/copy\\.so\" is not a loadable shared object: segment [0-9]+" +
            RegexEscaped(" ends past the end of the file (1000 bytes)") + "\n$");
}

}  // namespace
}  // namespace ts::test
