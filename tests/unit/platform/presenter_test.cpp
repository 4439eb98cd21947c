#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/presenter.h"
#include "platform/video.h"

namespace {

using qv::platform::Video;
using qv::posix::Placement;
using qv::posix::Presenter;
using qv::posix::sizeNotice;

// A terminal of a size that keeps what it was sent: each cell's character
// and attribute (0 where erased to the terminal's own colours), the rows of
// text, the cursor.
struct RecordingSurface : qv::posix::Surface {
    RecordingSurface(int lines, int columns)
        : lines_(lines), columns_(columns),
          cells(static_cast<std::size_t>(lines), std::string(static_cast<std::size_t>(columns), '?')),
          attributes(static_cast<std::size_t>(lines),
                     std::vector<uint8_t>(static_cast<std::size_t>(columns), 0xEE)) {}
    int lines() const override { return lines_; }
    int columns() const override { return columns_; }
    bool utf8() const override { return true; }
    void present(const qv::posix::Frame& frame) override {
        ++frames;
        last.assign(frame.cells, frame.cells + frame.count);
        if (frame.erase) {
            for (int y = 0; y < lines_; ++y) {
                cells[y].assign(static_cast<std::size_t>(columns_), ' ');
                attributes[y].assign(static_cast<std::size_t>(columns_), 0);
            }
            texts.clear();
        }
        if (frame.notice) {
            texts = *frame.notice;
        }
        for (const qv::posix::CellChange& change : last) {
            cells[change.y][change.x] = static_cast<char>(change.character);
            attributes[change.y][change.x] = change.attribute;
        }
        if (frame.showCursor >= 0) {
            cursorVisible = frame.showCursor;
        }
        if (frame.cursorVisible) {
            cursor = {frame.cursorY, frame.cursorX};
        }
    }
    // Row y from column x, n cells: the characters and the attributes.
    std::string text(int y, int x, int n = 80) const { return cells[y].substr(x, n); }
    std::vector<uint8_t> attrs(int y, int x, int n = 80) const {
        return {attributes[y].begin() + x, attributes[y].begin() + x + n};
    }

    int lines_;
    int columns_;
    std::vector<std::string> cells;
    std::vector<std::vector<uint8_t>> attributes;
    std::vector<std::string> texts;
    std::vector<qv::posix::CellChange> last; // the cells of the last frame
    int frames = 0;
    int cursorVisible = -1;
    std::pair<int, int> cursor{-1, -1};
};

// Video row `row` as the terminal shows it: characters and attributes.
std::string videoText(const Video& video, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
        text += static_cast<char>(video.charAt(row, column));
    }
    return text;
}
std::vector<uint8_t> videoAttrs(const Video& video, int row) {
    std::vector<uint8_t> attrs;
    for (int column = 0; column < 80; ++column) {
        attrs.push_back(video.attrAt(row, column));
    }
    return attrs;
}

// Each row's first cell names the row: 'A' for row 0 to 'Y' for row 24.
Video namedRows() {
    Video video;
    for (int row = 0; row < qv::platform::kScreenRows; ++row) {
        for (int column = 0; column < 80; ++column) {
            video.putCell(row, column, static_cast<uint8_t>(column == 0 ? 'A' + row : ' '),
                          static_cast<uint8_t>(column == 0 ? 0x1F : 0x07));
        }
    }
    video.setCursorShape(qv::platform::kHiddenCursorShape);
    return video;
}

TEST(Presenter, PlacesTheScreenOnEachSizeBothWays) {
    struct Case {
        int lines, columns;
        int originRow, originColumn;
        int droppedRow; // the video row left out; -1 none, 99 all (the notice)
    };
    const Case cases[] = {
        {25, 80, 0, 0, -1}, {27, 100, 1, 10, -1}, {24, 80, 0, 0, 23},
        {25, 79, 0, 0, 99}, {23, 80, 0, 0, 99},   {40, 81, 7, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.columns) + "x" + std::to_string(k.lines));
        RecordingSurface surface(k.lines, k.columns);
        Presenter presenter(surface);
        const Video video = namedRows();
        presenter.present(video);
        const Placement& placement = presenter.placement();
        if (k.droppedRow == 99) {
            EXPECT_EQ(placement.fit, Placement::Fit::TooSmall);
            EXPECT_TRUE(surface.last.empty());
            ASSERT_FALSE(surface.texts.empty());
            EXPECT_NE(surface.texts.front().find("qvtakt needs"), std::string::npos);
            for (int y = 0; y < k.lines; ++y) {
                EXPECT_EQ(placement.videoRow(y), -1) << y;
                EXPECT_EQ(surface.text(y, 0, k.columns), std::string(k.columns, ' ')) << y;
            }
            continue;
        }
        EXPECT_TRUE(surface.texts.empty());
        EXPECT_EQ(placement.originRow, k.originRow);
        EXPECT_EQ(placement.originColumn, k.originColumn);
        std::vector<bool> shows(static_cast<std::size_t>(k.lines), false);
        for (int row = 0; row < qv::platform::kScreenRows; ++row) {
            const int y = placement.terminalRow(row);
            if (row == k.droppedRow) {
                EXPECT_EQ(y, -1);
                continue;
            }
            ASSERT_GE(y, 0) << row;
            shows[static_cast<std::size_t>(y)] = true;
            EXPECT_EQ(surface.text(y, k.originColumn), videoText(video, row)) << row;
            EXPECT_EQ(surface.attrs(y, k.originColumn), videoAttrs(video, row)) << row;
            // A click on the terminal's row finds the video row it shows.
            EXPECT_EQ(placement.videoRow(y), row) << y;
        }
        // Around the screen the terminal is erased, in its own colours.
        for (int y = 0; y < k.lines; ++y) {
            const std::string left = surface.text(y, 0, k.originColumn);
            EXPECT_EQ(left, std::string(left.size(), ' ')) << y;
            if (!shows[static_cast<std::size_t>(y)]) {
                EXPECT_EQ(surface.attrs(y, 0, k.columns), std::vector<uint8_t>(k.columns, 0)) << y;
            }
        }
        EXPECT_EQ(placement.videoColumn(k.originColumn), 0);
        EXPECT_EQ(placement.videoColumn(k.originColumn + 79), 79);
        EXPECT_EQ(placement.videoColumn(k.originColumn - 1), -1);
        EXPECT_EQ(placement.videoColumn(k.originColumn + 80), -1);
        EXPECT_EQ(placement.videoRow(k.originRow - 1), -1);
    }
}

TEST(Presenter, SendsOnlyWhatChangedAndNothingWhenNothingDid) {
    RecordingSurface surface(27, 100); // centred: terminal places, not video ones
    Presenter presenter(surface);
    Video video = namedRows();
    presenter.present(video);
    ASSERT_EQ(surface.frames, 1);
    presenter.present(video);
    EXPECT_EQ(surface.frames, 1) << "nothing changed, nothing sent";

    // The clock's second: two cells, one of them written again as it was.
    video.putCell(3, 7, 'x', 0x1F);
    video.putCell(3, 8, ' ', 0x07);
    video.putCell(5, 2, 'y', 0x4E);
    presenter.present(video);
    ASSERT_EQ(surface.frames, 2);
    ASSERT_EQ(surface.last.size(), 2u) << "only the changed cells";
    for (int row = 0; row < qv::platform::kScreenRows; ++row) {
        EXPECT_EQ(surface.text(row + 1, 10), videoText(video, row)) << row;
        EXPECT_EQ(surface.attrs(row + 1, 10), videoAttrs(video, row)) << row;
    }
    // Another video memory (the saved screen's) is compared cell by cell,
    // whatever its rows' versions say.
    Video other = video;
    other.putCell(9, 9, 'z', 0x70);
    presenter.present(other);
    EXPECT_EQ(surface.text(10, 19, 1), "z");
    EXPECT_EQ(surface.last.size(), 1u);
}

// Rows are compared eight cells at a time: a change at either end of a
// stretch, two in one and a whole row are each sent cell by cell.
TEST(Presenter, EveryChangedCellOfARowIsSentWhereverItStands) {
    const std::vector<std::vector<int>> cases = {
        {0}, {7}, {8}, {15, 16}, {9, 14}, {63, 64, 72, 79}, {79},
    };
    for (const std::vector<int>& columns : cases) {
        SCOPED_TRACE(::testing::PrintToString(columns));
        RecordingSurface surface(25, 80);
        Presenter presenter(surface);
        Video video = namedRows();
        presenter.present(video);
        for (const int column : columns) {
            video.putCell(12, column, '#', 0x4E);
        }
        presenter.present(video);
        ASSERT_EQ(surface.last.size(), columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(surface.last[i].x, columns[i]);
        }
        EXPECT_EQ(surface.text(12, 0), videoText(video, 12));
        EXPECT_EQ(surface.attrs(12, 0), videoAttrs(video, 12));
    }
    // A row changed whole, as a scrolled list's rows are.
    RecordingSurface surface(25, 80);
    Presenter presenter(surface);
    Video video = namedRows();
    presenter.present(video);
    for (int column = 0; column < 80; ++column) {
        video.putCell(20, column, static_cast<uint8_t>('a' + column % 26), 0x70);
    }
    presenter.present(video);
    EXPECT_EQ(surface.last.size(), 80u);
    EXPECT_EQ(surface.text(20, 0), videoText(video, 20));
    EXPECT_EQ(surface.attrs(20, 0), videoAttrs(video, 20));
}

TEST(Presenter, ARepaintErasesWhatElseWroteAndSendsEveryCell) {
    RecordingSurface surface(25, 80);
    Presenter presenter(surface);
    Video video = namedRows();
    presenter.present(video);
    surface.cells[4] = std::string(80, '#'); // a command's background job wrote
    surface.texts = {"stray"};
    presenter.repaintNext();
    presenter.present(video);
    EXPECT_EQ(surface.last.size(), 25u * 80u);
    EXPECT_TRUE(surface.texts.empty());
    EXPECT_EQ(surface.text(4, 0), videoText(video, 4));
}

TEST(Presenter, TheCursorShowsWhereVideoMemoryHasIt) {
    RecordingSurface surface(27, 100);
    Presenter presenter(surface);
    Video video = namedRows(); // hidden
    presenter.present(video);
    EXPECT_EQ(surface.cursorVisible, 0);
    video.setCursor(19, 5);
    video.setCursorShape(qv::platform::kNormalCursorShape);
    presenter.present(video);
    EXPECT_EQ(surface.cursorVisible, 1);
    EXPECT_EQ(surface.cursor, (std::pair{20, 15}));
    // Moved alone: a presentation of its own, no cell in it.
    video.setCursor(19, 6);
    presenter.present(video);
    EXPECT_TRUE(surface.last.empty());
    EXPECT_EQ(surface.cursor, (std::pair{20, 16}));
    // Forgotten (a command had the terminal): shown again at once.
    const int frames = surface.frames;
    presenter.forgetCursor();
    surface.cursorVisible = -1;
    presenter.present(video);
    EXPECT_EQ(surface.frames, frames + 1);
    EXPECT_EQ(surface.cursorVisible, 1);
    video.setCursorShape(qv::platform::kHiddenCursorShape);
    presenter.present(video);
    EXPECT_EQ(surface.cursorVisible, 0);
}

TEST(Presenter, TooSmallShowsTheNoticeOnceAndThenNothing) {
    RecordingSurface surface(10, 40);
    Presenter presenter(surface);
    const Video video = namedRows();
    presenter.present(video);
    EXPECT_EQ(surface.texts, sizeNotice(40, true));
    EXPECT_EQ(surface.cursorVisible, 0);
    presenter.present(video);
    EXPECT_EQ(surface.frames, 1);
}

TEST(SizeNotice, TheSizeNeededIsWholeOnEveryWidth) {
    const std::string sentence = "qvtakt needs a terminal of at least 80 \u00d7 24";
    for (int columns = 20; columns < 80; ++columns) {
        SCOPED_TRACE(columns);
        const std::vector<std::string> rows = sizeNotice(columns, true);
        std::string joined;
        bool sizeInOneRow = false;
        for (const std::string& row : rows) {
            // "×" is two bytes and one column.
            const std::size_t width = row.size() - (row.find("\u00d7") != std::string::npos);
            EXPECT_LE(width, static_cast<std::size_t>(columns)) << row;
            sizeInOneRow = sizeInOneRow || row.find("80 \u00d7 24") != std::string::npos;
            joined += (joined.empty() ? "" : " ") + row;
        }
        EXPECT_TRUE(sizeInOneRow);
        // Joining the rows with single blanks must give the sentence back, so breaks fall only
        // between words and nothing is lost.
        EXPECT_EQ(joined, sentence);
        // One row where it fits, and never more than the shortest width needs.
        EXPECT_EQ(rows.size() == 1, columns >= 43);
        EXPECT_LE(rows.size(), 3u);
    }
    EXPECT_EQ(sizeNotice(79, false),
              std::vector<std::string>{"qvtakt needs a terminal of at least 80 x 24"});
}

TEST(Presenter, ScreenTextKeepsRowsUpToTheLastWithText) {
    Video video;
    video.putCell(0, 0, 'Z', 0x07);
    video.putCell(0, 1, 'D', 0x07);
    video.putCell(2, 3, 0x84, 0x07); // ä
    // Row 1 stays as an empty line because row 2 has text, while rows 3 to 24 and the blanks after
    // each row's last character are dropped. Without UTF-8, code 0x84 falls back to a plain a.
    EXPECT_EQ(Presenter::screenText(video, true), "ZD\n\n   \u00e4\n");
    EXPECT_EQ(Presenter::screenText(video, false), "ZD\n\n   a\n");
    EXPECT_EQ(Presenter::screenText(Video(), true), "");
}

} // namespace
