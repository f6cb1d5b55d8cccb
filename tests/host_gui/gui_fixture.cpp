#include "tests/host_gui/gui_fixture.h"

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/addons/addon_loader.h"
#include "host/addons/module_library.h"
#include "host/project/project_database.h"
#include "platform/registry.h"

namespace tavra::test {
namespace {

constexpr char kRecorderClassId[] = "{7D1E4C2A-5B39-4F60-8A17-3C9E2B6D4F81}";

template <class F>
F RecorderEntry(const char* name) {
    void* handle = dlopen(TS_RECORDER_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    auto entry = reinterpret_cast<F>(dlsym(handle, name));
    // Only drops the reference taken here: the host keeps the module loaded.
    dlclose(handle);
    return entry;
}

}  // namespace

void TGuiTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "host_gui.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    setenv("TAVRA_REGISTRY", RegistryFile().c_str(), 1);
    // The recording module may stay loaded from an earlier test (glibc keeps modules with
    // unique C++ symbols), and with it what it wrote down.
    ClearRecorderLog();
}

void TGuiTest::TearDown() {
    unsetenv("TAVRA_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void TGuiTest::RegisterTemplateSearch() {
    const auto library = TModuleLibrary::Open(TS_MODULE_PATH);
    ASSERT_EQ(library->RegisterServer(), ts::S_OK);
    ASSERT_EQ(library->RegisterAddOn(nullptr, true), ts::S_OK);
}

void TGuiTest::RegisterRecorder() {
    ts::TRegistry registry(RegistryFile());
    registry.WriteString(ts::TRegistryRoot::ClassesRoot,
                         ts::JoinRegistryPath({"CLSID", kRecorderClassId, "InprocServer32"}), "",
                         TS_RECORDER_MODULE_PATH);
    registry.WriteString(ts::TRegistryRoot::LocalMachine,
                         ts::JoinRegistryPath({kAddOnsKey, kRecorderClassId}), "Active", "1");
}

std::string TGuiTest::RecorderLog() {
    const auto log = RecorderEntry<const char* (*)()>("RecorderLog");
    return log ? log() : "";
}

void TGuiTest::ClearRecorderLog() {
    if (const auto clear = RecorderEntry<void (*)()>("RecorderClearLog")) clear();
}

TTavraRun RunCommand(const std::string& command) {
    TTavraRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Output.append(buffer, n);
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TTavraRun TGuiTest::RunTavra(const std::string& arguments, const std::string& shell) const {
    return RunCommand(shell +
                      "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY TAVRA_SETTINGS='" +
                      Path("settings.sqlite") + "' '" TAVRA_EXE "' " + arguments);
}

ts::ComPtr<THostSession> TGuiTest::NewSession(const std::string& userName) {
    return THostSession::Create({userName, Path("settings.sqlite")});
}

void WriteMapProject(const std::string& path) {
    auto project = TProjectDatabase::Create(path);
    project->Connection().Exec(R"sql(
        INSERT INTO tavra_maps (id, caption, sort_order) VALUES
            ('M1', 'Карта', 0), ('M2', 'Вторая', 1);
        INSERT INTO tavra_layers (id, map_id, caption, sort_order) VALUES
            ('L_TOP', 'M1', 'Верхний', 0), ('L_BOTTOM', 'M1', 'Нижний', 1),
            ('L_OTHER', 'M2', 'Другой', 0);
        CREATE TABLE top_main (ID TEXT, NAME TEXT);
        CREATE TABLE top_extra (ID TEXT, NOTE TEXT);
        INSERT INTO top_main VALUES ('A', 'Дом'), ('P', 'Участок');
        INSERT INTO tavra_sem_tables (id, layer_id, kind, table_name, caption, sort_order) VALUES
            ('T_EXTRA', 'L_TOP', 1, 'top_extra', 'Доп.', 0),
            ('T_MAIN', 'L_TOP', 0, 'top_main', 'Основная', 1);
        INSERT INTO tavra_objects (id, layer_id, x1, y1, x2, y2, shape) VALUES
            ('A', 'L_TOP', 0, 0, 10, 10, NULL),
            ('P', 'L_TOP', 20, 0, 30, 10,
             'POLYGON((20 0, 30 0, 30 10, 20 10, 20 0), (24 4, 26 4, 26 6, 24 6, 24 4))'),
            ('LN', 'L_TOP', 0, 20, 30, 20, 'LINESTRING(0 20, 30 20)'),
            ('PT', 'L_TOP', 40, 40, 40, 40, 'POINT(40 40)'),
            ('U', 'L_BOTTOM', 0, 0, 30, 10, NULL),
            ('BAD', 'L_BOTTOM', 50, 0, 52, 2, 'CIRCLE(51 1)'),
            ('O', 'L_OTHER', 100, 100.25, 110, 110, NULL);
    )sql");
}

}  // namespace tavra::test
