// Windows speech platform: the running screen reader's own API, so the
// user's voice, rate and braille settings apply. NVDA through its controller
// client library (shipped beside the program, loaded from there only) and
// JAWS through its COM automation object. A system voice (SAPI) is never
// offered: without a screen reader the caller raises the live-region event.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <oleauto.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/screen_reader_speech.h"
#include "platform/speech_output.h"
#include "platform/user_folders.h"
#include "platform/windows/win32_text.h"

namespace tarnwick::platform {
namespace {

using windows_impl::widen;

// nvdaControllerClient: every call returns 0 on success.
using NvdaCall = unsigned long(__stdcall*)();
using NvdaText = unsigned long(__stdcall*)(const wchar_t*);

class NvdaOutput : public SpeechOutput {
public:
    static std::shared_ptr<NvdaOutput> load() {
        std::filesystem::path folder;
        try {
            folder = executable_path().parent_path();
        } catch (const std::exception&) {
            return nullptr;
        }
        for (const wchar_t* name : {L"nvdaControllerClient.dll", L"nvdaControllerClient64.dll"}) {
            const std::wstring path = (folder / name).wstring();
            // A full path and the altered search path: no DLL is picked up
            // from the current folder.
            HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            if (!module) continue;
            auto output = std::make_shared<NvdaOutput>(module);
            if (output->test_if_running_ && output->speak_text_ && output->braille_message_ &&
                output->cancel_speech_)
                return output;
        }
        return nullptr;
    }

    explicit NvdaOutput(HMODULE module)
        : module_(module),
          test_if_running_(symbol<NvdaCall>("nvdaController_testIfRunning")),
          cancel_speech_(symbol<NvdaCall>("nvdaController_cancelSpeech")),
          speak_text_(symbol<NvdaText>("nvdaController_speakText")),
          braille_message_(symbol<NvdaText>("nvdaController_brailleMessage")) {}
    ~NvdaOutput() override { FreeLibrary(module_); }

    bool running() const { return test_if_running_() == 0; }
    bool is_system_output() override { return false; }
    SpeechResult speak(const std::string& text, bool interrupt) override {
        if (interrupt) cancel_speech_();
        return speak_text_(widen(text).c_str()) == 0 ? SpeechResult::accepted : SpeechResult::refused;
    }
    SpeechResult braille(const std::string& text) override {
        return braille_message_(widen(text).c_str()) == 0 ? SpeechResult::accepted : SpeechResult::refused;
    }

private:
    template <typename Function>
    Function symbol(const char* name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    HMODULE module_;
    NvdaCall test_if_running_;
    NvdaCall cancel_speech_;
    NvdaText speak_text_;
    NvdaText braille_message_;
};

// JAWS: the "FreedomSci.JawsApi" automation object, late bound.
class JawsOutput : public SpeechOutput {
public:
    static std::shared_ptr<JawsOutput> connect() {
        // JAWS's main window exists exactly while JAWS runs.
        if (!FindWindowW(L"JFWUI2", nullptr)) return nullptr;
        CLSID clsid;
        if (FAILED(CLSIDFromProgID(L"FreedomSci.JawsApi", &clsid))) return nullptr;
        IDispatch* api = nullptr;
        if (FAILED(
                CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&api))))
            return nullptr;
        return std::make_shared<JawsOutput>(api);
    }

    explicit JawsOutput(IDispatch* api) : api_(api) {}
    ~JawsOutput() override { api_->Release(); }

    bool is_system_output() override { return false; }
    SpeechResult speak(const std::string& text, bool interrupt) override {
        return call(L"SayString", text, interrupt);
    }
    // JAWS has no braille call of its own; its script function shows a flash message.
    SpeechResult braille(const std::string& text) override {
        std::string quoted;
        for (char c : text) quoted += c == '"' ? '\'' : c;
        return call(L"RunFunction", "BrailleString(\"" + quoted + "\")", std::nullopt);
    }

private:
    SpeechResult call(const wchar_t* method, const std::string& text, std::optional<bool> flag) {
        DISPID id;
        LPOLESTR name = const_cast<LPOLESTR>(method);
        if (FAILED(api_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id)))
            throw std::runtime_error("JAWS does not offer this call.");
        // Arguments go in reverse order.
        VARIANT arguments[2];
        UINT count = 0;
        if (flag) {
            VariantInit(&arguments[count]);
            arguments[count].vt = VT_BOOL;
            arguments[count].boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
            ++count;
        }
        VariantInit(&arguments[count]);
        arguments[count].vt = VT_BSTR;
        arguments[count].bstrVal = SysAllocString(widen(text).c_str());
        ++count;
        DISPPARAMS parameters{arguments, nullptr, count, 0};
        VARIANT result;
        VariantInit(&result);
        const HRESULT called = api_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                                            &result, nullptr, nullptr);
        for (UINT i = 0; i < count; ++i) VariantClear(&arguments[i]);
        const bool refused = SUCCEEDED(called) && result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE;
        VariantClear(&result);
        if (FAILED(called)) throw std::runtime_error("JAWS did not take the text.");
        return refused ? SpeechResult::refused : SpeechResult::accepted;
    }

    IDispatch* api_;
};

class WindowsSelector : public SpeechSelector {
public:
    WindowsSelector() : nvda_(NvdaOutput::load()) {}

    std::shared_ptr<SpeechOutput> first_available_output() override {
        if (nvda_ && nvda_->running()) return nvda_;
        return JawsOutput::connect();
    }

private:
    std::shared_ptr<NvdaOutput> nvda_;
};

}  // namespace

void install_screen_reader_speech() {
    set_speech_selector_factory([] { return std::make_unique<WindowsSelector>(); });
}

}  // namespace tarnwick::platform
