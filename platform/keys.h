#pragma once
// The keyboard's words, once for every floor: the PC's character codes and
// scan codes as the keyboard delivers them, and the key codes the pick-list
// reads (a character, or 8000h + the scan code for a key without one).

#include <cstdint>

namespace qv::keys {

// Characters of keys.
inline constexpr uint8_t kBackspaceChar = 8;
inline constexpr uint8_t kTabChar = 9;
inline constexpr uint8_t kCtrlLChar = 12; // repaints; no key
inline constexpr uint8_t kEnterChar = 13;
inline constexpr uint8_t kEscChar = 27;

// PC scan codes.
namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kAltO = 0x18;
inline constexpr uint8_t kAltP = 0x19;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kAltX = 0x2D;
inline constexpr uint8_t kF1 = 0x3B; // F1-F10: 3Bh-44h
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPageUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPageDown = 0x51;
inline constexpr uint8_t kInsert = 0x52;
inline constexpr uint8_t kDelete = 0x53;
inline constexpr uint8_t kShiftF1 = 0x54;
inline constexpr uint8_t kCtrlF1 = 0x5E;
inline constexpr uint8_t kAltF1 = 0x68; // Alt-F4 6Bh
inline constexpr uint8_t kF11 = 0x85;   // F12 86h
inline constexpr uint8_t kShiftF11 = 0x87;
inline constexpr uint8_t kCtrlF11 = 0x89;
inline constexpr uint8_t kAltF11 = 0x8B;
// Alt with a cursor-block key: the plain scan code + 50h on the PC's
// enhanced keyboard (Alt-Home 97h ... Alt-Del A3h).
inline constexpr uint8_t kAltCursorOffset = 0x50;
// The letters a-z.
inline constexpr uint8_t kLetter[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
} // namespace scan

// The pick-list's key codes.
inline constexpr uint16_t kExtended = 0x8000; // + the scan code of a key without a character
inline constexpr uint16_t kTab = kTabChar;
inline constexpr uint16_t kEnter = kEnterChar;
inline constexpr uint16_t kEsc = kEscChar;
inline constexpr uint16_t kHome = kExtended | scan::kHome;
inline constexpr uint16_t kUp = kExtended | scan::kUp;
inline constexpr uint16_t kPgUp = kExtended | scan::kPageUp;
inline constexpr uint16_t kEnd = kExtended | scan::kEnd;
inline constexpr uint16_t kDown = kExtended | scan::kDown;
inline constexpr uint16_t kPgDn = kExtended | scan::kPageDown;
inline constexpr uint16_t kAltX = kExtended | scan::kAltX;
inline constexpr uint16_t kAltF4 = kExtended | (scan::kAltF1 + 3);
// A mouse report, in the key stream as a code no key has; the report itself
// waits beside it (PickList::mouseReport).
inline constexpr uint16_t kMouse = 0x0100;

} // namespace qv::keys
