#include <glib.h>

#include "platform/text_fold.h"

namespace tarnwick::platform {

std::string case_folded(const std::string& text) {
    gchar* folded = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
    if (!folded) return text;
    std::string result(folded);
    g_free(folded);
    return result;
}

}  // namespace tarnwick::platform
