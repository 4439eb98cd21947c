#include "screen/screen_saver.h"
namespace qv {
ScreenSaver::ScreenSaver(platform::Platform& platform, TextScreen& screen, LiveFields& fields,
                         const Settings& settings, ProgramExit& exit)
    : platform_(platform), screen_(screen), fields_(fields), settings_(settings), exit_(exit) {}
void ScreenSaver::toggleScreenSaver() {}
void ScreenSaver::saveScreen() {}
void ScreenSaver::restoreScreen() {}
void ScreenSaver::restoreScreenKeep() {}
void ScreenSaver::implodeClear(uint16_t, int, int, int, int, uint8_t, uint8_t) {}
} // namespace qv
