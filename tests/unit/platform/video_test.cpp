/*
 * Checks that scrolling a window of the text screen moves only the cells inside it and blanks the
 * rows it opens with the given attribute. Letters that name their row show where each one went.
 */
#include <gtest/gtest.h>

#include "platform/video.h"

namespace {

using qv::platform::Video;

void fillRows(Video& video) {
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            video.putCell(row, column, static_cast<uint8_t>('A' + row), 0x1F);
        }
    }
}

TEST(Video, ScrollUpMovesWindowAndBlanksOpenedRows) {
    Video video;
    fillRows(video);
    video.scrollWindow(true, 4, 3, 17, 43, 1, 0x1E);
    // Both window edges are inclusive: row 5 moves to 4, row 17 to 16, and column 43 moves along.
    EXPECT_EQ(video.charAt(4, 3), 'A' + 5);
    EXPECT_EQ(video.charAt(16, 43), 'A' + 17);
    EXPECT_EQ(video.charAt(17, 3), ' ');
    EXPECT_EQ(video.attrAt(17, 43), 0x1E);
    EXPECT_EQ(video.charAt(4, 2), 'A' + 4); // outside the window
    EXPECT_EQ(video.charAt(4, 44), 'A' + 4);
}

TEST(Video, ScrollDownAndZeroRowsBlanksWindow) {
    Video video;
    fillRows(video);
    video.scrollWindow(false, 4, 3, 17, 43, 1, 0x1E);
    EXPECT_EQ(video.charAt(5, 3), 'A' + 4);
    EXPECT_EQ(video.charAt(4, 3), ' ');
    // A count of zero blanks the whole window.
    video.scrollWindow(true, 4, 3, 17, 43, 0, 0x07);
    for (int row = 4; row <= 17; ++row) {
        EXPECT_EQ(video.charAt(row, 10), ' ');
        EXPECT_EQ(video.attrAt(row, 10), 0x07);
    }
    EXPECT_EQ(video.charAt(18, 10), 'A' + 18);
}

} // namespace
