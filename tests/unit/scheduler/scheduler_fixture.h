#pragma once
// Every unit wired over the fake platform, with a log book in a fresh
// temporary directory and the scheduler's fields running as in the product.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/core.h"
#include "fake/fake_platform.h"

namespace qv::test {

class SchedulerFixture : public ::testing::Test {
  protected:
    SchedulerFixture() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        // A number of its own too: two test runs on one machine must not
        // share a folder.
        directory = std::filesystem::temp_directory_path() /
                    ("qv_scheduler_" + name + "_" + std::to_string(std::random_device{}()));
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        core.settings.logOn = 1;
        core.settings.logPath = (directory / "LOG.TXT").string();
        fake.setTime(12, 30, 10);
    }
    ~SchedulerFixture() override { std::filesystem::remove_all(directory); }

    // The screen as the main sequence leaves it before the loop: drawn, with
    // the hook installed and the clock, countdown and elapsed time running.
    void startScreen() {
        core.layout.setupScreen();
        core.servedMinutes.start(fake.readClock());
        core.layout.drawScreenFrame();
        core.layout.drawInfoValues();
        core.fields.startLiveFields(core.settings, core.layout.panelAttr(), core.layout.barAttr());
        core.tickHandler.lookAhead(fake.readClock());
    }

    void setTasks(std::initializer_list<const char*> entries) {
        for (const char* entry : entries) {
            core.tasks.append(entry);
        }
    }

    // The log book's lines without their CR LF.
    std::vector<std::string> logLines() const {
        std::ifstream in(directory / "LOG.TXT", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        EXPECT_EQ(start, text.size()) << "the log book ends inside a line";
        return lines;
    }

    // The command lines that ran (a clearing runs none).
    std::vector<std::string> ranCommands() const { return fake.commands; }

    std::vector<std::string> screenRows() const {
        std::vector<std::string> rows;
        for (int r = 0; r < platform::kScreenRows; ++r) {
            rows.push_back(fake.rowText(r));
        }
        return rows;
    }

    std::filesystem::path directory;
    fake::FakePlatform fake;
    Core core{fake};
};

} // namespace qv::test
