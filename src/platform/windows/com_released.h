#pragma once

// A COM interface pointer released when it goes out of scope; `out()` is
// what the creating call fills in.
namespace tarnwick::platform::windows_impl {

template <typename Interface>
struct Released {
    Interface* pointer = nullptr;
    Released() = default;
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    ~Released() {
        if (pointer) pointer->Release();
    }
    Interface** out() { return &pointer; }
    Interface* operator->() const { return pointer; }
};

}  // namespace tarnwick::platform::windows_impl
