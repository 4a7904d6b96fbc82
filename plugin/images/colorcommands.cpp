// The colour image commands: GBITONAL converts a colour image to two
// colours, GREDUCE reduces its colours (asked on the command line or in the
// colour library's dialog), GFILTER does nothing; and the colour conversion
// offered when a colour image is attached or activated.
#include "plugin/images/colorcommands.h"

#include <algorithm>
#include <exception>
#include <string>

#include "host/app/facade.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/errorreport.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/colorimage.h"
#include "plugin/images/colorlibrary.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/yesno.h"

int ColorReductionTarget = 256;

namespace {

constexpr int kMinimumColours = 4;
constexpr int kMaximumColours = 256;

bool colourDepth(const CZevColorImage &image) {
  return image.colorDepth == 8 || image.colorDepth == 24 || image.colorDepth == 32;
}

// Runs accept on colour images until it takes one: the image handed over
// first, then images chosen. A refused image ends the loop when it is the
// only colour image; so does a choice that fails or is cancelled. 1 when an
// image was accepted (it stays loaded in image).
template <class Accept> int chooseColourImage(host::ObjectId handed, CZevColorImage &image, Accept accept) {
  host::ObjectId id = handed;
  for (bool first = true;; first = false) {
    int colourImages = 0;
    if (!first || id.isNull()) {
      if (!ChooseColorImage(FileDialogsEnabled(), &id, &colourImages)) return 0;
    }
    if (image.Init(id) && accept(image)) return 1;
    if (colourImages == 1) return 0;
  }
}

// The target asked on the command line until it lies within the limits;
// 0 when the user gives up.
int askTarget(int *target, int maximum) {
  for (;;) {
    PromptLine(FormatText(PromptText(1092), *target).c_str());
    const std::string prompt = FormatText(PromptText(1090), kMinimumColours, maximum);
    // Enter keeps the current count.
    int answer = *target;
    if (!AskInteger(6, prompt.c_str(), &answer)) return 0;
    if (answer >= kMinimumColours && answer <= maximum) {
      *target = answer;
      return 1;
    }
    *target = maximum;
    PromptLine(FormatText(PromptText(1091), kMinimumColours, maximum).c_str());
    if (!AskYesNo(64, 0)) return 0;
  }
}

// The command's work; memory running out (or any other error) on the way is
// reported and ends it. Whatever it changed is put back by the part that
// changed it.
template <class Work> int guarded(Work work) {
  try {
    return work();
  } catch (const std::exception &) {
    ReportError(27);
  }
  return 0;
}

int bitonal() {
  CZevColorImage image;
  const auto accept = [](CZevColorImage &candidate) {
    if (colourDepth(candidate)) return true;
    PromptLine(PromptText(1088));
    return false;
  };
  if (!chooseColourImage(host::ObjectId(), image, accept)) return 0;
  return image.ConvertToBitonal();
}

int reduction(host::ObjectId imageId) {
  const int dialogs = FileDialogsEnabled();
  int colours = 0;
  CZevColorImage image;
  const auto accept = [&](CZevColorImage &candidate) {
    if (!colourDepth(candidate)) {
      acutPrintf("\n%s\n", PromptText(1088));
      return false;
    }
    colours = candidate.CountImageColors();
    if (dialogs || colours > kMinimumColours) return true;
    acutPrintf("\n%s\n", FormatText(PromptText(1089), colours).c_str());
    return false;
  };
  if (!chooseColourImage(imageId, image, accept)) return 0;
  int target = colours;
  const int maximum = std::min(kMaximumColours, colours);
  if (!dialogs) {
    if (!askTarget(&target, maximum)) return 0;
  } else {
    ColorReductionTarget = std::min(ColorReductionTarget, target);
    ColorReduceRequest request;
    request.target = ColorReductionTarget;
    request.present = colours;
    request.maximum = maximum;
    request.minimum = kMinimumColours;
    if (!ColorLibReduceColors(nullptr, &request, &ModulePromptLookups)) return 0;
    if (request.reduce == 0) return image.ConvertToBitonal();
    ColorReductionTarget = target = request.target;
  }
  PromptLine(PromptText(1094));
  return image.ReduceImageColors(target);
}

int convert(host::ObjectId imageId) {
  CZevColorImage image;
  return image.Init(imageId) ? image.ConvertToBitonal() : 0;
}

} // namespace

int GFILTER() { return 1; }

int GBITONAL() { return guarded(bitonal); }

int GREDUCE() { return RunColorReduction(host::ObjectId()); }

int RunColorReduction(host::ObjectId imageId) {
  return guarded([&] { return reduction(imageId); });
}

int OfferColorConversion(host::ObjectId imageId) {
  return guarded([&] {
    if (UseDialogBoxes()) return RunColorTool(imageId);
    return AskYesNo(915, 1) ? convert(imageId) : 0;
  });
}

int RunColorTool(host::ObjectId imageId) {
  return guarded([&] {
    int tool = -1;
    if (!ColorLibChooseTool(nullptr, &tool, &ModulePromptLookups)) return 0;
    switch (tool) {
    case kColorToolReduce: return RunColorReduction(imageId);
    case kColorToolSeparate: return RunColorSeparation(imageId);
    case kColorToolBitonal: return convert(imageId);
    default: return 0;
    }
  });
}
