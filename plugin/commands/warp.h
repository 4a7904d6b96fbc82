// The warp command's text callback for the point-pair dialog.
#pragma once

// The dialog-catalogue text of a dialog text id (5001-5017, 5100-5118 and
// 5200-5222 map onto dialog texts 119-177 in that order); null for any
// other id.
const char *warpIdToPrompt(int id);
