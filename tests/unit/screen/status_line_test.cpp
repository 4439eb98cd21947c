#include "screen/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "fake/fake_platform.h"
#include "screen/screen_geometry.h"
#include "screen/text_screen.h"

namespace {

using qv::geometry::kStatusLeft;
using qv::geometry::kStatusRow;
using qv::geometry::kStatusWidth;

class StatusLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.prepareConsole();
        // What a run left: its status text, in the list's attribute.
        screen.writeAt(kStatusRow, qv::geometry::kRunStatusLeft, "  0 echo a", 0x1F);
        before = row();
        beforeAttributes = fake.rowAttributes(kStatusRow);
    }
    std::string row() const { return fake.rowText(kStatusRow, kStatusLeft, kStatusWidth); }
    static std::string padded(const std::string& text) {
        return text + std::string(kStatusWidth - text.size(), ' ');
    }

    qv::fake::FakePlatform fake;
    qv::TextScreen screen{fake};
    qv::StatusLine line{fake, screen};
    std::string before;
    std::vector<uint8_t> beforeAttributes;
};

// A message stands over the run's text; taken back, the run's text is there
// again, attributes and all.
TEST_F(StatusLineTest, AMessageCoversTheRowAndGivesItBack) {
    line.tell("Journal: No space left on device");
    EXPECT_EQ(row(), before) << "drawn at the next show, not before";
    line.show();
    EXPECT_EQ(row(), padded("Journal: No space left on device"));
    line.tell("Script writable by others: QVTAKT.TKT");
    line.show();
    EXPECT_EQ(row(), padded("Script writable by others: QVTAKT.TKT"));
    line.tell("");
    line.show();
    EXPECT_EQ(row(), before);
    EXPECT_EQ(fake.rowAttributes(kStatusRow), beforeAttributes);
}

// A run's status ends the message shown, and nothing of it stays beside
// the run's text; a message told after the run is shown next.
TEST_F(StatusLineTest, ARunWritingItsStatusEndsTheMessage) {
    line.tell("no command for time in line 1234567");
    line.show();
    screen.writeAt(kStatusRow, qv::geometry::kRunStatusLeft, "  3 false           ", 0x1F);
    line.runWroteStatus();
    EXPECT_EQ(line.wanted(), "");
    EXPECT_EQ(row(), padded("    3 false"));
    line.show();
    EXPECT_EQ(row(), padded("    3 false")) << "nothing comes back";
    line.tell("Journal: Read-only file system");
    line.runWroteStatus(); // not shown yet: it stays wanted
    line.show();
    EXPECT_EQ(row(), padded("Journal: Read-only file system"));
}

} // namespace
