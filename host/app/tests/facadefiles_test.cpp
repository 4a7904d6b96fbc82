// A module's file dialog: the scripted answer comes back with its filter,
// the type-change hook renames it, and cancel says so.
#include "host/app/tests/apptest.h"

#include <fstream>

#include "host/app/facade.h"
#include "host/app/facadefiles.h"

TEST(FacadeFiles, ScriptedDialogAnswersCancelAndNoSession) {
  const std::filesystem::path dir = apptest::scratch("facadefiles");
  apptest::ScriptedSession s("!file scan.tif 2\n!file cancel\n");
  host::FileDialogRequest request;
  request.save = true;
  request.filters = "TIFF (*.TIF)|*.TIF|PNG (*.PNG)|*.PNG|";
  request.folder = dir.string();
  request.typeChanged = [](int index, std::string &name) {
    if (index == 2) name = "scan.png";
  };
  host::FileDialogResult result;
  ASSERT_EQ(acedFileDialog(request, &result), host::RTNORM);
  EXPECT_EQ(result.path, (dir / "scan.png").string());
  EXPECT_EQ(result.filterIndex, 2);
  EXPECT_EQ(acedFileDialog(request, &result), host::RTCAN);
  EXPECT_EQ(acedFileDialog(request, &result), host::RTCAN) << "the script ended";
  ASSERT_EQ(s.session.boxes().fileDialogs().size(), 3u);
  EXPECT_EQ(acedFileDialog(request, nullptr), host::RTERROR);
}
