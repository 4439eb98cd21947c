#pragma once
// What the run journal asks of the system: a line appended whole, the old
// file renamed aside, the offset from UTC its times carry. Apart from the
// log book's files, whose names come in DOS form and whose rules differ.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv::posix {

// One write with O_APPEND to a file created 0600, whole or taken back; not
// through a symbolic link. size: the file's size after it.
bool appendToJournal(const std::string& path, const std::string& bytes, uint64_t& size,
                     std::string& reason);
bool renameFile(const std::string& from, const std::string& to);
// By mktime, with the daylight-saving flag left for it to decide.
int32_t utcOffsetSeconds(const platform::Date& date, const platform::TimeOfDay& time);

} // namespace qv::posix
