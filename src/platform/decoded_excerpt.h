#pragma once

#include <filesystem>
#include <optional>

#include "base/wav_format.h"

namespace tarnwick {

// Decodes the first `seconds` of a compressed recording (FLAC, Ogg, MPEG
// audio, recognised by content) into a PCM WAV file at `destination`.
// Nothing, and no file, when the decoder does not know the file or it is not
// one of those. Throws AuphonicError with NOT_PCM_WAV_MESSAGE when decoding
// fails part way, and with a sentence of its own when the excerpt cannot be
// written; no file stays behind then. Any thread.
std::optional<ExcerptResult> decode_excerpt(const std::filesystem::path& source,
                                            const std::filesystem::path& destination, double seconds);

}  // namespace tarnwick
