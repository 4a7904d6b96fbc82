// Parsing korvane's arguments.
#include "host/program/options.h"

#include <filesystem>

namespace host {

// Turns the argument list into program options and refuses combinations that cannot work before a
// session starts. Parsing goes in two passes: a loop fills the options one argument at a time,
// then checks over the whole set look for a size without a render and for outputs that would
// overwrite an input or each other. Those checks rest on a comparison of files rather than of
// spellings. A separate test decides from the parsed options whether a window is wanted.
const char *const kProgramUsage =
    "usage: korvane [DRAWING.dxf] [--script FILE] [--save OUT.dxf] [--render OUT.png [--size WxH]]\n"
    "               [--plugin PATH]\n"
    "  Opens the drawing (or starts a new one), loads the plug-in module, runs the\n"
    "  script's commands and answers, then saves and renders when asked. On a\n"
    "  desktop (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set) and without\n"
    "  --script, --save or --render, it opens its window instead.\n"
    "  --script FILE   commands and answers in CAD script form; without one, a\n"
    "                  terminal gets an interactive command line (other input: none)\n"
    "  --save OUT      write the drawing as DXF when the script has run\n"
    "  --render OUT    draw model space into a PNG file when the script has run\n"
    "  --size WxH      the PNG's size in pixels (default 1024x768)\n"
    "  --plugin PATH   the module to load (default: korvane-minimodule.so beside\n"
    "                  the program, when it is there)\n"
    "An output may not be the drawing, the script, the plug-in or the other output.\n"
    "exit status: 0 the script ran to its end, 1 a command failed (nothing is\n"
    "             written then), 2 bad arguments or an unreadable drawing, script\n"
    "             or plug-in, 3 an output could not be written\n";

// --size needs no test of its own, since parsing refuses it without --render, which is tested.
bool windowWanted(const ProgramOptions &o, bool allowWindow, bool display) {
  return allowWindow && display && !o.help && o.script.empty() && o.save.empty() && o.render.empty();
}

// When both exist the file system decides, so a link and its target count as the same. Otherwise
// the absolute, normalised paths are compared: out.dxf and ./sub/../out.dxf are equal although
// neither exists.
bool sameFile(const std::string &a, const std::string &b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  const fs::path pa = fs::absolute(a, ec).lexically_normal(), pb = fs::absolute(b, ec).lexically_normal();
  return pa == pb;
}

// *o must arrive with its default values, as a filled string means the option was already given. A
// lone "-" is not an option and is taken as the drawing.
bool parseProgramOptions(const std::vector<std::string> &args, ProgramOptions *o, std::string *error) {
  bool sizeGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    // Takes the next argument and moves i past it. Empty values are refused, which is what lets a
    // non-empty slot mean "given twice".
    auto value = [&](std::string *slot) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *error = "korvane: " + a + " wants a value";
        return false;
      }
      if (!slot->empty()) {
        *error = "korvane: " + a + " given twice";
        return false;
      }
      *slot = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      o->help = true;
    } else if (a == "--script") {
      if (!value(&o->script)) return false;
    } else if (a == "--save") {
      if (!value(&o->save)) return false;
    } else if (a == "--render") {
      if (!value(&o->render)) return false;
    } else if (a == "--plugin") {
      if (!value(&o->plugin)) return false;
    } else if (a == "--size") {
      std::string size;
      if (!value(&size)) return false;
      if (!parseRenderSize(size, &o->renderOptions)) {
        *error = "korvane: --size wants WxH with each side from 1 to 16384, not '" + size + "'";
        return false;
      }
      // Remembered apart because renderOptions holds a default size and cannot show whether one
      // was given.
      sizeGiven = true;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "korvane: unknown option " + a;
      return false;
    } else if (o->drawing.empty()) {
      o->drawing = a;
    } else {
      *error = "korvane: one drawing at a time, not also '" + a + "'";
      return false;
    }
  }
  // Help skips the checks between options, but an unknown option anywhere in the arguments has
  // already failed.
  if (o->help) return true;
  // Checked after the loop so that --size may stand before --render.
  if (sizeGiven && o->render.empty()) {
    *error = "korvane: --size goes with --render";
    return false;
  }
  const std::pair<const std::string *, const char *> outputs[] = {{&o->save, "--save"}, {&o->render, "--render"}};
  const std::pair<const std::string *, const char *> inputs[] = {
      {&o->drawing, "the drawing"}, {&o->script, "the script"}, {&o->plugin, "the plug-in"}};
  for (const auto &[out, name] : outputs) {
    // An empty string means the option was not given, so there is no file to compare.
    if (out->empty()) continue;
    for (const auto &[in, what] : inputs)
      if (!in->empty() && sameFile(*out, *in)) {
        *error = "korvane: " + *out + ": " + name + " would overwrite " + what;
        return false;
      }
  }
  if (!o->save.empty() && !o->render.empty() && sameFile(o->save, o->render)) {
    *error = "korvane: " + o->save + ": --save and --render name the same file";
    return false;
  }
  return true;
}

} // namespace host
