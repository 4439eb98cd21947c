/*
 * Makes a new directory under the system's temporary directory, turns it into the current
 * directory of the whole process, and on destruction goes back to the earlier one and deletes the
 * tree.
 */
#pragma once
// A fresh directory, the working directory for the life of one test.

#include <filesystem>
#include <random>
#include <string>

namespace qv::fake {

class TemporaryWorkingDirectory {
  public:
    explicit TemporaryWorkingDirectory(const std::string& prefix)
        : previous_(std::filesystem::current_path()) {
        std::random_device random;
        // create_directory returns false when the name is already a directory, so a collision just
        // draws another number.
        do {
            path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
        std::filesystem::current_path(path_);
    }
    ~TemporaryWorkingDirectory() {
        // Error codes instead of exceptions, since a destructor must not throw. The process leaves
        // the directory before it is deleted.
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

} // namespace qv::fake
