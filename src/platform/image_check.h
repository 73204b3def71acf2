#pragma once

#include <filesystem>

namespace tarnwick::platform {

enum class ImageKind { png, jpeg };

// True when `path` holds an image of `kind` (by its content, not its name)
// that the system's image decoders read through to its last row. GUI thread.
// Never throws.
bool image_decodes(const std::filesystem::path& path, ImageKind kind) noexcept;

}  // namespace tarnwick::platform
