// The reading side of the launcher hand-off: the launcher leaves the paths
// of files to open as text values "Image1", "Image2", ... under
// HKEY_CURRENT_USER\Software\VYR\Assoclaunch\Images of the user's registry
// (the platform's INI store); the plug-in takes each one (reads and deletes
// it) at drawing load.
#pragma once

#include <string>

class CVyrRegistryFileViewer {
public:
  CVyrRegistryFileViewer() = default;
  virtual ~CVyrRegistryFileViewer();
  CVyrRegistryFileViewer(const CVyrRegistryFileViewer &) = delete;
  CVyrRegistryFileViewer &operator=(const CVyrRegistryFileViewer &) = delete;

  int OpenKey();                                        // 1 when open
  int ReadValue(const char *name, std::string *value);  // 1 when read
  int DeleteValue(const char *name);                    // 1 when deleted
  // Reads "Image<n>" and deletes it whatever the read gave.
  int TakeImage(int n, std::string *value);
  void CloseKey();

private:
  bool open_ = false;
};

// The key the launcher writes.
extern const char *const HandoffImagesKey;

// 1 when a handed-off path may be attached: absolute, shorter than 1024
// bytes, valid UTF-8 without control characters, and a regular file.
int IsHandoffImagePath(const std::string &path);
