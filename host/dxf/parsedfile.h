// The file as read, before it becomes a database: every object with its
// handle, owner, reactors, extension dictionary, extended data and groups.
// References keep the file's handles (as ObjectId values) until the whole
// file is read; they are mapped to the database's ids afterwards.
#pragma once

#include "host/db/groups.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::dxf {

struct FileObject {
  std::string type;
  int line = 0;        // of its group 0
  uint64_t handle = 0; // 0: none given
  uint64_t owner = 0;
  std::vector<uint64_t> reactors;
  uint64_t extensionDictionary = 0;
  std::vector<std::pair<std::string, GroupList>> xdata;
  GroupList groups; // subclass markers left out, points joined, text decoded
};

struct HeaderVariable {
  std::string name; // without the $
  int line = 0;
  GroupList values;
};

struct FileTable {
  std::string name;
  uint64_t handle = 0;
  std::vector<FileObject> records;
};

struct FileBlock {
  FileObject begin;
  std::vector<FileObject> entities;
};

struct ParsedFile {
  std::string version;
  std::vector<HeaderVariable> header;
  std::vector<FileTable> tables;
  std::vector<FileBlock> blocks;
  std::vector<FileObject> entities;
  std::vector<FileObject> objects;
  std::vector<std::string> warnings; // "LINE: message", the file name added by the caller
};

// Reads the sections; throws DxfError. Handles must be unique.
ParsedFile parseDxf(std::string_view data);

} // namespace host::dxf
