// The changed cells as the bytes a terminal takes: places, attributes,
// glyphs. Apart from the writer, which knows the terminal, so that each byte
// is tested from named codes alone.
#include "platform/posix/cell_writer.h"

#include "platform/posix/code_page.h"

namespace qv::posix {

void appendCellBytes(std::string& bytes, const CellCodes& codes, const CellChange* changes,
                     std::size_t count, int endY, int endX) {
    if (count == 0) {
        return;
    }
    int attribute = -1; // -1: normal
    int y = -1;         // where the terminal's cursor stands; -1 unknown
    int x = -1;
    bool lineSet = false; // the line-drawing set is on
    const auto lineSetOff = [&] {
        if (lineSet) {
            bytes += codes.lineSetOff;
            lineSet = false;
        }
    };
    const auto toNormal = [&] {
        if (attribute >= 0) {
            // The way to normal may reset the character set as well: it is
            // left first, so that its state is known.
            lineSetOff();
            bytes += codes.normal;
            attribute = -1;
        }
    };
    const auto moveTo = [&](int toY, int toX) {
        const int right = toX - x;
        const std::string* forward = nullptr;
        if (toY == y && x >= 0 && right > 0 &&
            static_cast<std::size_t>(right) < codes.forward.size() &&
            !codes.forward[static_cast<std::size_t>(right)].empty()) {
            forward = &codes.forward[static_cast<std::size_t>(right)];
            if (forward->size() < codes.shortestAddress) {
                bytes += *forward;
                return;
            }
        }
        const std::string& address = codes.address(toY, toX);
        bytes += forward && forward->size() < address.size() ? *forward : address;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const CellChange& change = changes[i];
        const bool lastCell = change.y == codes.lines - 1 && change.x == codes.columns - 1;
        if (lastCell && codes.lastCellScrolls && codes.wrapOff.empty()) {
            continue; // drawing it would scroll the whole terminal
        }
        if (change.y != y || change.x != x) {
            if (!codes.moveInAttributes) {
                toNormal();
            }
            moveTo(change.y, change.x);
        }
        if (change.attribute != attribute) {
            if (attribute < 0 || !codes.coloursOnly[static_cast<std::size_t>(attribute)] ||
                !codes.setsColours[change.attribute]) {
                toNormal();
            }
            bytes += codes.attribute[change.attribute];
            attribute = change.attribute;
        }
        // Autowrap off for the terminal's last cell, so that it does not scroll.
        const bool unwrapped = lastCell && codes.lastCellScrolls;
        if (unwrapped) {
            bytes += codes.wrapOff;
        }
        const char line = codes.utf8 ? '\0' : codes.lineSet[change.character];
        if (line != '\0') {
            if (!lineSet) {
                bytes += codes.lineSetOn;
                lineSet = true;
            }
            bytes += line;
        } else {
            lineSetOff();
            appendTerminalChar(bytes, change.character, codes.utf8);
        }
        if (unwrapped) {
            bytes += codes.wrapOn;
        }
        y = change.y;
        // In the last column the cursor waits to wrap: its place is the
        // terminal's to decide.
        x = change.x + 1 < codes.columns ? change.x + 1 : -1;
    }
    toNormal();
    lineSetOff();
    if (endY != kCursorAnywhere && (endY != y || endX != x)) {
        moveTo(endY, endX);
    }
}

} // namespace qv::posix
