#include "screen/pick_list.h"
namespace qv {
PickList::PickList(platform::Platform& platform, TextScreen& screen) : platform_(platform), screen_(screen) {}
uint16_t PickList::runPickList(const TaskList*, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                               const PickCallback&, uint16_t, uint16_t, uint16_t) { return 0; }
uint16_t PickList::readKeyNoWait() { return 0; }
uint16_t PickList::keyWaiting() { return 0; }
uint16_t PickList::readKey() { return 0; }
} // namespace qv
