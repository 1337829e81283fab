// Line-exact checks on the log a harness captured.
#pragma once

#include "support/AppHarness.h"

#include <string_view>

namespace kel::test {

/// Whether the log holds exactly this line.
inline bool has_line(AppHarness& h, std::string_view line) {
    for (const LogCapture::Line& l : h.log().lines())
        if (l.text == line) return true;
    return false;
}

} // namespace kel::test
