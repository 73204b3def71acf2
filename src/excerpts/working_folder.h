#pragma once

#include <filesystem>
#include <string>

namespace tarnwick {

// A new, uniquely named folder in the system's temporary folder, removed with
// everything in it when the object goes. Throws AuphonicError when it cannot
// be made. Any thread; not copyable.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& prefix);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace tarnwick
