#pragma once
// The lock that keeps a second scheduler off a script: a file in the state
// folder held with flock, so that the kernel drops it with its process and a
// crash leaves none behind.

#include <string>

#include "platform/platform.h"
#include "platform/posix/state_files.h"

namespace qv::posix {

class ScriptLockFile {
  public:
    ScriptLockFile() = default;
    ScriptLockFile(const ScriptLockFile&) = delete;
    ScriptLockFile& operator=(const ScriptLockFile&) = delete;
    // Moved, the lock goes with the object (a test's platform made afresh).
    ScriptLockFile(ScriptLockFile&& other) noexcept;
    ScriptLockFile& operator=(ScriptLockFile&& other) noexcept;
    // Released only by the end of the process in the product; a test's
    // platform lets it go with the object.
    ~ScriptLockFile();

    // Takes the lock of the script (the file "<real path>.lock" in the state
    // folder) and writes this process's number into it; a lock held already
    // by this object is kept. Held: the number read from the file.
    platform::ScriptLock take(const std::string& dosPath, const EnvironmentLookup& environment);

  private:
    int fd_ = -1;
};

} // namespace qv::posix
