// The warp report file written in one piece: through a temporary file beside
// the chosen one, renamed over it only when everything was written, so a
// failure leaves any file already there as it was and no partial file.
#pragma once

#include <string>

namespace warpdlg {

// 0 when written, otherwise the errno value of the failure. The path is
// used as given: nothing in it is expanded or run.
int WriteWarpReport(const std::string &path, const std::string &text);

} // namespace warpdlg
