// A session driven through the window with mouse and keys gives the drawing
// and the pixels the same session gives through the script runner; the view
// follows ZOOM, pans and zooms; the progress meter shows while the window
// keeps handling events.
#include <gtest/gtest.h>

#include <QImage>
#include <QProgressBar>
#include <QTimer>

#include <filesystem>

#include "host/app/commands.h"
#include "host/db/database.h"
#include "host/db/entlist.h"
#include "host/input/editor.h"
#include "host/render/render.h"
#include "host/script/script.h"
#include "host/ui/progress.h"
#include "windowkit.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Model space as group lists, in drawing order.
std::vector<GroupList> entities(Database &db) {
  std::vector<GroupList> out;
  for (ObjectId id = entNext(db); id; id = entNext(db, id)) {
    GroupList g;
    EXPECT_EQ(entGet(db, id, &g), Es::Ok);
    out.push_back(std::move(g));
  }
  return out;
}

std::string render(Database &db, const std::string &name, int w, int h) {
  fs::create_directories(KORVANE_TEST_TMP);
  const std::string path = (fs::path(KORVANE_TEST_TMP) / name).string();
  RenderOptions o;
  o.width = w;
  o.height = h;
  std::string error;
  EXPECT_TRUE(renderModelSpace(db, path, o, &error)) << error;
  return path;
}

// The view is 400 x 300 at one pixel a unit with (200, 150) in its centre:
// pixel (x, y) is the point (x, 300 - y).
QPoint at(double x, double y) { return QPoint(int(x), int(300 - y)); }

TEST(WindowSession, MouseAndKeysDrawWhatTheScriptDraws) {
  const char *script = "LINE\n10,10\n110,10\n110,110\nC\nCIRCLE\n60,60\n20\nARC\n150,20\n200,70\n250,20\n";
  ScriptSource headlessAnswers(script);
  Session headless(headlessAnswers, [](std::string_view) {});
  headless.documents().newDocument();
  ASSERT_EQ(headless.runScript(), RTNORM);

  WindowKit kit;
  kit.session.documents().newDocument();
  kit.open();
  kit.view()->setView({200, 150, 0}, 1.0);
  kit.type("LINE");
  kit.click(at(10, 10));
  // A cursor move shows the rubber band from the first point.
  kit.steps.push_back([&] { QTest::mouseMove(kit.view(), at(80, 40)); });
  kit.steps.push_back([&] {
    const auto &events = kit.session.documents().curDocument()->editor().graphics().events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, GraphicsEvent::RubberBand);
    EXPECT_EQ(events.back().vector.from, (Point3d{10, 10, 0}));
    EXPECT_EQ(events.back().vector.to, (Point3d{80, 40, 0}));
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, at(110, 10));
  });
  kit.click(at(110, 110));
  kit.type("C");
  kit.type("CIRCLE");
  kit.click(at(60, 60));
  kit.type("20");
  // A typed command and typed points go through the same line.
  kit.type("ARC 150,20");
  kit.click(at(200, 70));
  kit.click(at(250, 20));
  kit.run();

  Database &a = headless.documents().curDocument()->database();
  Database &b = kit.session.documents().curDocument()->database();
  const std::vector<GroupList> expected = entities(a), got = entities(b);
  ASSERT_EQ(got.size(), 5u); // three lines, the circle, the arc
  EXPECT_EQ(got, expected);

  // The same pixels: the render of both drawings, and the view fitted as
  // the render fits.
  const QImage ra(QString::fromStdString(render(a, "window-headless.png", 400, 300)));
  const QImage rb(QString::fromStdString(render(b, "window-session.png", 400, 300)));
  ASSERT_FALSE(ra.isNull());
  EXPECT_EQ(ra.convertToFormat(QImage::Format_RGB32), rb.convertToFormat(QImage::Format_RGB32));
  kit.view()->fitDrawing();
  const QImage shown = kit.view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, ra.convertToFormat(QImage::Format_RGB32));
  kit.session.shutdown();
  headless.shutdown();
}

TEST(WindowSession, ViewFollowsZoomAndPansAndZooms) {
  WindowKit kit;
  kit.session.documents().newDocument();
  kit.open();
  kit.type("LINE 0,0 100,0 ");
  kit.type("ZOOM C 50,0 10");
  kit.steps.push_back([&] {
    // Ten units tall in a 300-pixel view, centred on (50, 0).
    EXPECT_DOUBLE_EQ(kit.view()->map().scale, 30.0);
    EXPECT_DOUBLE_EQ(kit.view()->map().origin.x, 50.0);
    const QPoint centre(200, 150);
    QWheelEvent wheel(centre, kit.view()->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(kit.view(), &wheel);
    EXPECT_DOUBLE_EQ(kit.view()->map().scale, 37.5);
    // The drawing's view follows the window.
    Database &db = kit.session.documents().curDocument()->database();
    EXPECT_DOUBLE_EQ(db.sysVars().getReal("VIEWSIZE"), 8.0);
    QTest::mousePress(kit.view(), Qt::MiddleButton, {}, centre);
    QMouseEvent move(QEvent::MouseMove, QPointF(230, 150), kit.view()->mapToGlobal(QPointF(230, 150)),
                     Qt::NoButton, Qt::MiddleButton, {});
    QApplication::sendEvent(kit.view(), &move);
    QTest::mouseRelease(kit.view(), Qt::MiddleButton, {}, QPoint(230, 150));
    EXPECT_DOUBLE_EQ(kit.view()->map().origin.x, 50.0 - 30 / 37.5);
    QTest::keyClick(kit.view(), Qt::Key_Right);
    EXPECT_GT(kit.view()->map().origin.x, 50.0 - 30 / 37.5);
  });
  kit.run();
  kit.session.shutdown();
}

// Snaps every cursor move to (50, 50) and asks for its marker.
class SnapFilter : public InputPointFilter {
public:
  int processInputPoint(const InputPoint &input, InputPointFilterResult &result) override {
    if (input.picked) return 0;
    result.setNewPoint({50, 50, 0});
    result.setDisplayOsnapGlyph(true);
    return 0;
  }
};

TEST(WindowSession, CursorMovesShowTheSnapMarkerAndTheTransientGraphics) {
  WindowKit kit;
  kit.session.documents().newDocument();
  Editor &ed = kit.session.documents().curDocument()->editor();
  SnapFilter filter;
  ASSERT_TRUE(ed.inputPointManager().registerPointFilter(&filter));
  kit.open();
  kit.view()->setView({200, 150, 0}, 1.0);
  kit.type("LINE");
  kit.click(at(10, 10));
  kit.steps.push_back([&] { QTest::mouseMove(kit.view(), at(80, 40)); });
  QImage shown;
  kit.steps.push_back([&] {
    ed.grDraw({100, 200, 0}, {300, 200, 0}, 1, false); // a red transient line
    shown = kit.view()->grab().toImage();
  });
  kit.type("^C");
  kit.run();
  ed.inputPointManager().revokePointFilter();
  ASSERT_FALSE(shown.isNull());
  // The marker is drawn round the snapped point, not under the cursor, and
  // the rubber band runs from the first point to it.
  const auto orange = [&](QPoint p) {
    const QColor c = shown.pixelColor(p);
    return c.red() > 180 && c.green() > 80 && c.green() < 160 && c.blue() < 60;
  };
  int marker = 0;
  for (int y = -6; y <= 6; ++y)
    for (int x = -6; x <= 6; ++x) marker += orange(at(50, 50) + QPoint(x, y));
  EXPECT_GT(marker, 10);
  EXPECT_FALSE(orange(at(80, 40)));
  int band = 0;
  for (int t = 15; t <= 45; ++t) band += shown.pixelColor(at(t, t)).red() < 200;
  EXPECT_GT(band, 10) << "the rubber band from (10, 10) to (50, 50)";
  const QColor red = shown.pixelColor(at(200, 200));
  EXPECT_EQ(red, QColor(255, 0, 0));
  kit.session.shutdown();
}

TEST(WindowSession, ProgressShowsWhileTheWindowKeepsHandlingEvents) {
  WindowKit kit;
  kit.session.documents().newDocument();
  bool timerFired = false;
  int shownPercent = -1;
  bool barVisible = false;
  kit.session.commands().addCommand("TEST", "LONGJOB", "LONGJOB", 0, [&] {
    ProgressMeter &meter = kit.session.progress();
    QTimer::singleShot(0, [&] {
      timerFired = true;
      shownPercent = kit.window->progressBar()->value();
      barVisible = kit.window->progressBar()->isVisibleTo(kit.window);
    });
    meter.start("Converting", 0, 10);
    for (int i = 1; i <= 10; ++i) meter.pos(i);
    meter.restore();
    return RTNORM;
  });
  kit.open();
  kit.type("LONGJOB");
  kit.run();
  EXPECT_TRUE(timerFired);
  EXPECT_TRUE(barVisible);
  EXPECT_GE(shownPercent, 0);
  EXPECT_FALSE(kit.window->progressBar()->isVisibleTo(kit.window));
  kit.session.shutdown();
}

TEST(WindowSession, ClosingTheWindowCancelsTheWaitingCommand) {
  WindowKit kit;
  kit.session.documents().newDocument();
  kit.open();
  kit.type("LINE");
  kit.click(at(10, 10));
  kit.run(); // the steps run out: the window closes while LINE waits
  EXPECT_TRUE(kit.host.windowAnswers().closed());
  EXPECT_EQ(entNext(kit.session.documents().curDocument()->database()), ObjectId{});
  EXPECT_NE(kit.window->commandLine()->text().indexOf("*Cancel*"), -1);
  kit.session.shutdown();
}

} // namespace
} // namespace host
