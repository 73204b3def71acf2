#pragma once

#include "base/build_settings.h"

// The program's identity: window title, About box, version-record check and
// update comparison all use these.
namespace tarnwick {

inline constexpr const char* APP_NAME = "Tarnwick";
inline constexpr const char* APP_TITLE = APP_NAME;
inline constexpr const char* APP_VERSION = TARNWICK_VERSION;

}  // namespace tarnwick
