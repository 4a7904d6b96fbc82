// qpdf behind the image reader's plain interface. qpdf's headers need a
// complete JSON class inside standard containers, which clang refuses in
// C++20, so this file keeps to what C++17 has (see CMakeLists.txt).
#include "host/render/pdfdocument.h"

// qpdf's headers then leave its old pointer type out.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <set>

namespace host::pdf {

namespace {

// Thrown by the collecting pipeline to stop a filter that gives more than
// the image may have.
struct Full {};

// Collects decoded bytes up to a bound; past it the decoding is stopped.
class Collector : public Pipeline {
public:
  // There is no next pipeline, so the bytes end here. The vector is borrowed and must not hold
  // more than bound bytes, or the room computed in write would wrap round.
  Collector(uint64_t bound, std::vector<uint8_t> *out) : Pipeline("collector", nullptr), bound_(bound), out_(out) {}
  // Keeps what fits, then stops: with a bound of 10 and 8 bytes held, a block of 5 adds 2 and
  // throws. Data that ends exactly at the bound does not count as full.
  void write(unsigned char const *data, size_t len) override {
    const size_t room = size_t(bound_ - out_->size());
    out_->insert(out_->end(), data, data + std::min(len, room));
    if (len > room) {
      full = true;
      throw Full{};
    }
  }
  void finish() override {}
  bool full = false;

private:
  uint64_t bound_;
  std::vector<uint8_t> *out_;
};

// The stream's data through its filters at the general level into *out;
// false when qpdf could not decode it. *full: stopped at the bound.
bool pipe(QPDFObjectHandle stream, uint64_t bound, std::vector<uint8_t> *out, bool *full) {
  // Success is judged by the collector's flag rather than by the exception: reaching the bound
  // counts as success here, and the caller decides whether cut data will do. Otherwise qpdf must
  // both have delivered the stream and have applied its filters, since bytes piped undecoded are
  // no use.
  Collector into(bound, out);
  bool attempted = false, piped = false;
  try {
    piped = stream.pipeStreamData(&into, &attempted, 0, qpdf_dl_generalized, true, false);
  } catch (const Full &) {
  }
  *full = into.full;
  return into.full || (piped && attempted);
}

// Expands the short filter names PDF allows in inline images, so later tests compare only full
// names. Other names pass through unchanged.
std::string filterName(const std::string &name) {
  static const std::pair<const char *, const char *> kShort[] = {
      {"/Fl", "/FlateDecode"},     {"/LZW", "/LZWDecode"},       {"/A85", "/ASCII85Decode"},
      {"/AHx", "/ASCIIHexDecode"}, {"/RL", "/RunLengthDecode"}, {"/DCT", "/DCTDecode"},
      {"/CCF", "/CCITTFaxDecode"}};
  for (const auto &[abbreviation, full] : kShort)
    if (name == abbreviation) return full;
  return name;
}

// The filters left to qpdf's general decoding level. A filter outside this list is accepted by
// Document::data only as the last one, and only if it is a known picture coding.
bool generalFilter(const std::string &name) {
  return name == "/FlateDecode" || name == "/LZWDecode" || name == "/ASCII85Decode" || name == "/ASCIIHexDecode" ||
         name == "/RunLengthDecode";
}

// A missing key, a value of another type and a number beyond 2^30 either way all give the
// fallback, so the cast to int cannot overflow and dict may be null.
int intValue(QPDFObjectHandle dict, const char *key, int fallback) {
  QPDFObjectHandle v = dict.isDictionary() ? dict.getKey(key) : QPDFObjectHandle::newNull();
  if (!v.isInteger()) return fallback;
  const long long n = v.getIntValue();
  return n < -(1 << 30) || n > (1 << 30) ? fallback : int(n);
}

bool boolValue(QPDFObjectHandle dict, const char *key) {
  QPDFObjectHandle v = dict.isDictionary() ? dict.getKey(key) : QPDFObjectHandle::newNull();
  return v.isBool() && v.getBoolValue();
}

// Expects a fresh Colours: components still 0 at the end is what marks the space as unknown.
// /Indexed is not known here, so an indexed space cannot serve as the base of another.
bool baseSpace(QPDFObjectHandle space, Colours *c, std::string *error) {
  if (space.isName()) {
    const std::string n = space.getName();
    if (n == "/DeviceGray" || n == "/G" || n == "/CalGray") c->components = 1;
    else if (n == "/DeviceRGB" || n == "/RGB" || n == "/CalRGB") c->components = 3;
    else if (n == "/DeviceCMYK" || n == "/CMYK") c->components = 4;
  } else if (space.isArray() && space.getArrayNItems() >= 1 && space.getArrayItem(0).isName()) {
    const std::string n = space.getArrayItem(0).getName();
    QPDFObjectHandle arg = space.getArrayNItems() >= 2 ? space.getArrayItem(1) : QPDFObjectHandle::newNull();
    if (n == "/CalGray") c->components = 1;
    else if (n == "/CalRGB") c->components = 3;
    else if (n == "/ICCBased" && arg.isStream()) {
      // The profile itself is not read; only its channel count decides how samples are taken.
      const int components = intValue(arg.getDict(), "/N", 0);
      if (components == 1 || components == 3 || components == 4) c->components = components;
    }
  }
  c->cmyk = c->components == 4;
  if (c->components == 0) *error = "a colour space not read here";
  return c->components != 0;
}

} // namespace

std::array<uint8_t, 3> toRgb(const uint8_t *v, int components) {
  if (components == 1) return {v[0], v[0], v[0]};
  if (components == 3) return {v[0], v[1], v[2]};
  // Ink is turned into light and scaled by what black leaves: with C = 55 and K = 55, k is 200 and
  // the channel is 200 * 200 / 255 = 156, rounded down.
  auto channel = [k = 255 - v[3]](uint8_t x) { return uint8_t((255 - x) * k / 255); };
  return {channel(v[0]), channel(v[1]), channel(v[2])};
}

// What one open file needs. objects grows across pages, and its positions are the image numbers
// that data and colours take; seen holds the ids already listed. The handles refer to pdf, which
// is declared first and so destroyed last.
struct Document::State {
  QPDF pdf;
  std::vector<QPDFPageObjectHelper> pages;
  std::vector<QPDFObjectHandle> objects;
  std::set<QPDFObjGen> seen;

  // Finding the pages walks the page tree, which throws on badly damaged files; here that becomes
  // an ordinary failure to open.
  bool start(std::string *error) {
    try {
      pages = QPDFPageDocumentHelper(pdf).getAllPages();
    } catch (const std::exception &e) {
      *error = e.what();
      return false;
    }
    return true;
  }
};

Document::Document() = default;
// Defined here because destroying the unique_ptr needs State to be complete, which it is not in
// the header.
Document::~Document() = default;

bool Document::open(const std::string &path, std::string *error) {
  auto state = std::make_unique<State>();
  try {
    state->pdf.setSuppressWarnings(true);
    state->pdf.processFile(path.c_str());
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
  if (!state->start(error)) return false;
  // Installed only after both steps have succeeded, so a failed open keeps the former document. A
  // successful one starts image numbers again from 0.
  state_ = std::move(state);
  return true;
}

// qpdf reads from the caller's bytes instead of copying them, so they must stay valid as long as
// this document is in use.
bool Document::openMemory(const uint8_t *data, size_t size, std::string *error) {
  auto state = std::make_unique<State>();
  try {
    state->pdf.setSuppressWarnings(true);
    state->pdf.processMemoryFile("memory", reinterpret_cast<const char *>(data), size);
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
  if (!state->start(error)) return false;
  state_ = std::move(state);
  return true;
}

int Document::pageCount() const { return state_ ? int(state_->pages.size()) : 0; }

// Pages count from 1. An image is listed for the first page read that draws it, so reading a page
// again does not list its indirect images twice. After an error, images found before it stay in
// both lists.
bool Document::readPage(int page, std::vector<ImageObject> *found, std::string *error) {
  if (!state_ || page < 1 || page > pageCount()) {
    *error = "no page " + std::to_string(page);
    return false;
  }
  State &s = *state_;
  try {
    QPDFPageObjectHelper &helper = s.pages[size_t(page - 1)];
    // A least size of 0 turns every inline image into an object, so that the walk below meets it
    // like the others. Its first argument makes it enter forms as well.
    helper.externalizeInlineImages(0);
    helper.forEachImage(true, [&](QPDFObjectHandle &object, QPDFObjectHandle &, const std::string &) {
      const QPDFObjGen id = object.getObjGen();
      // insert reports false for an id already present. Direct objects have no id to compare and
      // are always listed.
      if (id.isIndirect() && !s.seen.insert(id).second) return;
      QPDFObjectHandle dict = object.getDict();
      ImageObject image;
      image.page = page;
      image.width = std::max(0, intValue(dict, "/Width", 0));
      image.height = std::max(0, intValue(dict, "/Height", 0));
      image.imageMask = boolValue(dict, "/ImageMask");
      // A mask has one bit a sample whatever its dictionary says.
      image.bitsPerComponent = image.imageMask ? 1 : intValue(dict, "/BitsPerComponent", 0);
      QPDFObjectHandle d = dict.getKey("/Decode");
      // Only the first pair is compared: [1 0] counts as inverted, [0 1] or a missing array does
      // not.
      image.decodeInverted = d.isArray() && d.getArrayNItems() >= 2 && d.getArrayItem(0).isNumber() &&
                             d.getArrayItem(1).isNumber() &&
                             d.getArrayItem(0).getNumericValue() > d.getArrayItem(1).getNumericValue();
      // The two lists grow together. An index into found is a valid image number only if the
      // caller gathers all pages in the same vector, starting empty.
      found->push_back(image);
      s.objects.push_back(object);
    });
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
  return true;
}

// Splits the filter chain into general filters and at most one final picture coding. Without a
// coding the result is decoded samples; with one it is the still coded data, for the caller to
// decode by its name. *out is set only on success.
bool Document::data(int image, uint64_t rawBound, uint64_t codedBound, StreamData *out, std::string *error) {
  if (!state_ || image < 0 || size_t(image) >= state_->objects.size()) {
    *error = "no image " + std::to_string(image);
    return false;
  }
  try {
    QPDFObjectHandle object = state_->objects[size_t(image)];
    QPDFObjectHandle dict = object.getDict();
    QPDFObjectHandle filter = dict.getKey("/Filter"), parms = dict.getKey("/DecodeParms");
    std::vector<QPDFObjectHandle> filters, parmList;
    if (filter.isName()) {
      filters.push_back(filter);
      parmList.push_back(parms);
    } else if (filter.isArray()) {
      for (int i = 0; i < filter.getArrayNItems(); ++i) {
        filters.push_back(filter.getArrayItem(i));
        // A null stands in for missing parameters, which keeps parmList parallel to filters.
        parmList.push_back(parms.isArray() && i < parms.getArrayNItems() ? parms.getArrayItem(i)
                                                                         : QPDFObjectHandle::newNull());
      }
    } else if (!filter.isNull()) {
      *error = "a filter that is no name";
      return false;
    }
    std::string coding;
    QPDFObjectHandle codingParms;
    for (size_t i = 0; i < filters.size(); ++i) {
      const std::string name = filters[i].isName() ? filterName(filters[i].getName()) : std::string();
      if (generalFilter(name)) continue;
      // A picture coding must come last: [/ASCII85Decode /DCTDecode] is accepted with DCTDecode as
      // the coding, while the reverse order is refused at its first entry.
      if (i + 1 != filters.size() ||
          (name != "/DCTDecode" && name != "/CCITTFaxDecode" && name != "/JPXDecode" && name != "/JBIG2Decode")) {
        *error = "the filter " + (name.empty() ? std::string("without a name") : name.substr(1)) +
                 " is not read here";
        return false;
      }
      coding = name;
      codingParms = parmList[i];
    }
    StreamData result;
    // Drops the leading slash. The empty case is kept apart because substr(1) of an empty string
    // throws.
    result.coding = coding.empty() ? coding : coding.substr(1);
    if (coding == "/CCITTFaxDecode") {
      // The fallbacks are the filter's defaults, and they also apply when the parameters are null.
      result.fax.k = intValue(codingParms, "/K", 0);
      result.fax.columns = intValue(codingParms, "/Columns", 1728);
      result.fax.byteAlign = boolValue(codingParms, "/EncodedByteAlign");
      result.fax.endOfLine = boolValue(codingParms, "/EndOfLine");
      result.fax.blackIs1 = boolValue(codingParms, "/BlackIs1");
    }
    QPDFObjectHandle source = object;
    if (!coding.empty()) {
      std::shared_ptr<Buffer> raw = object.getRawStreamData();
      // Bounds the data as stored. General filters may still expand it, so pipe applies the same
      // bound again to their output.
      if (raw->getSize() > codedBound) {
        *error = "the image's data is larger than the host takes";
        return false;
      }
      // The picture coding is the only filter, so the stored bytes are already the result.
      if (filters.size() == 1) {
        result.bytes.assign(raw->getBuffer(), raw->getBuffer() + raw->getSize());
        *out = std::move(result);
        return true;
      }
      // The general filters before the picture coding, on a copy of the data.
      source = QPDFObjectHandle::newStream(&state_->pdf, raw);
      QPDFObjectHandle prefix = QPDFObjectHandle::newArray(), prefixParms = QPDFObjectHandle::newArray();
      // Leaves out the last filter, which qpdf would not undo at this level. The shortened lists
      // go on the new stream, so the image's own dictionary stays unchanged.
      for (size_t i = 0; i + 1 < filters.size(); ++i) {
        prefix.appendItem(filters[i]);
        prefixParms.appendItem(parmList[i]);
      }
      source.getDict().replaceKey("/Filter", prefix);
      source.getDict().replaceKey("/DecodeParms", prefixParms);
    }
    bool full = false;
    const bool piped = pipe(source, coding.empty() ? rawBound : codedBound, &result.bytes, &full);
    // Samples past the picture's end are dropped; coded data so long is refused.
    if (!piped || (full && !coding.empty())) {
      *error = full ? "the image's data is larger than the host takes" : "the image's data cannot be decoded";
      return false;
    }
    *out = std::move(result);
    return true;
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
}

// An /Indexed space gives a palette already turned into RGB; any other goes to baseSpace, which
// also refuses a missing one.
bool Document::colours(int image, uint64_t maxBytes, Colours *out, std::string *error) {
  if (!state_ || image < 0 || size_t(image) >= state_->objects.size()) {
    *error = "no image " + std::to_string(image);
    return false;
  }
  try {
    QPDFObjectHandle space = state_->objects[size_t(image)].getDict().getKey("/ColorSpace");
    Colours c;
    if (!space.isArray() || space.getArrayNItems() != 4 || !space.getArrayItem(0).isName() ||
        (space.getArrayItem(0).getName() != "/Indexed" && space.getArrayItem(0).getName() != "/I")) {
      if (!baseSpace(space, &c, error)) return false;
      *out = std::move(c);
      return true;
    }
    Colours base;
    if (!baseSpace(space.getArrayItem(1), &base, error)) return false;
    QPDFObjectHandle hival = space.getArrayItem(2), lookup = space.getArrayItem(3);
    if (!hival.isInteger() || hival.getIntValue() < 0 || hival.getIntValue() > 255) {
      *error = "an indexed colour space without its highest index";
      return false;
    }
    // The highest index is inclusive: 15 over an RGB base means 16 entries and 48 bytes.
    const size_t entries = size_t(hival.getIntValue()) + 1, needed = entries * size_t(base.components);
    std::vector<uint8_t> table;
    if (lookup.isString()) {
      const std::string text = lookup.getStringValue();
      table.assign(text.begin(), text.end());
    } else if (lookup.isStream()) {
      bool full = false;
      // The result can be ignored because the size test below catches a failed decoding. If
      // maxBytes is less than needed, the table counts as short too.
      pipe(lookup, std::min<uint64_t>(needed, maxBytes), &table, &full);
    }
    if (table.size() < needed) {
      *error = "an indexed colour space whose table is short";
      return false;
    }
    // A sample is now one index. cmyk stays false even over a CMYK base, since toRgb has converted
    // the entries.
    c.components = 1;
    c.indexed = true;
    for (size_t i = 0; i < entries; ++i)
      c.palette.push_back(toRgb(&table[i * size_t(base.components)], base.components));
    *out = std::move(c);
    return true;
  } catch (const std::exception &e) {
    *error = e.what();
    return false;
  }
}

} // namespace host::pdf
