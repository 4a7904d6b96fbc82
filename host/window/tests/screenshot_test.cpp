// The window on a real X server: the sample session's drawing (the scanned
// sheet with vectors over it) shown in the window, taken from the screen,
// matches the headless PNG render of the same view but for a few pixels at
// edges. KORVANE_SCREENSHOT names a file to keep the whole window's picture.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <filesystem>

#include "host/render/render.h"
#include "host/script/script.h"
#include "windowkit.h"

namespace host {
namespace {

namespace fs = std::filesystem;

TEST(WindowScreenshot, SampleDrawingMatchesTheRender) {
  std::string error;
  // The sample session's script names its files from the repository.
  fs::current_path(KORVANE_SOURCE_DIR);
  auto script = ScriptSource::fromFile("data/samples/korvane-session.scr", &error);
  ASSERT_TRUE(script) << error;
  WindowKit kit;
  kit.session.answers().push(*script);
  kit.session.options().echoAnswers = true; // the transcript reads as if typed
  kit.session.documents().newDocument();
  ASSERT_EQ(kit.session.runScript(), RTNORM);
  kit.session.options().echoAnswers = false;
  kit.session.answers().pop();

  kit.open(0, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(kit.window));
  kit.view()->fitDrawing();
  kit.window->commandLine()->append("Command: ");
  QTest::qWait(300);
  const int w = kit.view()->width(), h = kit.view()->height();
  QScreen *screen = kit.window->screen();
  const QPoint corner = kit.view()->mapToGlobal(QPoint(0, 0));
  const QImage shown =
      screen->grabWindow(0, corner.x(), corner.y(), w, h).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(w, h));

  fs::create_directories(KORVANE_TEST_TMP);
  const std::string png = (fs::path(KORVANE_TEST_TMP) / "window-screenshot-render.png").string();
  RenderOptions o;
  o.width = w;
  o.height = h;
  ASSERT_TRUE(renderModelSpace(kit.session.documents().curDocument()->database(), png, o, &error)) << error;
  const QImage rendered = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);

  // Pixels that differ by more than a shade, away from edges of what the
  // render drew (a pixel whose 3x3 neighbourhood in the render is all one
  // colour is not at an edge).
  long differing = 0, compared = 0;
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      const QRgb r = rendered.pixel(x, y);
      bool flat = true;
      for (int dy = -1; dy <= 1 && flat; ++dy)
        for (int dx = -1; dx <= 1; ++dx) flat = flat && rendered.pixel(x + dx, y + dy) == r;
      if (!flat) continue;
      ++compared;
      const QRgb s = shown.pixel(x, y);
      if (std::abs(qRed(s) - qRed(r)) + std::abs(qGreen(s) - qGreen(r)) + std::abs(qBlue(s) - qBlue(r)) > 24)
        ++differing;
    }
  EXPECT_GT(compared, long(w) * h / 2);
  EXPECT_LT(double(differing) / double(compared), 0.03) << differing << " of " << compared;

  if (const char *keep = std::getenv("KORVANE_SCREENSHOT"); keep && *keep) {
    const QPoint topLeft = kit.window->frameGeometry().topLeft();
    screen->grabWindow(0, topLeft.x(), topLeft.y(), kit.window->frameGeometry().width(),
                       kit.window->frameGeometry().height())
        .save(QString::fromUtf8(keep));
  }
  kit.window->close();
  kit.run();
  kit.session.shutdown();
}

} // namespace
} // namespace host
