// The user's registry without Windows: keys named by paths such as
// "HKEY_CURRENT_USER\Software\VYR\Imgconvert\Default", each holding named
// integer and text values. Everything lives in one text file,
// $XDG_CONFIG_HOME/korvane/registry.ini (~/.config when the variable is unset,
// empty or relative), one INI section per key, written in the shape of a
// registry export:
//
//   [HKEY_CURRENT_USER\Software\VYR\Imgconvert\Default]
//   "DPI"=dword:000000c8
//   "OutputDir"="/home/me/out/"
//
// Key and value names compare without regard to ASCII case, as the registry's
// do. A change rewrites the file through a temporary file and a rename under an
// exclusive lock, so programs sharing the registry never see half a file and
// never lose each other's changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class RegistryValueType { Int, Text };

struct RegistryValue {
  RegistryValueType type = RegistryValueType::Int;
  int32_t number = 0;  // Int
  std::string text;    // Text
};

// The file that holds the registry.
std::string RegistryFilePath();

// False when the key or the value does not exist (or the file cannot be read).
bool RegistryQueryValue(const std::string& key, const std::string& name, RegistryValue* value);
// Creates the key when needed. False when the file cannot be written.
bool RegistrySetValue(const std::string& key, const std::string& name, const RegistryValue& value);
// True when the value existed and is gone.
bool RegistryDeleteValue(const std::string& key, const std::string& name);
// Deletes the key with its subkeys; true when something was deleted.
bool RegistryDeleteKey(const std::string& key);
// The names of the key's values in stored order (empty for a missing key).
std::vector<std::string> RegistryValueNames(const std::string& key);

// An application's remembered settings, kept as a Windows program keeps its
// profile: values in sections under HKEY_CURRENT_USER\Software\<company>\<application>.
class RegistryProfile {
 public:
  RegistryProfile(const std::string& company, const std::string& application);

  // The default when the value is absent or of the other type.
  int32_t GetProfileInt(const std::string& section, const std::string& entry,
                        int32_t defaultValue) const;
  std::string GetProfileString(const std::string& section, const std::string& entry,
                               const std::string& defaultValue) const;
  bool WriteProfileInt(const std::string& section, const std::string& entry, int32_t value) const;
  bool WriteProfileString(const std::string& section, const std::string& entry,
                          const std::string& value) const;

  // The full key of a section.
  std::string SectionKey(const std::string& section) const;

 private:
  std::string base_;
};
