#pragma once
// The terminal's strings: its description loaded once, its capabilities as
// bytes to send, and the bytes prepared for the moves between the screen and
// the shell. Apart from the terminal's modes, so that a signal handler and
// the writer share them.

#include <cstdint>
#include <string>

namespace qv::posix {

// Whether the terminal's description has the string capability.
bool capabilityPresent(const char* name);
// The terminal's description, loaded on the first call: whether it can
// address the cursor at all, and how many colours it has (-1 when unusable).
// It stays loaded until releaseDescription: the first clearing, the screen
// and the keys all read it.
int probedColours();
// Frees the loaded description; the next probedColours loads it again.
void releaseDescription();
// A capability's text as the description holds it (a key's sequence);
// empty where the terminal lacks it.
std::string capabilityText(const char* name);
// A capability's text, its parameters filled in, as the bytes to send.
std::string formatted(const char* text);
// The named capability as bytes to send; empty where the terminal lacks it.
std::string capability(const char* name);

// Alt as Esc before the key while the screen is shown (a stock xterm sends
// Alt-x as an 8-bit meta character); saved first and put back on leaving.
inline constexpr const char* kMetaSendsEscape = "\033[?1036s\033[?1036h";
inline constexpr const char* kMetaBack = "\033[?1036r";

// What a command may have left that would spoil the screen or the shell:
// attributes, the line-drawing set in G0 or shifted in, mouse reporting,
// autowrap off.
std::string scrubBytes();
// Into the screen's modes: the alternate screen (where `alternate`), the
// line-drawing set made ready, the keypad's mode that the key sequences of
// the description need, the cursor hidden, Alt as Esc.
std::string enterScreenBytes(bool alternate);
// What leaving the screen sends, prepared for a handler that may only write:
// plain attributes, the cursor, the keypad's normal mode, the normal screen
// (where `alternate`; else the rows erased); then the meta keys and what a
// command may have left, as on every end.
std::string leaveScreenBytes(bool alternate);
// Every row of the terminal blank in its default colours, each erased on its
// own, the cursor home: GNU screen and tmux keep a screen erased whole (ED,
// clear) in their scrollback, but not one erased row by row.
std::string eraseRowsBytes();
// Mouse reporting on (button presses and the wheel, in SGR form where the
// terminal can) or off.
std::string mouseBytes(bool on);
// The clearing: from the last row, as many line feeds as the terminal has
// rows scroll everything shown into the scrollback; then the cursor home.
std::string clearingBytes();

// Writes all of the bytes, across interruptions; gives up on an error.
void writeAll(int fd, const std::string& bytes);
// Lets the terminal take in what was sent before the next write: xterm drops
// lines of its scrollback when a switch of the alternate screen and
// scrolling reach it in one read.
void settleOutput();
// The same, with the pause left to whoever writes next: sends what was
// written on, and gives the monotonic instant (ns) before which the next
// write must not come. waitSettled waits out what is left of it.
int64_t drainOutput();
void waitSettled(int64_t untilNs);

} // namespace qv::posix
