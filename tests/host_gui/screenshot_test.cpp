// Pictures of the host taken offscreen, through the library and through `tavra screenshot`,
// and the failures of `tavra gui` and `tavra screenshot` on the command line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <filesystem>

#include "host/gui/host_screenshots.h"
#include "host/gui/map_view.h"
#include "host/project/demo_project.h"
#include "tests/host_gui/host_window_fixture.h"

namespace tavra {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// A picture of the map shows the demo's objects: many colours, and most of the map not blank.
void ExpectDrawnMap(const QImage& image, const QRect& map) {
    QSet<QRgb> colours;
    int drawn = 0;
    for (int y = map.top(); y <= map.bottom(); ++y)
        for (int x = map.left(); x <= map.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            colours.insert(pixel);
            drawn += pixel != qRgb(255, 255, 255);
        }
    EXPECT_GT(colours.size(), 20);
    EXPECT_GT(drawn, map.width() * map.height() / 4);
}

class ScreenshotTest : public test::THostWindowTest {};

TEST_F(ScreenshotTest, TheHostPictureShowsTheMapWithTheDemosObjects) {
    RegisterTemplateSearch();
    WriteDemoProject(Path("demo.tavra"), 200);
    Open(Path("demo.tavra"));
    // Kept in the build folder for review.
    const std::string dir = TS_PICTURES_DIR;

    const auto stored = session_->Project().ReadStream("Varnel\\TemplateSearch");
    const std::vector<std::string> written = WriteScreenshots(*window_, *session_, dir);

    const std::string host = QDir(QString::fromStdString(dir)).filePath(kHostPicture).toStdString();
    EXPECT_THAT(written, Contains(host));
    const QImage image(QString::fromStdString(host));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), window_->size());
    const QWidget* map = window_->MapView();
    ExpectDrawnMap(image, QRect(map->mapTo(window_.get(), QPoint(0, 0)), map->size()));
    // The first template's window after its search, and the found objects selected on the map.
    const std::string search =
        QDir(QString::fromStdString(dir)).filePath(kSearchWindowPicture).toStdString();
    EXPECT_THAT(written, Contains(search));
    EXPECT_FALSE(QImage(QString::fromStdString(search)).isNull());
    EXPECT_FALSE(session_->MapSelection().Ids().empty());
    // The administration dialogs as the options macro opens them: the chooser at its fixed
    // size, its search in tree at its first size, the others at least at their designed size.
    const auto picture = [&](const char* name) {
        const std::string path = QDir(QString::fromStdString(dir)).filePath(name).toStdString();
        EXPECT_THAT(written, Contains(path));
        return QImage(QString::fromStdString(path));
    };
    EXPECT_EQ(picture(kLayerChooserPicture).size(), QSize(338, 298));
    EXPECT_EQ(picture(kSearchInTreePicture).size(), QSize(411, 313));
    EXPECT_TRUE(picture(kOptionsPicture).size().expandedTo(QSize(592, 301)) ==
                picture(kOptionsPicture).size());
    EXPECT_TRUE(picture(kTemplateEditorPicture).size().expandedTo(QSize(384, 350)) ==
                picture(kTemplateEditorPicture).size());
    EXPECT_EQ(picture(kUsageEditorPicture).size(), QSize(402, 300));
    // Every dialog was cancelled: nothing is open and the project's data is as it was.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(session_->Project().ReadStream("Varnel\\TemplateSearch"), stored);
}

// Runs tavra without a display, as on a build machine.
using TRun = test::TTavraRun;

class CommandLineTest : public test::TGuiTest {
protected:
    TRun Run(const std::string& arguments) { return RunTavra(arguments); }
};

TEST_F(CommandLineTest, ScreenshotWorksWithoutADisplay) {
    RegisterTemplateSearch();
    WriteDemoProject(Path("demo.tavra"), 50);
    const TRun run = Run("screenshot '" + Path("demo.tavra") + "' '" + Path("pictures") + "'");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_THAT(run.Output, HasSubstr("Wrote " + Path("pictures/host.png") + "\n"));
    EXPECT_FALSE(QImage(QString::fromStdString(Path("pictures/host.png"))).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(Path("pictures/search-window.png"))).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(Path("pictures/layer-chooser.png"))).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(Path("pictures/search-in-tree.png"))).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(Path("pictures/options.png"))).isNull());
    EXPECT_THAT(run.Output, Not(HasSubstr("No search window opened")));
}

TEST_F(CommandLineTest, BadArgumentsAndProjectsFailWithOneLine) {
    struct TCase {
        std::string Arguments;
        int Status;
        std::string Output;
    };
    const std::string missing = Path("missing.tavra");
    const TCase cases[] = {
        {"gui", 2, "usage: tavra gui PROJECT\n"},
        {"screenshot '" + missing + "'", 2, "usage: tavra screenshot PROJECT DIR\n"},
        {"gui '" + missing + "'", 1, ""},
        {"screenshot '" + missing + "' '" + Path("out") + "'", 1, ""},
    };
    for (const TCase& c : cases) {
        const TRun run = Run(c.Arguments);
        EXPECT_EQ(run.Status, c.Status) << c.Arguments << "\n" << run.Output;
        if (!c.Output.empty()) {
            EXPECT_EQ(run.Output, c.Output) << c.Arguments;
        } else {
            EXPECT_THAT(run.Output, HasSubstr(missing)) << c.Arguments;
            EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'), 1) << run.Output;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

TEST_F(CommandLineTest, GuiWithoutADisplaySaysSoInsteadOfAborting) {
    test::WriteMapProject(Path("map.tavra"));
    const TRun run = Run("gui '" + Path("map.tavra") + "'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Output, "No display to open the window on (set DISPLAY, or QT_QPA_PLATFORM)\n");
}

}  // namespace
}  // namespace tavra
