// Roles and descriptions of top-level windows through MSAA dynamic
// annotation. Native Windows dialogs already report ROLE_SYSTEM_DIALOG; the
// annotation makes a frame-based window report the role its content needs.
// Under Wine the annotation service refuses, which is logged.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <oleacc.h>
#include <wx/log.h>
#include <wx/window.h>

#include "platform/accessible_annotation.h"
#include "platform/window_role.h"

namespace tarnwick::platform {
namespace {

bool annotate(wxWindow* window, const MSAAPROPID& property, const VARIANT& value) noexcept {
    HWND handle = window != nullptr ? static_cast<HWND>(window->GetHWND()) : nullptr;
    if (handle == nullptr) {
        wxLogError("The window has no native window to present it by.");
        return false;
    }
    IAccPropServices* services = nullptr;
    HRESULT result = CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IAccPropServices, reinterpret_cast<void**>(&services));
    if (SUCCEEDED(result)) {
        result =
            services->SetHwndProp(handle, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, value);
        services->Release();
    }
    if (FAILED(result)) {
        wxLogError("Could not present the window to assistive technology (HRESULT 0x%08lx).",
                   static_cast<unsigned long>(result));
        return false;
    }
    return true;
}

}  // namespace

bool set_window_role(wxWindow* window, WindowRole role) noexcept {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = role == WindowRole::alert ? ROLE_SYSTEM_ALERT : ROLE_SYSTEM_DIALOG;
    return annotate(window, PROPID_ACC_ROLE, value);
}

bool set_window_description(wxWindow* window, const std::string& text) noexcept {
    try {
        set_window_accessible_description(accessible_handle(window), text);
        return true;
    } catch (const std::exception& error) {
        wxLogError("Could not describe the window to assistive technology: %s", error.what());
        return false;
    }
}

// Windows names a control from the static text before it only when the
// control has no name of its own; every named control has one, so a static
// text labels nothing here.
void detach_label(wxWindow*) noexcept {}

}  // namespace tarnwick::platform
