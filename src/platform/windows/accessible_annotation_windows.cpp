// Accessible names, descriptions and shortcuts on Windows through Microsoft
// Active Accessibility's dynamic annotation (IAccPropServices): the control's
// own accessible object stays in place and only the annotated properties are
// overridden. Wine's oleacc answers CoCreateInstance for the service but does
// not implement the annotation calls, so there every call fails with E_NOTIMPL
// and the callers' failure path (logged, program goes on) is what runs.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <initguid.h>
#include <oleacc.h>
#include <wx/button.h>
#include <wx/window.h>

#include <string>

#include "platform/accessible_annotation.h"
#include "platform/windows/win32_text.h"

namespace tarnwick::platform {
namespace {

using windows_impl::narrow;
using windows_impl::widen;

std::string hresult_text(const char* what, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
    std::string text = windows_impl::error_text(static_cast<unsigned long>(result));
    return std::string(what) + " failed with HRESULT " + code + (text.empty() ? "" : ": " + text) + ".";
}

HWND window_of(NativeHandle handle) {
    HWND window = static_cast<HWND>(handle);
    if (window == nullptr || !IsWindow(window)) throw AnnotationError("The control has no native window.");
    return window;
}

// A fresh annotation service for each call: nothing is cached, so a service
// that failed once is asked again next time.
class PropServices {
public:
    PropServices() {
        const HRESULT result = CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_IAccPropServices, reinterpret_cast<void**>(&services_));
        if (FAILED(result) || services_ == nullptr)
            throw AnnotationError(hresult_text("CoCreateInstance(CLSID_AccPropServices)", result));
    }
    ~PropServices() { services_->Release(); }
    PropServices(const PropServices&) = delete;
    PropServices& operator=(const PropServices&) = delete;

    void set(HWND window, const MSAAPROPID& property, const std::string& value) {
        const std::wstring text = widen(value);
        const HRESULT result = services_->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT),
                                                         CHILDID_SELF, property, text.c_str());
        if (FAILED(result)) throw AnnotationError(hresult_text("IAccPropServices::SetHwndPropStr", result));
    }
    void clear(HWND window, const MSAAPROPID& property) {
        MSAAPROPID properties[] = {property};
        const HRESULT result =
            services_->ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, properties, 1);
        if (FAILED(result)) throw AnnotationError(hresult_text("IAccPropServices::ClearHwndProps", result));
    }

private:
    IAccPropServices* services_ = nullptr;
};

// The accessible object a screen reader is served for the window's client area.
class ServedAccessible {
public:
    explicit ServedAccessible(HWND window) {
        const HRESULT result =
            AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                       reinterpret_cast<void**>(&accessible_));
        if (FAILED(result) || accessible_ == nullptr)
            throw AnnotationError(hresult_text("AccessibleObjectFromWindow", result));
    }
    ~ServedAccessible() { accessible_->Release(); }
    ServedAccessible(const ServedAccessible&) = delete;
    ServedAccessible& operator=(const ServedAccessible&) = delete;

    template <typename Getter>
    std::string text(Getter getter) {
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR value = nullptr;
        const HRESULT result = (accessible_->*getter)(self, &value);
        std::string out = SUCCEEDED(result) && value ? narrow(std::wstring(value, SysStringLen(value))) : "";
        SysFreeString(value);
        return out;
    }

private:
    IAccessible* accessible_ = nullptr;
};

}  // namespace

NativeHandle accessible_handle(wxWindow* control) {
    return control != nullptr ? static_cast<NativeHandle>(control->GetHWND()) : nullptr;
}

void set_window_accessible_name(NativeHandle handle, const std::string& name) {
    PropServices().set(window_of(handle), PROPID_ACC_NAME, name);
}

void clear_window_accessible_name(NativeHandle handle) {
    PropServices().clear(window_of(handle), PROPID_ACC_NAME);
}

void set_window_accessible_description(NativeHandle handle, const std::string& description) {
    PropServices().set(window_of(handle), PROPID_ACC_DESCRIPTION, description);
}

// On Windows the shortcut is a property of its own; the label's mnemonic
// only moves the focus, so `label` is not needed.
void set_window_accessible_shortcut(NativeHandle handle, const std::string& shortcut, NativeHandle) {
    PropServices().set(window_of(handle), PROPID_ACC_KEYBOARDSHORTCUT, shortcut);
}

void clear_window_accessible_shortcut(NativeHandle handle) {
    PropServices().clear(window_of(handle), PROPID_ACC_KEYBOARDSHORTCUT);
}

std::string window_accessible_name(NativeHandle handle) {
    return ServedAccessible(window_of(handle)).text(&IAccessible::get_accName);
}

std::string window_accessible_shortcut(NativeHandle handle) {
    return ServedAccessible(window_of(handle)).text(&IAccessible::get_accKeyboardShortcut);
}

void show_caption_without_mnemonic(wxWindow* button) {
    // A single "&" makes Windows underline the next letter and claim the Alt
    // key for it; the plain caption with any "&" doubled shows as itself.
    if (auto* control = dynamic_cast<wxButton*>(button))
        control->SetLabel(wxControl::EscapeMnemonics(control->GetLabelText()));
}

void name_popup_menu(wxMenu&, const std::string&) noexcept {
    // A Windows screen reader announces a context menu by its role; a menu
    // has no accessible name to set.
}

}  // namespace tarnwick::platform
