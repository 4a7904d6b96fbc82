// The translator's settings in the registry: section "Default" for the
// dialog's values, "ImportFile" for the Add Files filter (read only).
#include "translator/translatorapp.h"

namespace {

// Loads the dialog's settings members from a registry profile before it runs and stores them again
// afterwards; InitInstance fixes that order around the caller's modal function. An absent entry
// gets its default from the read call, and the resolutions and the output format are also stored
// at that moment. The format index is not checked against the list here, because the dialog does
// that when it opens.
constexpr const char* kDefault = "Default";

// A resolution value: missing or 0 becomes 200, written back at once.
int32_t readResolution(const RegistryProfile& profile, const char* entry) {
  int32_t v = profile.GetProfileInt(kDefault, entry, 0);
  if (v == 0) {
    v = 200;
    profile.WriteProfileInt(kDefault, entry, v);
  }
  return v;
}

}  // namespace

CTranslatorApp::CTranslatorApp() : profile_("VYR", kTranslatorAppName) {}

void CTranslatorApp::ReadSettings(CTranslatorDlg& d) const {
  d.dpi = readResolution(profile_, "DPI");
  d.xResolution = readResolution(profile_, "XResolution");
  d.yResolution = readResolution(profile_, "YResolution");
  // 9999 marks an absent entry, since 0 is itself a valid index, the first row of the format list.
  int32_t format = profile_.GetProfileInt(kDefault, "OutputFormat", 9999);
  if (format == 9999) {
    format = 0;
    profile_.WriteProfileInt(kDefault, "OutputFormat", format);
  }
  d.outputFormat = int16_t(format);
  std::string folder = profile_.GetProfileString(kDefault, "OutputDir", "");
  // An empty or absent folder leaves the dialog's own value in place.
  if (!folder.empty()) d.outputFolder = folder;
  // An absent flag counts as on, and a stored value other than 0 is brought to 1.
  d.useOriginalDpi = profile_.GetProfileInt(kDefault, "UseOrigDPI", 1) != 0 ? 1 : 0;
  d.useOriginalResolutions = profile_.GetProfileInt(kDefault, "UseOrigRes", 1) != 0 ? 1 : 0;
  d.useInputDirectory = profile_.GetProfileInt(kDefault, "UseInputDir", 1) != 0 ? 1 : 0;
  d.fileFilterIndex = profile_.GetProfileInt("ImportFile", "RasterExt", 1);
}

void CTranslatorApp::WriteSettings(const CTranslatorDlg& d) const {
  profile_.WriteProfileInt(kDefault, "DPI", d.dpi);
  profile_.WriteProfileInt(kDefault, "XResolution", d.xResolution);
  profile_.WriteProfileInt(kDefault, "YResolution", d.yResolution);
  profile_.WriteProfileInt(kDefault, "OutputFormat", d.outputFormat);
  profile_.WriteProfileString(kDefault, "OutputDir", d.outputFolder);
  profile_.WriteProfileInt(kDefault, "UseOrigDPI", d.useOriginalDpi);
  profile_.WriteProfileInt(kDefault, "UseOrigRes", d.useOriginalResolutions);
  profile_.WriteProfileInt(kDefault, "UseInputDir", d.useInputDirectory);
}

bool CTranslatorApp::InitInstance(CTranslatorDlg& dialog,
                                  const std::function<void(CTranslatorDlg&)>& runModal) {
  ReadSettings(dialog);
  runModal(dialog);
  WriteSettings(dialog);
  return false;
}
