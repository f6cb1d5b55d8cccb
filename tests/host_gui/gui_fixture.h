#pragma once
// Every host window test gets a fresh folder with its own registry (TAVRA_REGISTRY) and user
// settings, and registers the add-on modules it needs there, as `tavra register` would.

#include <gtest/gtest.h>

#include <string>

#include "host/project/host_session.h"

namespace tavra::test {

inline constexpr char kTemplateSearchDescription[] = "Модуль поиска объектов по заданному шаблону";
inline constexpr char kAdminOnlyText[] =
    "Только администратор базы данных, может настроить шаблоны поиска";

// What a run of the built `tavra` gave.
struct TTavraRun {
    int Status = -1;     // -1: stopped by a signal
    std::string Output;  // stdout and stderr
};

// Runs a shell command, its stderr with its stdout; threads may run commands at once.
TTavraRun RunCommand(const std::string& command);

// A file's bytes ("" when it cannot be read).
std::string FileText(const std::string& path);

class TGuiTest : public testing::Test {
protected:
    // Runs the built `tavra` with these (shell-quoted) arguments, without a display and with the
    // test's own settings; shell: commands run first in the same shell (a folder, a limit).
    TTavraRun RunTavra(const std::string& arguments, const std::string& shell = "") const;

    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    std::string RegistryFile() const { return Path("registry"); }

    // The built template search module, through its own registration entry points.
    void RegisterTemplateSearch();
    // The recording fixture module, whose registration the test writes itself.
    void RegisterRecorder();
    // What the recording module has written down so far ("" when it is not loaded).
    static std::string RecorderLog();
    static void ClearRecorderLog();

    // A session whose user settings live in the test's folder; user "" is the process's user.
    ts::ComPtr<THostSession> NewSession(const std::string& userName = "");

private:
    std::string folder_;
};

// A project in map units small enough to reason about. Map M1 "Карта" with layers, top first:
//   L_TOP    A  box (0 0, 10 10) without a shape
//            P  POLYGON((20 0, 30 0, 30 10, 20 10, 20 0), hole (24 4 .. 26 6)), box (20 0, 30 10)
//            LN LINESTRING(0 20, 30 20)
//            PT POINT(40 40)
//            semantic tables T_EXTRA (kind 1, listed first) and T_MAIN (kind 0, table top_main)
//   L_BOTTOM U  box (0 0, 30 10) under A and P
//            BAD box (50 0, 52 2) with the unreadable shape "CIRCLE(51 1)"
// Map M2 "Вторая" with layer L_OTHER (no semantic tables): O box (100 100.25, 110 110).
void WriteMapProject(const std::string& path);

}  // namespace tavra::test
