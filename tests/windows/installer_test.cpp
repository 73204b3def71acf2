// The installer hand-off against the real registry, version resources and
// process start of Windows.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "base/build_settings.h"
#include "base/update_error.h"
#include "platform/installer_registry.h"
#include "platform/process_start.h"
#include "platform/windows/installer_id.h"
#include "platform/windows/win32_text.h"
#include "updates/download.h"
#include "updates/installation.h"
#include "updates/sha256.h"
#include "windows_test_support.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using platform::RegistryView;
using testing::read_text;
using testing::test_binary_folder;
using testing::wait_for_file;
using testing::WindowsTempDir;
using testing::write_text;

using platform::windows_impl::widen;

// The installer's uninstall key for the current user, made for one test and
// removed afterwards. A machine where the program is really installed keeps
// its entry: the test is skipped there.
class UninstallKey : public ::testing::Test {
protected:
    // An entry that can be opened ends the test here: GTEST_SKIP returns from SetUp, so created_
    // stays false. TearDown runs even after a skip, and that flag is what keeps it from deleting
    // the entry of a real installation.
    void SetUp() override {
        HKEY existing = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, widen(platform::windows_impl::UNINSTALL_KEY).c_str(), 0,
                          KEY_READ, &existing) == ERROR_SUCCESS) {
            RegCloseKey(existing);
            GTEST_SKIP() << "Tarnwick is installed for this user";
        }
        created_ = true;
    }
    void TearDown() override {
        // Takes the key with its values and subkeys. A test that registered nothing has no key to
        // delete; the call then fails without effect and its result is ignored.
        if (created_) RegDeleteTreeW(HKEY_CURRENT_USER, widen(platform::windows_impl::UNINSTALL_KEY).c_str());
    }
    // Creates the key on the first call and opens the same one on later calls, so values from
    // earlier calls in a test stay unless they are written again under the same name. The size
    // counts bytes, not characters.
    void set_value(const std::wstring& name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, widen(platform::windows_impl::UNINSTALL_KEY).c_str(), 0,
                                  nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void register_folder(const fs::path& folder) {
        const std::wstring text = folder.wstring();
        // A REG_SZ value is stored with its terminating null, in bytes: for a path of 4 characters
        // this passes (4 + 1) * 2 = 10.
        set_value(L"InstallLocation", REG_SZ, text.c_str(),
                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    bool created_ = false;
};

TEST_F(UninstallKey, BothViewsReadTheInstallLocation) {
    // SetUp has made sure that the key does not exist, so both views must start without a
    // location.
    EXPECT_EQ(platform::installer_install_location(RegistryView::bits32), std::nullopt);
    EXPECT_EQ(platform::installer_install_location(RegistryView::bits64), std::nullopt);
    // UTF-8 with spaces and accented letters: widen turns it into UTF-16 for the registry, and the
    // lookup has to give back the same UTF-8 bytes.
    const std::string folder = "C:\\Users\\A User\\AppData\\Local\\Programs\\Tarnwick \xc3\xa9t\xc3\xa9";
    register_folder(widen(folder));
    // The per-user software key is shared by both views on 64-bit Windows.
    EXPECT_EQ(platform::installer_install_location(RegistryView::bits32), folder);
    EXPECT_EQ(platform::installer_install_location(RegistryView::bits64), folder);
}

TEST_F(UninstallKey, AValueThatIsNoStringIsNoLocation) {
    const DWORD number = 7;
    // The name is right but the type is not: four bytes of a number must not be read as text.
    set_value(L"InstallLocation", REG_DWORD, &number, sizeof number);
    EXPECT_EQ(platform::installer_install_location(RegistryView::bits64), std::nullopt);
    // The 10 bytes are the four characters of the path and the null, two bytes each.
    // InstallLocation still holds the number, so a string under another name must not be taken in
    // its place.
    set_value(L"Other", REG_SZ, L"C:\\x", 10);
    EXPECT_EQ(platform::installer_install_location(RegistryView::bits32), std::nullopt);
}

TEST_F(UninstallKey, FindsInstalledPortableAndUnregisteredCopies) {
    WindowsTempDir temp;
    const fs::path folder = temp / "Tarnwick";
    fs::create_directories(folder);
    write_text(folder / APPLICATION_FILE, "MZ");
    // find_installation reports the folder in its resolved form, so the expected value has to be
    // canonical too; the temporary path as given might be spelled differently.
    const fs::path resolved = fs::canonical(folder);

    // The second member is the portable flag. With neither a registration nor an uninstaller in
    // the folder, the copy counts as portable.
    EXPECT_EQ(find_installation(folder), (Installation{resolved, true}));
    register_folder(folder);
    EXPECT_EQ(find_installation(folder), (Installation{resolved, false}));

    // Now the registration names another folder while an uninstaller lies beside the program. That
    // marks an installed copy which the registry does not confirm, so it is neither portable nor
    // installed and has to be refused.
    register_folder(temp / "Elsewhere");
    write_text(folder / UNINSTALLER_FILE, "MZ");
    try {
        find_installation(folder);
        FAIL() << "an unregistered installed copy was accepted";
    } catch (const UpdateError& error) {
        EXPECT_STREQ(
            error.what(),
            "This installation is not registered for the current Windows user. Run its setup file to "
            "repair it.");
    }
}

// The argument lines the probe received, in order, and its working folder.
struct ProbeReport {
    std::vector<std::string> arguments;
    std::string folder;
    // "set" or "absent" as the probe wrote it, and empty when its last argument was no --handle.
    std::string handle;
};

// Waits up to 60 seconds for the file, then reads it up to 200 more times, 50 ms apart. A timeout
// is recorded as a failure but does not stop the test, so callers may get an empty report.
ProbeReport read_report(const fs::path& folder) {
    const fs::path file = folder / "probe-report.txt";
    EXPECT_TRUE(wait_for_file(file, 60s)) << "the started program wrote no report";
    // Under Wine the report, renamed into place whole, has been seen to read
    // empty right after it appeared; it is read again until it is complete.
    std::string text = read_text(file);
    // The probe writes "cwd:" after all arguments, so its presence shows that the argument lines
    // have arrived.
    for (int attempt = 0; attempt < 200 && text.find("cwd:") == std::string::npos; ++attempt) {
        std::this_thread::sleep_for(50ms);
        text = read_text(file);
    }
    ProbeReport report;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("arg:", 0) == 0) report.arguments.push_back(line.substr(4));
        if (line.rfind("cwd:", 0) == 0) report.folder = line.substr(4);
        if (line.rfind("handle:", 0) == 0) report.handle = line.substr(7);
    }
    return report;
}

fs::path copy_probe(const fs::path& destination) {
    fs::create_directories(destination.parent_path());
    fs::copy_file(test_binary_folder() / "process_probe.exe", destination,
                  fs::copy_options::overwrite_existing);
    return destination;
}

TEST(ProcessStart, PassesEachArgumentUnchangedInTheWorkingFolder) {
    WindowsTempDir temp;
    const fs::path program = copy_probe(temp / "with space" / "probe.exe");
    const fs::path folder = temp / "work folder";
    fs::create_directories(folder);
    // The folder has a space and ends in a backslash. In a quoted argument a backslash before the
    // closing quote would escape that quote unless it is doubled, so this is the hard case for
    // building the command line.
    const Installation installation{temp / "Program Files" / "Tarnwick \xc3\xa9t\xc3\xa9\\", true};
    // Any process id will do here, since the probe only writes its arguments down.
    const std::vector<std::string> arguments = installer_arguments(installation, 4242);
    const platform::ProcessId started = platform::start_process(program, arguments, folder);
    EXPECT_GT(started, 0);
    EXPECT_NE(started, platform::current_process_id());
    const ProbeReport report = read_report(folder);
    // Stops the test on a difference, so that back() below is not called on a report that came
    // back empty.
    ASSERT_EQ(report.arguments, arguments);
    EXPECT_EQ(report.arguments.back(), "/DIR=" + installation.folder.string());
    EXPECT_EQ(fs::path(report.folder), fs::canonical(folder));
}

TEST(ProcessStart, InheritsNoHandle) {
    WindowsTempDir temp;
    const fs::path program = copy_probe(temp / "probe.exe");
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Manual reset and unset at first: once the probe sets it, it stays set until ResetEvent.
    HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    // An inherited handle has the same value in the child, so the number alone is enough for the
    // probe to find the event.
    const std::string handle_argument = "--handle=" + std::to_string(reinterpret_cast<uintptr_t>(event));

    // The probe can tell: started with inheritance, it reaches the event.
    const fs::path control = temp / "control";
    fs::create_directories(control);
    // CreateProcessW may write into its command line, so it needs a buffer of its own that can be
    // changed. The quotes hold a program path with spaces together.
    std::wstring line = L"\"" + program.wstring() + L"\" " + widen(handle_argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               control.c_str(), &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(read_report(control).handle, "set");
    // Clears the signal of the control run; otherwise the wait at the end would see that one and
    // could not tell what the second probe did.
    ResetEvent(event);

    const fs::path folder = temp / "started";
    fs::create_directories(folder);
    platform::start_process(program, {handle_argument}, folder);
    EXPECT_EQ(read_report(folder).handle, "absent");
    // A second witness beside the probe's own report: a wait of 0 ms times out only while the
    // event is unset.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST(ProcessStart, AMissingProgramIsASystemError) {
    WindowsTempDir temp;
    EXPECT_THROW(platform::start_process(temp / "missing.exe", {}, temp.path()), std::system_error);
}

// Builds on the registry fixture because the hand-off looks at the registration again; these tests
// too are skipped where the program is installed.
class Handoff : public UninstallKey {
protected:
    // A setup file that carries the program's version (2.6.40.0) and writes
    // what it was started with.
    Download download(const std::string& version) {
        const fs::path setup = copy_probe(temp_ / "download" / ("TarnwickSetup-" + version + ".exe"));
        Download result;
        result.path = setup;
        result.release.version = version;
        // Size and hash are taken from the copy itself, so they match whatever version is asked
        // for. Only the version text can then disagree with the one inside the file.
        result.release.size = fs::file_size(setup);
        result.release.sha256 = file_hash(setup);
        return result;
    }
    // Leaves out the uninstaller, so the folder counts as portable until a test registers it.
    fs::path application_folder() {
        const fs::path folder = temp_ / "Tarnwick";
        fs::create_directories(folder);
        write_text(folder / APPLICATION_FILE, "MZ");
        return fs::canonical(folder);
    }
    WindowsTempDir temp_;
};

TEST_F(Handoff, StartsTheVerifiedSetupWithTheSwitchesInItsOwnFolder) {
    const Download setup = download(TARNWICK_VERSION);
    const Installation installation = find_installation(application_folder());
    ASSERT_TRUE(installation.portable);
    const platform::ProcessId started = launch_installer(setup, installation);
    EXPECT_GT(started, 0);
    const ProbeReport report = read_report(setup.path.parent_path());
    EXPECT_EQ(report.arguments, installer_arguments(installation, platform::current_process_id()));
    EXPECT_EQ(fs::path(report.folder), fs::canonical(setup.path.parent_path()));
}

TEST_F(Handoff, RefusesASetupOfAnotherVersionOrAChangedRegistration) {
    const fs::path folder = application_folder();
    const Installation portable = find_installation(folder);
    try {
        // Name and release say 2.7.0 while the file itself carries 2.6.40.0.
        launch_installer(download("2.7.0"), portable);
        FAIL() << "a setup of another version was started";
    } catch (const UpdateError& error) {
        EXPECT_STREQ(error.what(),
                     "The downloaded setup version does not match the update information. Nothing has been "
                     "installed.");
    }
    // The installation found earlier still says portable, but a new lookup of the same folder
    // would not. The next setup has the right version, so only this difference can stop it.
    register_folder(folder);
    try {
        launch_installer(download(TARNWICK_VERSION), portable);
        FAIL() << "the setup started although the copy became registered";
    } catch (const UpdateError& error) {
        EXPECT_STREQ(error.what(), "The application folder has changed. Check for updates again.");
    }
    // A probe started by either attempt would report in the setup's own folder.
    EXPECT_FALSE(fs::exists(temp_ / "download" / "probe-report.txt"));
}

}  // namespace
}  // namespace tarnwick
