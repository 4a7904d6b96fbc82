// Choosing the image to activate, convert or save: a single candidate is
// taken at once, several go through the image list or a pick, and a colour
// image is offered the conversion to two colours.
#include <variant>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/colorcommands.h"
#include "plugin/images/colorimage.h"
#include "plugin/images/imageselect.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/input.h"
#include "plugin/shell/yesno.h"

namespace {

// Settles which image a command works on and hands it back through *id with a return of 1. The
// counting helpers report how many bitonal and colour images exist, a lone candidate is used
// directly, and larger sets go through listOrPick. Activation also needs two-colour pixels, so
// that path ends by reading the image again with IsImageBitonal. EnsureBitonalImage applies the
// same test to an image already known and can convert it.
constexpr const char *kImageKind = "IMAGE";

// The list when asked for, else (or when it chose nothing) a pick with the
// prompt. 0 when cancelled.
int listOrPick(int useDialog, host::ObjectId *id, int listKind, int prompt, bool anyImage, int bitonal) {
  host::ObjectId chosen;
  // A refused dialog cancels outright; only a dialog that succeeds with a null id falls through to
  // the pick.
  if (useDialog && !ChooseImage(&chosen, listKind, 1)) return 0;
  if (chosen.isNull()) {
    acutPrintf("\n");
    // With anyImage set, the pick filters by class alone and the bitonal argument has no effect.
    const int picked = anyImage ? PickEntityOfClass(&chosen, PromptText(prompt), kImageKind)
                                : PickImageOfKind(&chosen, PromptText(prompt), bitonal);
    if (!picked) return 0;
  }
  *id = chosen;
  return 1;
}

} // namespace

// The return value says whether the image could be read, and *flag holds the answer, so callers
// must test both. A definition without pixels gives 1 with *flag at 0.
int IsImageBitonal(int *flag, host::ObjectId imageId) {
  *flag = 0;
  host::Database *db = WorkingDatabase();
  host::ObjectId defId;
  {
    auto image = db ? db->open<host::Entity>(imageId, host::OpenMode::ForRead) : host::Opened<host::Entity>();
    const auto *data = image ? std::get_if<host::ImageData>(&image->data()) : nullptr;
    if (!data) {
      PromptLine(PromptText(884));
      acutPrintf(" Can't open image\n");
      return 0;
    }
    // Only the id leaves this block, since data belongs to the opened entity.
    defId = data->definition;
  }
  if (defId.isNull()) return 0;
  auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForRead);
  if (!def) {
    PromptLine(PromptText(884));
    acutPrintf(" Can't open image def\n");
    return 0;
  }
  if (def->pixels() && def->pixels()->model() == host::PixelModel::Bitonal) *flag = 1;
  return 1;
}

int ChooseImageToActivate(int useDialog, host::ObjectId *id) {
  host::ObjectId chosen;
  int bitonal = 0, colour = 0;
  if (!FindSingleImage(&chosen, 1, &bitonal, &colour)) {
    PromptLine(PromptText(783));
    return 0;
  }
  if (bitonal == 1) {
    *id = chosen;
    return 1;
  }
  if (bitonal > 1) {
    if (!listOrPick(useDialog, &chosen, 1, 846, true, 1)) return 0;
    *id = chosen;
    int flag = 0;
    // The pick above accepts any image, so a colour one can arrive here; it yields 0 although *id
    // is already set.
    return IsImageBitonal(&flag, chosen) && flag ? 1 : 0;
  }
  if (!chosen.isNull() || colour < 2) {
    *id = chosen;
    if (chosen.isNull()) return 0;
    OfferColorConversion(chosen);
    // The outcome of the offer is not taken from the call but read back from the image, so a
    // declined conversion gives 0.
    int flag = 0;
    return IsImageBitonal(&flag, chosen) && flag ? 1 : 0;
  }
  PromptLine(PromptText(1097));
  acutPrintf("\n");
  return 0;
}

int ChooseColorImage(int useDialog, host::ObjectId *id, int *count) {
  host::ObjectId chosen;
  int bitonal = 0, colour = 0;
  const int counted = FindSingleImage(&chosen, 0, &bitonal, &colour);
  // The count is stored before the checks, so the caller gets it on failure too.
  if (count) *count = colour;
  if (!counted || colour == 0) {
    PromptLine(PromptText(1098));
    return 0;
  }
  if (colour == 1) {
    *id = chosen;
    return 1;
  }
  if (!listOrPick(useDialog, &chosen, 2, 1093, false, 0)) return 0;
  *id = chosen;
  return 1;
}

int ChooseImageToSave(int useDialog, host::ObjectId *id) {
  host::ObjectId bitonalId, colourId;
  int bitonal = 0, colour = 0;
  if (!CountImagesByKind(&bitonalId, &colourId, &bitonal, &colour)) {
    PromptLine(PromptText(1102));
    return 0;
  }
  if (bitonal + colour == 1) {
    *id = bitonal == 1 ? bitonalId : colourId;
    return 1;
  }
  host::ObjectId chosen;
  if (!listOrPick(useDialog, &chosen, 3, 883, true, 0)) return 0;
  *id = chosen;
  return 1;
}

int EnsureBitonalImage(int useDialog, host::ObjectId imageId, int refuse) {
  int bitonal = 0;
  if (!IsImageBitonal(&bitonal, imageId)) return 0;
  if (bitonal) return 1;
  // Reached only by an image that is not bitonal: refuse 1 ends here without a question.
  if (refuse == 1) return 0;
  int yes = 0;
  if (useDialog) {
    if (!YesNoCancelBox(PromptText(915), &yes) || !yes) return 0;
  } else if (!AskYesNo(915, 1)) {
    return 0;
  }
  CZevColorImage image;
  return image.Init(imageId) ? image.ConvertToBitonal() : 0;
}
