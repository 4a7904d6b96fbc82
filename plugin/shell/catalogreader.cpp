// Reading a catalogue file into a table: records are gathered in memory (no
// temporary file), then each becomes a text; a record that is not valid
// UTF-8 still gives a text (its bad bytes replaced), so no slot is empty.
#include "plugin/shell/catalogreader.h"

#include <new>
#include <string>

#include "plugin/shell/utf8text.h"

namespace {

constexpr int kEnd = -1;
constexpr unsigned char kStoredPlainE5 = 0xE5;

// Plain bytes of the file, read as a text-mode read on the catalogue's
// system gives them and then decoded; one byte can be put back.
class PlainBytes {
public:
  explicit PlainBytes(std::FILE *file) : file_(file) {}

  int next() {
    if (held_ != kEnd) {
      const int b = held_;
      held_ = kEnd;
      return b;
    }
    const int stored = nextRaw();
    if (stored == kEnd) return kEnd;
    return stored == kStoredPlainE5 ? kStoredPlainE5 : 255 - stored;
  }
  void putBack(int plain) { held_ = plain; }

private:
  int nextRaw() {
    if (ended_) return kEnd;
    const int c = std::fgetc(file_);
    if (c == EOF || c == 0x1A) {
      ended_ = true;
      return kEnd;
    }
    if (c == 0x0D) {
      const int after = std::fgetc(file_);
      if (after == 0x0A) return 0x0A;
      if (after != EOF) std::ungetc(after, file_);
    }
    return c;
  }

  std::FILE *file_;
  bool ended_ = false;
  int held_ = kEnd;
};

enum class Record { Read, None };

Record readRecord(PlainBytes &in, const CodePageInfo &codePage, std::string *out) {
  int b;
  do {
    b = in.next();
    if (b == kEnd) return Record::None;
  } while (b != '|');
  out->clear();
  const auto store = [&](int byte) {
    if (out->size() >= static_cast<size_t>(PromptRecordLimit)) {
      std::fputs("Prompt error, prompt too many characters\n", stdout);
      return false;
    }
    out->push_back(static_cast<char>(byte));
    return true;
  };
  for (;;) {
    b = in.next();
    if (b == kEnd) return Record::None;
    if (codePage.maxCharSize > 1 && IsLeadByte(codePage, static_cast<unsigned char>(b))) {
      if (!store(b)) return Record::None;
      b = in.next();
      if (b == kEnd) return Record::None;
      if (!store(b)) return Record::None;
      continue;
    }
    if (b == '|') return Record::Read;
    if (!store(b)) return Record::None;
  }
}

} // namespace

const CodePageInfo &ModuleCodePage() {
  static const CodePageInfo utf8{4, {{{0xC2, 0xF4}}}};
  return utf8;
}

bool IsLeadByte(const CodePageInfo &codePage, unsigned char byte) {
  for (const auto &[low, high] : codePage.leadRanges) {
    if (low == 0 && high == 0) break;
    if (byte >= low && byte <= high) return true;
  }
  return false;
}

std::unique_ptr<PromptTable> ParsePromptFile(std::FILE *file, const CodePageInfo &codePage) {
  try {
    PlainBytes in(file);
    int b = in.next();
    if (b != '$') return nullptr;
    // Header lines: each starts with '$' and runs to its newline. A file
    // that ends inside them has no texts.
    for (;;) {
      while (b != '\n' && b != kEnd) b = in.next();
      if (b != kEnd) b = in.next();
      if (b != '$') break;
    }
    std::vector<std::string> records;
    if (b != kEnd) {
      in.putBack(b);
      std::string record;
      while (readRecord(in, codePage, &record) == Record::Read) records.push_back(record);
    }
    auto table = std::make_unique<PromptTable>();
    table->storage.reserve(records.size());
    for (const std::string &r : records) {
      const std::string text(r.c_str()); // a zero byte ends a text
      table->storage.push_back(IsValidUtf8(text) ? text : RepairUtf8(text));
    }
    table->pointers.reserve(records.size() + 1);
    for (const std::string &s : table->storage) table->pointers.push_back(s.c_str());
    table->pointers.push_back(nullptr);
    table->count = static_cast<int>(table->storage.size());
    table->texts = table->pointers.data();
    return table;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
