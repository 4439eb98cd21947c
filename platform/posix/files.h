#pragma once
// Files reached through DOS-form paths.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace qv::posix {

// A drive prefix is dropped, "\" separates directories, and each part is
// matched to an existing entry exactly or else without regard to the case of
// any letter of the locale's encoding (the first in byte order); a part that
// does not exist keeps its letters.
std::string mapDosPath(const std::string& dosPath);
// The folder a path names its file in: "." for a bare name, "/" at the root.
std::string folderOf(const std::string& path);
// Whether an ordinary file (not hidden, not a directory) of that name exists.
bool findFile(const std::string& dosPath);
// Looked at without opening it, so that a FIFO in its place never blocks;
// anything but an ordinary file counts as none.
bool fileIdentity(const std::string& dosPath, platform::FileIdentity& identity);
// Only an ordinary file is opened; anything else (a FIFO, a device, a
// socket) cannot be, at once.
std::unique_ptr<platform::FileReader> openFile(const std::string& dosPath);
// The whole file, through openFile.
bool readFile(const std::string& dosPath, std::string& bytes);
// Whether a user other than root can change the ordinary file or put another
// in its place: the file, the folder it is named in or, for a link, the
// folder of the file it leads to belongs to another user or can be written
// by group or others. False when there is no such file.
bool writableByOthers(const std::string& dosPath);
// Whether a user other than root can change the log book or put another
// in its place: an ordinary file as for writableByOthers; one not there yet
// when its folder belongs to another or is open to group or others; never a
// device (/dev/null).
bool logBookWritableByOthers(const std::string& dosPath);
// The bytes in one write, whole or not at all; never waits for a reader.
// Only into an ordinary file or a character device, and never through a
// symbolic link that a user other than ours or root owns.
bool appendToFile(const std::string& dosPath, const std::string& bytes);
// A new file in the current directory written whole and renamed over the
// name, so that a link or a reader there never sees half of it.
bool writeWholeFile(const std::string& name, const std::string& bytes);
// After an O_APPEND write on fd that came out short (a full disk, the
// file-size limit) with `written` bytes: cuts them off again, but only while
// they are still the last in the file. What another writer appended since,
// and everything before, stays as it is.
void takeBackShortWrite(int fd, std::size_t written);
// The bytes in one write on an O_APPEND descriptor, retried after a signal;
// a short write is taken back. False with the system's error (ENOSPC for a
// short one).
bool writeWholeLine(int fd, const std::string& bytes, int& error);

} // namespace qv::posix
