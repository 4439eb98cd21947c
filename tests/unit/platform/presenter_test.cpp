/*
 * Checks how a text screen is placed on terminals of several sizes and how little is sent to them
 * afterwards. Most tests draw into a Video, hand it to a Presenter built on a fake surface, and
 * read what the surface recorded. The presenter remembers what it last sent, so the order of
 * present calls matters: the first one paints afresh, later ones send differences, and tests reset
 * the counters in between. The last two tests call the notice and plain-text helpers without a
 * surface.
 */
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

// A terminal of a size that keeps the cells it was given and counts what
// the presenter sent.
struct RecordingSurface : qv::posix::Surface {
    RecordingSurface(int lines, int columns) : lines_(lines), columns_(columns) {}
    int lines() const override { return lines_; }
    int columns() const override { return columns_; }
    bool utf8() const override { return true; }
    void clear() override {
        cells.clear();
        texts.clear();
        // Clearing counts as traffic too, so a test that expects no writes also catches a needless
        // clear.
        ++writes;
    }
    // Cells are keyed by terminal line and column, not by video position, and the attribute is not
    // kept.
    void cell(int y, int x, uint8_t character, uint8_t) override {
        cells[{y, x}] = character;
        ++writes;
    }
    void text(int y, int, const std::string& text) override {
        texts[y] = text;
        ++writes;
    }
    void showCursor(bool) override { ++writes; }
    void moveCursor(int, int) override { ++writes; }
    void send() override { ++writes; }

    int lines_;
    int columns_;
    std::map<std::pair<int, int>, uint8_t> cells;
    std::map<int, std::string> texts;
    int writes = 0;
};

// Each row's first cell names the row: 'A' for row 0 to 'Y' for row 24.
Video namedRows() {
    Video video;
    for (int row = 0; row < qv::platform::kScreenRows; ++row) {
        video.putCell(row, 0, static_cast<uint8_t>('A' + row), 0x1F);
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
            EXPECT_TRUE(surface.cells.empty());
            // An ASSERT, because the next line dereferences begin() and that needs at least one
            // text.
            ASSERT_FALSE(surface.texts.empty());
            EXPECT_NE(surface.texts.begin()->second.find("qvtakt needs"), std::string::npos);
            for (int y = 0; y < k.lines; ++y) {
                EXPECT_EQ(placement.videoRow(y), -1) << y;
            }
            continue;
        }
        EXPECT_TRUE(surface.texts.empty());
        EXPECT_EQ(placement.originRow, k.originRow);
        EXPECT_EQ(placement.originColumn, k.originColumn);
        int shownRows = 0;
        for (int row = 0; row < qv::platform::kScreenRows; ++row) {
            const int y = placement.terminalRow(row);
            if (row == k.droppedRow) {
                EXPECT_EQ(y, -1);
                continue;
            }
            ASSERT_GE(y, 0) << row;
            EXPECT_EQ((surface.cells[{y, k.originColumn}]), 'A' + row) << row;
            // A click on the terminal's row finds the video row it shows.
            EXPECT_EQ(placement.videoRow(y), row) << y;
            ++shownRows;
        }
        EXPECT_EQ(static_cast<int>(surface.cells.size()), shownRows * 80);
        EXPECT_EQ(placement.videoColumn(k.originColumn), 0);
        EXPECT_EQ(placement.videoColumn(k.originColumn + 79), 79);
        // Just outside the picture the answer is -1, in a margin as well as past the terminal's
        // edge: with origin 10 on 100 columns, 9 and 90 are both margin.
        EXPECT_EQ(placement.videoColumn(k.originColumn - 1), -1);
        EXPECT_EQ(placement.videoColumn(k.originColumn + 80), -1);
        EXPECT_EQ(placement.videoRow(k.originRow - 1), -1);
        EXPECT_EQ(placement.videoRow(k.originRow + shownRows), -1);
    }
}

TEST(Presenter, SendsOnlyWhatChanged) {
    RecordingSurface surface(25, 80);
    Presenter presenter(surface);
    Video video = namedRows();
    video.setCursor(19, 5);
    video.setCursorShape(qv::platform::kNormalCursorShape);
    presenter.present(video);
    surface.writes = 0;
    presenter.present(video);
    EXPECT_EQ(surface.writes, 0) << "nothing changed, nothing sent";

    video.putCell(3, 7, 'x', 0x1F);
    // Empties the map directly, as the surface's own clear() would count a write and spoil the
    // total below.
    surface.cells.clear();
    presenter.present(video);
    EXPECT_EQ(surface.cells.size(), 1u);
    EXPECT_EQ((surface.cells[{3, 7}]), 'x');
    // the cell, the cursor put back where it shows, the send
    EXPECT_EQ(surface.writes, 3);

    surface.writes = 0;
    presenter.repaintNext();
    presenter.present(video);
    EXPECT_EQ(surface.cells.size(), 25u * 80u);
}

// A terminal that writes changed cells itself where the presenter lets it.
struct DirectSurface : RecordingSurface {
    using RecordingSurface::RecordingSurface;
    // Returning true tells the presenter that the changes are taken, so it does not draw them
    // through cell(). They are copied for reading after the call, and a hidden cursor is recorded
    // as -1, -1 whatever y and x hold.
    bool sendCells(const qv::posix::CellChange* changes, std::size_t count, bool visible, int y,
                   int x, bool clearFirst) override {
        sent.assign(changes, changes + count);
        cursor = visible ? std::pair{y, x} : std::pair{-1, -1};
        cleared = clearFirst;
        ++direct;
        return true;
    }
    // Replaces the counting version, so hiding the cursor leaves writes at 0 and can be checked
    // apart; -1 means it was never called.
    void showCursor(bool visible) override { cursorVisible = visible ? 1 : 0; }
    int cursorVisible = -1;
    std::vector<qv::posix::CellChange> sent;
    std::pair<int, int> cursor;
    bool cleared = false;
    int direct = 0;
};

TEST(Presenter, OrdinaryChangesGoStraightToTheTerminal) {
    DirectSurface surface(27, 100); // centred: terminal places, not video ones
    Presenter presenter(surface);
    Video video = namedRows();
    video.setCursorShape(qv::platform::kHiddenCursorShape);
    presenter.present(video);
    // A repaint: every cell on a cleared terminal, the cursor hidden first.
    ASSERT_EQ(surface.direct, 1);
    EXPECT_TRUE(surface.cleared);
    EXPECT_EQ(surface.sent.size(), 25u * 80u);
    EXPECT_EQ(surface.sent.front().y, 1);
    EXPECT_EQ(surface.sent.front().x, 10);
    EXPECT_EQ(surface.cursorVisible, 0);
    EXPECT_EQ(surface.writes, 0) << "nothing through the library's refresh";
    surface.direct = 0;

    video.putCell(3, 7, 'x', 0x1F);
    video.putCell(3, 8, 'y', 0x4E);
    surface.writes = 0;
    presenter.present(video);
    ASSERT_EQ(surface.direct, 1);
    EXPECT_EQ(surface.writes, 0) << "no cell drawn, nothing sent besides";
    ASSERT_EQ(surface.sent.size(), 2u);
    EXPECT_EQ(surface.sent[0].y, 4);
    EXPECT_EQ(surface.sent[0].x, 17);
    EXPECT_EQ(surface.sent[1].character, 'y');
    EXPECT_EQ(surface.sent[1].attribute, 0x4E);
    EXPECT_EQ(surface.cursor, (std::pair{-1, -1}));

    presenter.present(video);
    EXPECT_EQ(surface.direct, 1) << "nothing changed, nothing sent";

    // The cursor shown for the first time, and many rows at once, are the
    // library's; a visible cursor that stays goes along.
    video.setCursor(5, 2);
    video.setCursorShape(qv::platform::kNormalCursorShape);
    video.putCell(0, 1, 'z', 0x07);
    presenter.present(video);
    EXPECT_EQ(surface.direct, 1);
    // This change went through cell() because the cursor turned visible in the same present; video
    // place 0, 1 is terminal place 1, 11.
    EXPECT_EQ((surface.cells[{1, 11}]), 'z');
    video.putCell(0, 2, 'w', 0x07);
    presenter.present(video);
    EXPECT_EQ(surface.direct, 2);
    EXPECT_EQ(surface.cursor, (std::pair{6, 12}));
    // Three full rows change 240 cells, and these go through the library although the first
    // repaint sent 2000 directly: that one came with clearFirst set.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 80; ++column) {
            video.putCell(row, column, '#', 0x07);
        }
    }
    presenter.present(video);
    EXPECT_EQ(surface.direct, 2);
}

// The notice is remembered like a picture: a second present at the same size must neither clear
// nor write it again.
TEST(Presenter, TooSmallShowsTheNoticeOnceAndThenNothing) {
    RecordingSurface surface(10, 40);
    Presenter presenter(surface);
    const Video video = namedRows();
    presenter.present(video);
    surface.writes = 0;
    presenter.present(video);
    EXPECT_EQ(surface.writes, 0);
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
