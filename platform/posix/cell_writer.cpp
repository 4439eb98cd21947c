/*
 * Builds the terminal bytes for a list of changed cells, tracking the cursor and attribute they
 * leave behind so that moves and attribute codes are added only where needed. The terminal must
 * start in normal attributes. Neighbouring cells given left to right need no move between them.
 */
#include "platform/posix/cell_writer.h"

#include "platform/posix/code_page.h"

namespace qv::posix {

bool needsLineSet(uint8_t code, bool utf8) {
    return !utf8 && cp437Narrow(code).line != LineGlyph::None;
}

void appendCellBytes(std::string& bytes, const CellCodes& codes, const CellChange* changes,
                     std::size_t count, int endY, int endX) {
    if (count == 0) {
        return;
    }
    int attribute = -1; // -1: normal
    int y = -1;         // where the terminal's cursor stands; -1 unknown
    int x = -1;
    const auto toNormal = [&] {
        if (attribute >= 0) {
            bytes += codes.normal;
            attribute = -1;
        }
    };
    const auto moveTo = [&](int toY, int toX) {
        const std::string& address = codes.address(toY, toX);
        const int right = toX - x;
        // The relative move needs a known column on the same row and must be shorter than the
        // address.
        if (toY == y && x >= 0 && right > 0 &&
            static_cast<std::size_t>(right) < codes.forward.size()) {
            const std::string& forward = codes.forward[static_cast<std::size_t>(right)];
            if (!forward.empty() && forward.size() < address.size()) {
                bytes += forward;
                return;
            }
        }
        bytes += address;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const CellChange& change = changes[i];
        if (change.y != y || change.x != x) {
            if (!codes.moveInAttributes) {
                toNormal();
            }
            moveTo(change.y, change.x);
        }
        if (change.attribute != attribute) {
            // Attribute codes build on normal. The step back is skipped only when the old
            // attribute set nothing but colours and the new one replaces both; otherwise bold or
            // blink could linger.
            if (attribute < 0 || !codes.coloursOnly[static_cast<std::size_t>(attribute)] ||
                !codes.setsColours[change.attribute]) {
                toNormal();
            }
            bytes += codes.attribute[change.attribute];
            attribute = change.attribute;
        }
        appendTerminalChar(bytes, change.character, codes.utf8);
        y = change.y;
        // In the last column the cursor waits to wrap: its place is the
        // terminal's to decide.
        x = change.x + 1 < codes.columns ? change.x + 1 : -1;
    }
    toNormal();
    // After a glyph in the last column x is -1, so the cursor is addressed anew even if endX is
    // that column.
    if (endY != y || endX != x) {
        moveTo(endY, endX);
    }
}

} // namespace qv::posix
