/*
 * Checks how an update goes from a folder on disk to a started setup program, with registry,
 * process start and running copy scripted by a fake. find_installation classifies a folder,
 * installer_arguments turns the result into a command line, and launch_installer repeats the
 * checks on a download before it starts anything. The fixture supplies a real application folder
 * and real setup files, so hashing and version reading work on actual bytes. The last test leaves
 * the fake aside and starts a real shell process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "base/update_error.h"
#include "pe_file.h"
#include "platform/process_start.h"
#include "platform/version_record.h"
#include "support/temp_dir.h"
#include "updates/installation.h"
#include "updates/sha256.h"
#include "updates/version_check.h"

namespace tarnwick {
namespace {

using platform::RegistryView;

// Registry, process start and the running copy as a test scripts them.
class ScriptedFacilities : public InstallerFacilities {
public:
    // A view without an entry reads as not registered, while an entry holding an empty string is
    // returned as it is. Tests rely on both.
    std::map<RegistryView, std::string> registry;
    std::optional<std::filesystem::path> running_folder;
    // Makes start throw a std::system_error, the kind of failure the launch has to turn into its
    // own message.
    bool start_fails = false;
    struct Start {
        std::filesystem::path program;
        std::vector<std::string> arguments;
        std::filesystem::path folder;
    };
    // Mutable because start is const in the interface but still has to record each call.
    mutable std::vector<Start> starts;

    std::optional<std::string> install_location(RegistryView view) const override {
        const auto found = registry.find(view);
        if (found == registry.end()) return std::nullopt;
        return found->second;
    }
    std::optional<std::filesystem::path> application_folder() const override { return running_folder; }
    platform::ProcessId process_id() const override { return 4242; }
    // The failure is thrown before the call is recorded, so an empty starts list means that no
    // start succeeded, not that none was tried.
    platform::ProcessId start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& folder) const override {
        if (start_fails) throw std::system_error(std::make_error_code(std::errc::permission_denied));
        starts.push_back({program, arguments, folder});
        return 777;
    }
    // Reads the file for real, which is why the launch tests have to write files that carry a
    // genuine version resource.
    std::optional<std::string> version_record(const std::filesystem::path& file) const override {
        return platform::read_version_record(file);
    }
};

class InstallerTest : public ::testing::Test {
protected:
    InstallerTest() {
        std::filesystem::create_directories(app);
        touch(app / "Tarnwick.exe");
    }

    // The temporary stream closes at the end of the statement, so the file is complete when the
    // call returns.
    static void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

    // Gives an empty string when nothing is thrown. Only UpdateError is caught: a
    // std::system_error that leaks out of the tested code escapes from here and fails the test.
    std::string message_of(const std::function<void()>& action) {
        try {
            action();
            return "";
        } catch (const UpdateError& error) {
            return error.what();
        }
    }

    // A verified download of an installer whose product version is `product`.
    Download installer(const std::string& release_version, const VersionNumbers& product) {
        // The record is built from the release version and then only its product version is
        // replaced, so a test can make these two disagree while the rest stays consistent.
        VersionRecordContent content = program_version_record(release_version, "Tarnwick Setup");
        content.product_version = product;
        const std::string bytes = testing::pe_file_with_version(build_version_resource(content));
        std::filesystem::create_directories(dir / "download-1");
        const auto path = dir / "download-1" / ("TarnwickSetup-" + release_version + ".exe");
        std::ofstream(path, std::ios::binary) << bytes;
        // Size and digest are taken from the same bytes that were written, so the integrity check
        // passes and a refusal must come from a later rule. Calls with the same release version
        // overwrite one file, which leaves an earlier Download with a stale digest.
        Sha256 digest;
        digest.add(bytes.data(), bytes.size());
        return Download{Release{release_version, "", "https://x/TarnwickUpdates/TarnwickSetup.exe",
                                digest.hex(), bytes.size()},
                        path};
    }

    // Must stay declared before app, whose initializer calls dir.path(); members are built in the
    // order of declaration.
    testing::TempDir dir;
    // Made canonical so that it equals the folder find_installation reports even if the temporary
    // directory is reached through a link.
    std::filesystem::path app = std::filesystem::weakly_canonical(dir.path()) / "Tarnwick App";
    ScriptedFacilities system;
};

TEST_F(InstallerTest, FindsInstalledPortableAndRefusedCopies) {
    // With no registration in either view, a folder that holds the program counts as portable, the
    // true in the second field.
    EXPECT_EQ(find_installation(app, system), (Installation{app, true}));

    // A trailing slash in the registered path must not make it a different folder.
    system.registry[RegistryView::bits64] = app.string() + "/";
    EXPECT_EQ(find_installation(app, system), (Installation{app, false}));
    // One matching view is enough: the other may name another folder, and below the match comes
    // from the 32-bit view alone.
    system.registry[RegistryView::bits32] = (dir / "elsewhere").string();
    EXPECT_EQ(find_installation(app, system), (Installation{app, false}));
    system.registry[RegistryView::bits32] = app.string();
    system.registry.erase(RegistryView::bits64);
    EXPECT_EQ(find_installation(app, system), (Installation{app, false}));

    // A link to the folder is the folder.
    std::filesystem::create_directory_symlink(app, dir / "link");
    EXPECT_EQ(find_installation(dir / "link", system), (Installation{app, false}));
}

TEST_F(InstallerTest, RefusalsAndTheirMessages) {
    // Neither a relative nor an empty registry value counts as a registration of this folder. The
    // uninstaller file then shows that the copy was installed, so it is refused instead of being
    // taken for portable as in the previous test.
    system.registry[RegistryView::bits32] = "relative/path";
    system.registry[RegistryView::bits64] = "";
    touch(app / "unins000.exe");
    EXPECT_EQ(
        message_of([&] { find_installation(app, system); }),
        "This installation is not registered for the current Windows user. Run its setup file to repair it.");

    const auto empty = dir / "empty";
    std::filesystem::create_directories(empty);
    // Registration alone is not enough; the folder must also contain Tarnwick.exe.
    system.registry[RegistryView::bits32] = empty.string();
    EXPECT_EQ(message_of([&] { find_installation(empty, system); }),
              "The application file is missing. Run the downloaded setup file to repair the installation.");

    EXPECT_EQ(message_of([&] { find_installation(std::nullopt, system); }),
              "Run the installed or portable application to install updates. Source copies are updated "
              "separately.");
    // Without an explicit folder the running copy's folder is used. The uninstaller file is still
    // there, but a matching registration now makes the copy acceptable.
    system.running_folder = app;
    system.registry[RegistryView::bits32] = app.string();
    EXPECT_EQ(find_installation(std::nullopt, system), (Installation{app, false}));
}

TEST_F(InstallerTest, ArgumentsInTheirOrder) {
    // The whole vector is compared, so order counts as well as content. The indexes 6 and 7 used
    // below are the process id and the portable flag in this list.
    const std::vector<std::string> expected = {
        "/SILENT",           "/SP-",        "/NORESTART",  "/NOCLOSEAPPLICATIONS", "/NORESTARTAPPLICATIONS",
        "/AUPHONICUPDATE=1", "/WAITPID=99", "/PORTABLE=1", "/DIR=" + app.string()};
    EXPECT_EQ(installer_arguments({app, true}, 99, system), expected);
    // Without a given process id the argument falls back to the facilities' own, 4242 in the fake.
    const auto installed = installer_arguments({app, false}, std::nullopt, system);
    EXPECT_EQ(installed[6], "/WAITPID=4242");
    EXPECT_EQ(installed[7], "/PORTABLE=0");

    // Beside the relative path, each value adds one character to a good path: a quotation mark, a
    // carriage return, a line feed or a NUL. The NUL needs an explicit length, since a plain
    // literal would end before it.
    for (const auto& bad : {std::string("relative"), app.string() + "\"", app.string() + "\r",
                            app.string() + "\nX", app.string() + std::string("\0", 1)}) {
        EXPECT_EQ(message_of([&] {
                      installer_arguments({bad, true}, 1, system);
                  }),
                  "The application folder is not valid.");
    }
}

TEST_F(InstallerTest, LaunchStartsTheVerifiedInstaller) {
    const Download download = installer("2.7.0", {2, 7, 0, 0});
    // No process id is passed, so the arguments expected below carry the fake's 4242.
    const auto pid = launch_installer(download, find_installation(app, system), system);
    EXPECT_EQ(pid, 777);
    ASSERT_EQ(system.starts.size(), 1u);
    EXPECT_EQ(system.starts[0].program, download.path);
    EXPECT_EQ(system.starts[0].folder, download.path.parent_path());
    EXPECT_EQ(system.starts[0].arguments, installer_arguments({app, true}, 4242, system));
}

TEST_F(InstallerTest, LaunchRefusesAndStartsNothing) {
    const char* const wrong_setup =
        "The downloaded setup version does not match the update information. Nothing has been installed.";
    const Installation portable{app, true};
    EXPECT_EQ(message_of([&] {
                  launch_installer(installer("2.7.0", {2, 7, 0, 1}), portable, system);
              }),
              wrong_setup);
    EXPECT_EQ(message_of([&] {
                  launch_installer(installer("2.7.0", {2, 6, 0, 0}), portable, system);
              }),
              wrong_setup);

    // Writes over the mismatched file of the same name. From here on the download is good until
    // bytes are appended to it, so each refusal in between has another cause.
    const Download download = installer("2.7.0", {2, 7, 0, 0});
    // Registered between the check and the hand-off.
    system.registry[RegistryView::bits64] = app.string();
    EXPECT_EQ(message_of([&] { launch_installer(download, portable, system); }),
              "The application folder has changed. Check for updates again.");
    // Unregistered again, now against an installed copy.
    system.registry.clear();
    EXPECT_EQ(message_of([&] {
                  launch_installer(download, {app, false}, system);
              }),
              "The application folder has changed. Check for updates again.");
    // A folder whose name holds a double quotation mark never reaches a process.
    const auto quoted = dir / "bad\"name";
    std::filesystem::create_directories(quoted);
    touch(quoted / "Tarnwick.exe");
    EXPECT_EQ(message_of([&] { launch_installer(download, find_installation(quoted, system), system); }),
              "The application folder is not valid.");

    // All checks pass here and the start itself fails; the std::system_error must come out as an
    // UpdateError.
    system.start_fails = true;
    EXPECT_EQ(message_of([&] { launch_installer(download, portable, system); }),
              "The update could not start. Nothing has been installed. Please try again.");

    // Four extra bytes change both size and digest. start_fails is still set, yet the verification
    // message is expected, which shows that the file is checked before a start is tried.
    std::ofstream(download.path, std::ios::binary | std::ios::app) << "tail";
    EXPECT_EQ(message_of([&] { launch_installer(download, portable, system); }),
              "The downloaded installer did not pass verification. Check for updates again to download a "
              "fresh copy.");
    EXPECT_TRUE(system.starts.empty());

    // A file that is no PE file at all.
    const std::string bytes = "MZ but nothing more";
    const auto path = dir / "plain.exe";
    std::ofstream(path, std::ios::binary) << bytes;
    Sha256 digest;
    digest.add(bytes.data(), bytes.size());
    // Size and digest are correct for these bytes, so the file passes verification and is refused
    // for having no readable version.
    const Download plain{Release{"2.7.0", "", "", digest.hex(), bytes.size()}, path};
    // Lets a start succeed again, so that a wrongly allowed launch would show up in starts.
    system.start_fails = false;
    EXPECT_EQ(message_of([&] { launch_installer(plain, portable, system); }), wrong_setup);
    EXPECT_TRUE(system.starts.empty());
}

TEST(StartProcess, PassesArgumentsAsTheyAreInTheFolderWithoutOurFiles) {
    testing::TempDir dir;
    const auto output = dir / "out.txt";
    // A descriptor of ours that must not reach the child.
    std::ofstream held(dir / "held.txt");
    // After -c, "sh" becomes $0, the output path $1 and the last text $2. The script writes three
    // lines: the working folder, $2 unchanged, and the number of descriptors open in ls.
    const auto pid = platform::start_process(
        "/bin/sh",
        {"-c", "pwd > \"$1\"; printf '%s\\n' \"$2\" >> \"$1\"; ls /proc/self/fd | wc -l >> \"$1\"", "sh",
         output.string(), "/DIR=a \"quoted\" $HOME; folder"},
        dir.path());
    EXPECT_GT(pid, 0);
    std::string text;
    // The child runs on its own and writes line by line, so the file is read again until it has
    // three line breaks. The sleeps add up to about five seconds at most, after which the
    // comparison below fails on whatever was read.
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(output);
        text.assign(std::istreambuf_iterator<char>(in), {});
        if (std::count(text.begin(), text.end(), '\n') == 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Standard streams plus the one ls opens to read the folder.
    EXPECT_EQ(text,
              std::filesystem::canonical(dir.path()).string() + "\n/DIR=a \"quoted\" $HOME; folder\n4\n");
    // A program that does not exist must be reported to the caller as an exception, not be lost in
    // the child.
    EXPECT_THROW(platform::start_process(dir / "missing", {}, dir.path()), std::system_error);
}

}  // namespace
}  // namespace tarnwick
