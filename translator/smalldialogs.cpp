// The Output file exists and Translating dialogs.
#include "platform/messagebox.h"
#include "translator/translatorui.h"

const char* const kTranslatorAppName = "Imgconvert";

void COutputExistsDlg::OnInitDialog() {
  pathText_ = path;
  answer = 0;
}

void CTranslatingDlg::OnCancel() { ShowMessageBox("Cancel button hit", kTranslatorAppName, MB_OK); }
