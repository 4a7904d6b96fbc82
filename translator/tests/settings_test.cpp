// The translator's remembered settings: the first start, the values written
// back at once, the reduction of the check-box values, and the round trip
// through the registry file.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "translator/tests/scripted_ui.h"
#include "translator/tests/translator_support.h"
#include "translator/translatorapp.h"

namespace {

using namespace translatortest;

// Constructed before a test sets XDG_CONFIG_HOME, so the tests rely on each access looking up the
// registry's folder anew.
const RegistryProfile kProfile("VYR", "Imgconvert");

// The fallback -12345 marks an entry that was never written; 0 or -1 would not do, since the tests
// store both as real values.
int32_t stored(const char* entry) { return kProfile.GetProfileInt("Default", entry, -12345); }

TEST(TranslatorSettings, FirstStartUsesDefaultsAndWritesResolutionsAndFormatAtOnce) {
  // Declared first, so the registry points at an empty folder before the application reads it and
  // until everything else is gone.
  ConfigHome home;
  ScriptedUi ui;
  CTranslatorDlg dialog(ui);
  CTranslatorApp app;
  bool ran = false;
  // The callback stands in for the open dialog: its checks run after the settings are read and
  // before the final ones are written. The expected result is false even though the dialog ran.
  EXPECT_FALSE(app.InitInstance(dialog, [&](CTranslatorDlg& d) {
    ran = true;
    EXPECT_EQ(d.dpi, 200);
    EXPECT_EQ(d.xResolution, 200);
    EXPECT_EQ(d.yResolution, 200);
    EXPECT_EQ(d.outputFormat, 0);
    EXPECT_EQ(d.outputFolder, "");
    EXPECT_EQ(d.useOriginalDpi, 1);
    EXPECT_EQ(d.useOriginalResolutions, 1);
    EXPECT_EQ(d.useInputDirectory, 1);
    EXPECT_EQ(d.fileFilterIndex, 1);
    // Written while the dialog is still open.
    EXPECT_EQ(stored("DPI"), 200);
    EXPECT_EQ(stored("XResolution"), 200);
    EXPECT_EQ(stored("YResolution"), 200);
    EXPECT_EQ(stored("OutputFormat"), 0);
    // Still missing here and 1 after InitInstance returns: the check boxes are stored only once
    // the dialog has ended.
    EXPECT_EQ(stored("UseOrigDPI"), -12345);
  }));
  // Without this, a callback that never ran would skip its checks unnoticed.
  EXPECT_TRUE(ran);
  EXPECT_EQ(stored("UseOrigDPI"), 1);
  EXPECT_EQ(stored("UseOrigRes"), 1);
  EXPECT_EQ(stored("UseInputDir"), 1);
  // The fallback "?" tells a stored empty folder from a missing entry.
  EXPECT_EQ(kProfile.GetProfileString("Default", "OutputDir", "?"), "");
  // The Add Files filter is only read.
  EXPECT_EQ(kProfile.GetProfileInt("ImportFile", "RasterExt", -1), -1);
}

TEST(TranslatorSettings, StoredValuesAreReadAndReduced) {
  ConfigHome home;
  kProfile.WriteProfileInt("Default", "DPI", 0);
  kProfile.WriteProfileInt("Default", "XResolution", 7);
  kProfile.WriteProfileInt("Default", "OutputFormat", 15);
  // Check-box values collapse to 0 or 1: the 5 here and the -1 below both read as 1, while 0 stays
  // 0.
  kProfile.WriteProfileInt("Default", "UseOrigDPI", 5);
  kProfile.WriteProfileInt("Default", "UseOrigRes", 0);
  kProfile.WriteProfileInt("Default", "UseInputDir", -1);
  kProfile.WriteProfileString("Default", "OutputDir", "/data/out/");
  kProfile.WriteProfileInt("ImportFile", "RasterExt", 4);
  ScriptedUi ui;
  CTranslatorDlg dialog(ui);
  CTranslatorApp app;
  app.ReadSettings(dialog);
  EXPECT_EQ(dialog.dpi, 200);  // a stored 0 reads as 200
  // ReadSettings alone writes the replacement back, with no dialog run.
  EXPECT_EQ(stored("DPI"), 200);
  EXPECT_EQ(dialog.xResolution, 7);  // out of range, but remembered as it was
  EXPECT_EQ(dialog.outputFormat, 15);
  EXPECT_EQ(dialog.useOriginalDpi, 1);
  EXPECT_EQ(dialog.useOriginalResolutions, 0);
  EXPECT_EQ(dialog.useInputDirectory, 1);
  EXPECT_EQ(dialog.outputFolder, "/data/out/");
  EXPECT_EQ(dialog.fileFilterIndex, 4);
  dialog.OnInitDialog();
  // No files are scripted, so the click adds nothing and only records the filter index it passed.
  dialog.ClickAddFiles();
  EXPECT_EQ(ui.filterIndexes, std::vector<int32_t>{4});
}

TEST(TranslatorSettings, WhatTheDialogEndsWithIsRememberedForTheNextStart) {
  ConfigHome home;
  TempDir out;
  {
    // This scope ends the first dialog before the second start, so values can reach it only
    // through the registry.
    ScriptedUi ui;
    ui.ports.push_back("LPT1:");
    CTranslatorDlg dialog(ui);
    CTranslatorApp().InitInstance(dialog, [&](CTranslatorDlg& d) {
      d.OnInitDialog();
      // The boxes start ticked on a first start, so each single click unticks one, giving the
      // zeros checked below.
      d.ClickCheckBox(IDC_USE_INPUT_DIRECTORY);
      d.SetEditText(IDC_OUTPUT_FOLDER, out.path());
      d.LeaveControl(IDC_OUTPUT_FOLDER);
      d.SelectOutputFormat(16);
      d.ClickCheckBox(IDC_USE_ORIGINAL_DPI);
      d.SetEditText(IDC_NEW_DPI, "300");
      d.LeaveControl(IDC_NEW_DPI);
      d.ClickCheckBox(IDC_USE_ORIGINAL_RESOLUTIONS);
      d.SetEditText(IDC_Y_RESOLUTION, "20000");
      d.LeaveControl(IDC_Y_RESOLUTION);  // refused, but 2000 is kept
    });
  }
  EXPECT_EQ(stored("OutputFormat"), 16);
  EXPECT_EQ(stored("DPI"), 300);
  EXPECT_EQ(stored("YResolution"), 2000);
  EXPECT_EQ(stored("UseOrigDPI"), 0);
  EXPECT_EQ(stored("UseOrigRes"), 0);
  EXPECT_EQ(stored("UseInputDir"), 0);

  // No port is scripted this time, so the printer setup is cancelled, yet format 16 must survive.
  ScriptedUi ui;
  CTranslatorDlg again(ui);
  CTranslatorApp().InitInstance(again, [&](CTranslatorDlg& d) { d.OnInitDialog(); });
  // The folder was typed without a trailing slash and comes back with one.
  EXPECT_EQ(again.outputFolder, out.path() + "/");
  EXPECT_EQ(again.Control(IDC_OUTPUT_FOLDER).text, out.path() + "/");
  EXPECT_EQ(again.outputFormat, 16);
  EXPECT_EQ(again.Control(IDC_NEW_DPI).text, "300");
  EXPECT_EQ(again.Control(IDC_Y_RESOLUTION).text, "2000");
  EXPECT_TRUE(again.Control(IDC_NEW_DPI).enabled);
  EXPECT_TRUE(again.Control(IDC_OUTPUT_FOLDER).enabled);
  EXPECT_EQ(ui.printSetups, 1);  // the remembered printer format asks at the start
}

}  // namespace
