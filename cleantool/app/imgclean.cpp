// The imgclean program: one clean-up command on one raster file, chosen from
// a small table of commands.
#include <cstdio>
#include <cstring>

#include "cleantool/app/cleanio.h"

namespace {

// Picks the command named by the first argument from a table and hands it the rest of the command
// line, returning its status as the program's own. The same table supplies the help text, so an
// entry here both makes a command callable and documents it. Help that was asked for goes to
// standard output with status 0; a missing or unknown command gets the general text on standard
// error with status 2.
const CleanCommand kCommands[] = {
    {"deskew",
     "  imgclean deskew [--dpi N] IN OUT\n"
     "      Measures the skew of the page's text rows and long lines, prints it\n"
     "      in degrees on standard output and writes the straightened page.\n"
     "      A positive angle means rows that descend to the right (the page\n"
     "      was turned clockwise); 0 when no skew was found.\n",
     DeskewCommand},
    {"despeckle",
     "  imgclean despeckle [--flags N] [--dpi N] IN OUT\n"
     "      Straightens the page and erases what its page analysis takes for\n"
     "      specks and noise: small objects that belong to no text row, picture\n"
     "      or large graphic; specks inside speckled text rows (periods, commas\n"
     "      and i-dots stay); and what lies outside the text margins unless it\n"
     "      looks like text or a rule close by. Rows of small objects that form\n"
     "      a line (dotted leaders, dashed rules) stay. A thin rule drawn just\n"
     "      below a text row counts as part of that row and may be erased.\n"
     "      Flags (add them):\n"
     "        1 strict noise: objects under 10 pixels count as noise\n"
     "        2 keep everything inside the text area\n"
     "        4 object pass: only clean outside the page\n"
     "        8 text select: erase the text rows, no straightening\n"
     "       16 text only: erase everything but the text rows\n",
     DespeckleCommand},
    {"uncurve",
     "  imgclean uncurve [--dpi N] IN OUT\n"
     "      Straightens a book page scanned near its binding: the dark border\n"
     "      above and below the page (beside it, for a page whose gutter runs\n"
     "      across) is measured column by column and the page stretched until\n"
     "      the border is straight. A page without such a border is written\n"
     "      unchanged. A file ~ucfg.txt holding 0, in the current folder or in\n"
     "      the data folder beside the program, turns uncurving off (status 1).\n",
     UncurveCommand},
};

void usage(FILE* to) {
  std::fputs("usage: imgclean COMMAND [OPTIONS] IN OUT\n", to);
  // Follows table order, so a new entry shows up in the general help without a change here.
  for (const CleanCommand& c : kCommands) std::fputs(c.usage, to);
  std::fputs(
      "  IN is any raster file the file layer reads; OUT is written in the format\n"
      "  its extension names (.tif, .cg4, .pcx, .g4, .rlc, ...), replacing OUT\n"
      "  only when the whole page was written.\n"
      "  --dpi N   resolution of IN when its file names none (default 200)\n"
      "exit status: 0 done, 1 no memory to work (uncurve: or turned off), 2 bad\n"
      "             arguments or unreadable input, 3 output not written\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    usage(stdout);
    return CLEAN_EXIT_DONE;
  }
  // Names must match exactly, case included; with no arguments no entry matches and the usage text
  // below is reached.
  for (const CleanCommand& c : kCommands)
    if (argc >= 2 && std::strcmp(argv[1], c.name) == 0) {
      // Looks for help before the command parses anything, so 'deskew --dpi x --help' prints the
      // deskew lines and returns 0 instead of refusing the x.
      for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
          std::fputs(c.usage, stdout);
          return CLEAN_EXIT_DONE;
        }
      // Drops the program's name: 'imgclean deskew a.tif b.tif' arrives with argc 3 and argv[0]
      // 'deskew', so cleanParse starts at argv[1] and can name the command in its messages.
      return c.run(argc - 1, argv + 1);
    }
  // With no command at all, only the usage text is printed.
  if (argc >= 2) std::fprintf(stderr, "imgclean: unknown command '%s'\n", argv[1]);
  usage(stderr);
  return CLEAN_EXIT_USAGE;
}
