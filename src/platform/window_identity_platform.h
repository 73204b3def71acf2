#pragma once

// How the program's windows identify themselves to assistive technology and
// the desktop. GUI thread only.

#include <stdexcept>
#include <string>

class wxWindow;

namespace tarnwick::platform {

class WindowIdentityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sets the program name before the toolkit starts. Never throws.
void prepare_program_identity(const std::string& name) noexcept;

// Makes `name` the program's identity: on GTK the program name (which AT-SPI
// reports as the application's name) and the window class of windows created
// from now on. Throws WindowIdentityError when it does not take effect.
void apply_program_identity(const std::string& name);

// Gives an already created top-level window the window class `name` where it
// has another. Throws WindowIdentityError when the class cannot be set.
void apply_window_identity(wxWindow* top_level, const std::string& name);

// The name assistive technology reports for the program as a whole (on GTK
// the name of the ATK root, which AT-SPI lists as the application).
std::string program_identity();

// The window class the desktop sees for a shown top-level window ("" when it
// has no native window yet). Throws WindowIdentityError when it cannot be read.
std::string window_class(wxWindow* top_level);

}  // namespace tarnwick::platform
