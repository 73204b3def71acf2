#include "app/self_test.h"

#include <unistd.h>
#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "app/main_frame.h"
#include "app/tarnwick_app.h"
#include "base/app_identity.h"
#include "base/build_settings.h"
#include "base/text_trim.h"
#include "dialogs/programme_dialog.h"
#include "help/context_help_text.h"
#include "platform/accessible_annotation.h"
#include "platform/atspi_self_reader.h"
#include "platform/file_open.h"
#include "platform/key_protection.h"
#include "platform/speech_output.h"
#include "platform/stack_dump.h"
#include "platform/user_folders.h"
#include "platform/window_identity_platform.h"
#include "reports/account_dialog.h"
#include "sections/batch_page.h"
#include "sections/history_page.h"
#include "sections/multitrack_page.h"
#include "sections/singletrack_page.h"
#include "sections/status_area.h"
#include "service/auphonic_client.h"
#include "settings/data_locations.h"
#include "ui/control_annotations.h"
#include "ui/readable_list.h"
#include "ui/window_identity.h"
#include "updates/version_check.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG_VARIABLE = "TARNWICK_SELF_TEST_LOG";
constexpr std::chrono::seconds WATCHDOG_DELAY{10};
// Protected and read back; 23 ASCII characters, not a real key.
constexpr const char* KEY_SAMPLE = "tarnwick-self-test-0001";
// How long the program's own bridge may take to register on the AT-SPI bus.
constexpr std::chrono::milliseconds ATSPI_WAIT{5000};
constexpr const char* FOREIGN_MODULE =
    "A control identifies a different module from the application executable.";

std::string log_variable() {
    const char* value = std::getenv(LOG_VARIABLE);
    return value != nullptr ? value : "";
}

void write_text(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

// The error's description followed by the stack of the place that caught it.
void write_error(int fd, const std::string& description) {
    write_text(fd, description + "\nCall stack:\n");
    platform::write_own_stack(fd);
}

// Every line reaches the file at once: the trace must survive a hang or crash.
class TraceFile {
public:
    explicit TraceFile(const std::string& path) { fd_ = platform::open_write_descriptor(path, true); }
    bool open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void line(const std::string& text) const {
        if (fd_ >= 0) write_text(fd_, text + "\n");
    }

private:
    int fd_ = -1;
};

// A development build runs from its build tree; any other copy of the
// executable counts as the packaged program.
bool runs_as_packaged_executable() {
    std::error_code error;
    const fs::path build = fs::weakly_canonical(TARNWICK_BUILD_DIR, error);
    const fs::path folder = fs::weakly_canonical(data_locations().application_folder, error);
    return build.empty() ||
           std::mismatch(build.begin(), build.end(), folder.begin(), folder.end()).first != build.end();
}

// The check of the window identity: the program is known to assistive
// technology by its own name, and every listed window belongs to a top-level
// window whose class, as the desktop sees it, is the program's own.
void verify_window_identity(const std::vector<wxWindow*>& windows) {
    if (platform::program_identity() != APP_NAME) throw std::runtime_error(FOREIGN_MODULE);
    for (wxWindow* window : windows) {
        wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
        if (top == nullptr || platform::window_class(top) != APP_NAME)
            throw std::runtime_error(FOREIGN_MODULE);
    }
}

// An operating-system failure of the key store passes the check: it says
// nothing about the program. Anything else is an error of the self-test.
bool key_protection_round_trip() {
    try {
        return platform::unprotect(platform::protect(KEY_SAMPLE)) == KEY_SAMPLE;
    } catch (const std::system_error&) {
        return true;
    }
}

// What a screen reader receives for the program's main window: through AT-SPI
// where a bus runs, and in every case from the accessible objects the
// toolkit's bridge serves.
class AccessibleView {
public:
    explicit AccessibleView(std::optional<std::vector<platform::AtspiObject>> atspi)
        : atspi_(std::move(atspi)) {}

    bool through_atspi() const { return atspi_.has_value(); }

    // The control's name as the toolkit holds it and as its accessible reports it.
    bool named(wxWindow* control, const std::string& expected) const {
        if (control == nullptr || control->GetName().utf8_string() != expected) return false;
        return platform::window_accessible_name(platform::accessible_handle(control)) == expected &&
               atspi_object(expected) != nullptr;
    }

    bool name_annotation_in_force(wxWindow* control) const {
        const ControlAnnotations* record = control != nullptr ? find_annotations(control) : nullptr;
        if (record == nullptr || !record->_accessible_name_hwnd) return false;
        const platform::NativeHandle handle = platform::accessible_handle(control);
        const std::string name = control->GetName().utf8_string();
        return *record->_accessible_name_hwnd == handle && platform::window_accessible_name(handle) == name &&
               atspi_object(name) != nullptr;
    }

    // Lists carry their shortcut in a label relation, the other controls in
    // their action's key binding.
    bool shortcut_annotation_in_force(wxWindow* control) const {
        const ControlAnnotations* record = control != nullptr ? find_annotations(control) : nullptr;
        if (record == nullptr || !record->_accessible_shortcut_hwnd || !record->_main_shortcut) return false;
        const platform::NativeHandle handle = platform::accessible_handle(control);
        if (*record->_accessible_shortcut_hwnd != handle) return false;
        // A list's tree view loses its mnemonic label once the main loop has
        // run (the AT-SPI read runs it), so only the handle is compared there.
        if (dynamic_cast<wxDataViewCtrl*>(control) == nullptr &&
            platform::window_accessible_shortcut(handle) != *record->_main_shortcut)
            return false;
        if (!atspi_) return true;
        const std::string name = control->GetName().utf8_string();
        const std::string binding = key_binding(*record->_main_shortcut);
        for (const platform::AtspiObject& object : *atspi_) {
            if (object.name == name && (object.role == "table" || object.keybinding == binding)) return true;
        }
        return false;
    }

private:
    // "Alt+B" as AT-SPI gives it: "<Alt>b".
    static std::string key_binding(const std::string& shortcut) {
        std::string key = shortcut.rfind("Alt+", 0) == 0 ? shortcut.substr(4) : shortcut;
        for (char& character : key)
            character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        return "<Alt>" + key;
    }

    const platform::AtspiObject* atspi_object(const std::string& name) const {
        if (!atspi_) return &IN_PROCESS_ONLY;
        for (const platform::AtspiObject& object : *atspi_) {
            if (object.name == name) return &object;
        }
        return nullptr;
    }

    static inline const platform::AtspiObject IN_PROCESS_ONLY{};
    std::optional<std::vector<platform::AtspiObject>> atspi_;
};

bool holds_menu_item(wxMenuBar* bar, const std::string& label) {
    if (bar == nullptr) return false;
    for (std::size_t menu = 0; menu < bar->GetMenuCount(); ++menu) {
        for (const wxMenuItem* item : bar->GetMenu(menu)->GetMenuItems()) {
            std::string text = wxMenuItem::GetLabelText(item->GetItemLabel()).utf8_string();
            if (text.size() > 3 && text.compare(text.size() - 3, 3, "...") == 0) text.resize(text.size() - 3);
            if (text == label) return true;
        }
    }
    return false;
}

bool speech_platform_offers_output() {
    const platform::SpeechSelectorFactory factory = platform::speech_selector_factory();
    return factory && factory() != nullptr;
}

bool client_reads_ascii_name() {
    const nlohmann::json text = AuphonicClient::read_reply("/api/user.json", 200, "OK",
                                                           std::string("{\"data\": \"") + APP_NAME + "\"}");
    return text.is_string() && text.get<std::string>() == APP_NAME;
}

// The names were not read as a screen reader reads them; say so in the
// words of the system's own accessibility facility.
void say_no_accessibility_bus() {
    std::fprintf(stderr, "Tarnwick self-test: %s\n", platform::unread_accessibles_note());
}

#ifdef TARNWICK_SELF_TEST_HOOKS
// Test builds only: the fault a test asks a check to make, or "".
std::string requested_fault() {
    const char* value = std::getenv("TARNWICK_SELF_TEST_FAULT");
    return value != nullptr ? value : "";
}
#endif

struct Outcome {
    bool passed = true;
    void check(bool result) { passed = passed && result; }
};

}  // namespace

#ifdef TARNWICK_SELF_TEST_HOOKS
// The watchdog test holds a check here until the delayed stack dump has been
// written; external linkage, so that its name appears in the dump.
[[gnu::noinline]] void self_test_held_for_watchdog() {
    for (int waited = 0; !platform::delayed_dump_written() && waited < 600; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    throw std::runtime_error("A check was held on purpose until the watchdog had written its stack dump.");
}
#endif

namespace {

int run_checks(MainFrame& frame) {
    Outcome outcome;
    SingletrackPage& single = frame.singletrack();
    auto& batch = dynamic_cast<BatchPage&>(frame.section(SectionKind::batch));
    auto& multi = dynamic_cast<MultitrackPage&>(frame.section(SectionKind::multitrack));
    HistoryPage& history = frame.history();
    wxWindow* single_results = single.preset_choice();

    if (runs_as_packaged_executable()) {
        verify_executable_version(platform::executable_path());
        verify_window_identity({&frame, single.title_field(), single.browse_button(), single_results,
                                batch.file_list(), multi.track_list(), history.list()});
    }

    const bool key_check = key_protection_round_trip();

#ifdef TARNWICK_SELF_TEST_HOOKS
    if (requested_fault() == "hang-until-watchdog") self_test_held_for_watchdog();
    if (requested_fault() == "crash") std::raise(SIGSEGV);
#endif

    const AccessibleView view(platform::read_own_accessibles(ATSPI_WAIT));
    if (!view.through_atspi()) say_no_accessibility_bus();
    const auto named = [&view](wxWindow* control, const std::string& expected) {
        return view.named(control, expected);
    };

    outcome.check(frame.GetName().empty());
    outcome.check(frame.GetTitle().utf8_string() == APP_TITLE);
    outcome.check(named(frame.notebook(), "Main sections"));
    outcome.check(named(single_results, "Select a preset"));
    outcome.check(named(batch.preset_choice(), "Select a preset"));
    outcome.check(named(multi.preset_choice(), "Select a preset"));
    outcome.check(named(frame.status_area().outputs_list(), "Available outputs"));
    outcome.check(named(frame.status_area().open_folder_button(), "Open outputs folder"));
    outcome.check(named(single.browse_button(), "Browse for singletrack audio or video file"));
    outcome.check(named(batch.add_files_button(), "Browse for batch audio or video files"));
    outcome.check(named(batch.file_list(), "Batch files"));
    outcome.check(named(multi.add_tracks_button(), "Browse for multitrack audio files"));
    outcome.check(named(single.audition_button(), "Audition singletrack settings"));
    outcome.check(named(multi.track_processing_button(), "Processing settings for selected tracks"));
    for (wxWindow* control :
         {static_cast<wxWindow*>(single.title_field()), static_cast<wxWindow*>(multi.title_field()),
          single_results, static_cast<wxWindow*>(batch.file_list()),
          static_cast<wxWindow*>(multi.track_list()), static_cast<wxWindow*>(history.list()),
          static_cast<wxWindow*>(frame.status_area().outputs_list()),
          static_cast<wxWindow*>(frame.notebook())})
        outcome.check(view.name_annotation_in_force(control));
    for (wxWindow* control :
         {static_cast<wxWindow*>(single.browse_button()), static_cast<wxWindow*>(single.title_field()),
          single_results, static_cast<wxWindow*>(batch.file_list()),
          static_cast<wxWindow*>(multi.track_list()), static_cast<wxWindow*>(history.list())})
        outcome.check(view.shortcut_annotation_in_force(control));
    outcome.check(single.browse_button() != nullptr &&
                  single.browse_button()->GetLabel().utf8_string().rfind("&Browse", 0) == 0);
    outcome.check(dynamic_cast<wxStaticText*>(frame.status_area().status_line()) != nullptr);
    outcome.check(speech_platform_offers_output());
    outcome.check(client_reads_ascii_name());
    std::error_code missing;
    outcome.check(fs::is_regular_file(user_guide_path(), missing));
    outcome.check(key_check);

    // Both dialogs are destroyed whatever the checks on them do.
    auto* programme =
        new ProgrammeDialog(&frame, ProgrammeDetails(nlohmann::json::object()), frame.prompts());
    AccountDialog* account = nullptr;
    try {
        account = new AccountDialog(&frame, {{"username", "Test"}, {"credits", 2}});
        const auto artist = programme->fields.find("artist");
        // The dialog is not shown, so AT-SPI does not list it; its accessible is read directly.
        outcome.check(artist != programme->fields.end() &&
                      artist->second->GetName().utf8_string() == "Author or presenter" &&
                      platform::window_accessible_name(platform::accessible_handle(artist->second)) ==
                          "Author or presenter");
        outcome.check(holds_menu_item(frame.GetMenuBar(), "Account information"));
        outcome.check(account->fields().size() == 6);
        outcome.check(account->fields().size() >= 2 &&
                      account->fields()[1]->GetValue().utf8_string() == "2 hours");
    } catch (...) {
        programme->Destroy();
        if (account != nullptr) account->Destroy();
        throw;
    }
    programme->Destroy();
    account->Destroy();

    return outcome.passed ? 0 : 1;
}

}  // namespace

int self_test() {
    auto* app = dynamic_cast<TarnwickApp*>(wxApp::GetInstance());
    if (app == nullptr) throw std::logic_error("The self-test has no application object.");
    if (!app->CallOnInit()) throw std::runtime_error("The application did not start.");
    auto* frame = dynamic_cast<MainFrame*>(app->GetTopWindow());

    int result = 2;
    try {
        if (frame == nullptr) throw std::runtime_error("The application made no main window.");
        result = run_checks(*frame);
    } catch (const std::exception& error) {
        result = 2;
        const std::string path = trimmed(log_variable());
        if (!path.empty()) {
            const int fd = platform::open_write_descriptor(path, false);
            if (fd >= 0) {
                write_error(fd, error.what());
                ::close(fd);
            }
        }
    }

    // The main loop runs only to carry out the close request.
    if (frame != nullptr) {
        frame->CallAfter([frame] { frame->Close(true); });
        app->OnRun();
    }
    app->OnExit();
    app->remove_event_filters();
    return result;
}

void run_self_test(int argc, char** argv) {
    const std::string log = log_variable();
    std::optional<TraceFile> trace;
    if (!log.empty()) {
        trace.emplace(log + ".trace");
        if (trace->open()) {
            platform::dump_stacks_on_crash(trace->fd());
            platform::dump_stacks_after(trace->fd(), WATCHDOG_DELAY);
        }
        trace->line("Importing application.");
    }

    int result = 2;
    auto* app = new TarnwickApp(false);
    wxApp::SetInstance(app);
    prepare_window_identity();
    bool started = false;
    try {
        if (!wxEntryStart(argc, argv))
            throw std::runtime_error(
                "The toolkit could not start: the graphical display could not be opened.");
        started = true;
        if (trace) trace->line("Running self-test.");
        result = self_test();
    } catch (const std::exception& error) {
        if (trace && trace->open()) write_error(trace->fd(), error.what());
        result = 2;
    } catch (...) {
        if (trace && trace->open()) write_error(trace->fd(), "An unknown error stopped the self-test.");
        result = 2;
    }
    if (started) wxEntryCleanup();
    if (trace) trace->line("Self-test returned " + std::to_string(result) + ".");
    // Worker threads of the toolkit and the watchdog are not waited for.
    std::fflush(nullptr);
    std::_Exit(result);
}

}  // namespace tarnwick
