#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "fake/temp_directory.h"
#include "platform/posix/files.h"

namespace {

constexpr int kWriters = 8;
constexpr int kLinesEach = 1000;

// A line that names its writer and number, with a tail of the writer's own
// letter whose length varies from 20 to 240 bytes, so that a torn or
// interleaved write shows as a line that does not parse.
std::string lineOf(int writer, int number) {
    char head[32];
    std::snprintf(head, sizeof head, "%d %04d ", writer, number);
    const std::size_t tail = 20 + static_cast<std::size_t>((number * 37 + writer * 11) % 221);
    return head + std::string(tail, static_cast<char>('a' + writer)) + "\r\n";
}

// Eight schedulers' worth of writers share one log book: every line arrives
// whole, none torn, none interleaved, each writer's in its order.
TEST(ConcurrentAppend, EightWritersGiveEveryLineWhole) {
    qv::fake::TemporaryWorkingDirectory directory("qv-append-");
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failed = 0;
            for (int number = 0; number < kLinesEach; ++number) {
                failed += qv::posix::appendToFile("SHARED.LOG", lineOf(writer, number)) ? 0 : 1;
            }
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer saw a failure";
    }

    std::ifstream in("SHARED.LOG", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int> next(kWriters, 0);
    int lines = 0;
    int bad = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            ++bad;
            break;
        }
        const std::string line = bytes.substr(at, end + 2 - at);
        at = end + 2;
        ++lines;
        int writer = -1;
        int number = -1;
        if (std::sscanf(line.c_str(), "%d %d", &writer, &number) != 2 || writer < 0 ||
            writer >= kWriters || number != next[writer] || line != lineOf(writer, number)) {
            ++bad;
            continue;
        }
        ++next[writer];
    }
    EXPECT_EQ(lines, kWriters * kLinesEach);
    EXPECT_EQ(bad, 0);
    for (int writer = 0; writer < kWriters; ++writer) {
        EXPECT_EQ(next[writer], kLinesEach) << "writer " << writer;
    }
}

} // namespace
