#pragma once
// Where what outlives the process is kept (the run journal, the lock of a
// script's scheduler): one folder, and a name there for each script.

#include <functional>
#include <string>

namespace qv::posix {

using EnvironmentLookup = std::function<std::string(const std::string&)>;

// $STATE_DIRECTORY (systemd's StateDirectory; the first of a list), else
// $XDG_STATE_HOME/qvtakt, else $HOME/.local/state/qvtakt, made when missing
// with mode 0700. Empty when there is none; reason then says why.
std::string stateFolder(const EnvironmentLookup& environment, std::string& reason);

// The script's real path (links and "." resolved, so that every name of
// one file gives one answer) with every "/" written "%", then the suffix.
// Empty when the file's folder cannot be resolved.
std::string stateFileName(const std::string& dosPath, const std::string& suffix);

// The two together: the path of that file in the state folder.
std::string stateFile(const std::string& dosPath, const std::string& suffix,
                      const EnvironmentLookup& environment, std::string& reason);

} // namespace qv::posix
