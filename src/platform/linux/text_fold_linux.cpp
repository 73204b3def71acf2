/*
 * Folds the case of UTF-8 text with GLib, either as a whole string or split into a list of words.
 */
#include <glib.h>

#include <memory>

#include "platform/text_fold.h"

namespace tarnwick::platform {

std::string case_folded(const std::string& text) {
    gchar* folded = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
    if (!folded) return text;
    std::string result(folded);
    g_free(folded);
    return result;
}

std::vector<std::string> folded_words(const std::string& text) {
    using GString = std::unique_ptr<gchar, decltype(&g_free)>;
    // Repaired first, because g_utf8_casefold and the g_utf8_next_char walk below rely on valid
    // UTF-8.
    const GString valid(g_utf8_make_valid(text.c_str(), gssize(text.size())), &g_free);
    const GString folded(g_utf8_casefold(valid.get(), -1), &g_free);
    std::vector<std::string> words;
    std::string word;
    // For example, "Ab_1, C" gives "ab_1" and "c".
    for (const gchar* at = folded.get(); *at != '\0'; at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        if (g_unichar_isalnum(c) || c == '_') {
            word.append(at, std::size_t(g_utf8_next_char(at) - at));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string has unspecified contents, so it is emptied before the next word.
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

}  // namespace tarnwick::platform
