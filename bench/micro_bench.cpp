// Costs that must not grow with the script: one idle poll of the pick-list
// with the tick handler, the due-task search, the sort and the script reader,
// at 10, 1,000 and 65,535 task lines, over the fake platform.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/core.h"
#include "fake/fake_platform.h"
#include "logbook/run_journal.h"
#include "scheduler/run_history.h"
#include "script/script_reader.h"

namespace {

using qv::Core;
using qv::fake::FakePlatform;

// Task lines spread over the day as a script would hold them, in random
// order, every one at a minute of its own up to 1,440 lines.
std::string taskLine(uint32_t i, uint32_t count) {
    const uint32_t minute = static_cast<uint32_t>(uint64_t{i} * 1440 / count);
    char line[64];
    std::snprintf(line, sizeof line, "%02u:%02u:%02u,echo job %05u", minute / 60, minute % 60,
                  i % 60, i);
    return line;
}

std::vector<std::string> shuffledEntries(uint32_t count) {
    std::vector<std::string> entries;
    for (uint32_t i = 0; i < count; ++i) {
        std::string line = taskLine(i, count);
        line[8] = ' '; // the entry form: time, blank, command
        entries.push_back(line);
    }
    std::shuffle(entries.begin(), entries.end(), std::mt19937(1));
    return entries;
}

// The scheduler's screen over the fake platform with a sorted list, as the
// main sequence leaves it before the loop; the clock stands still at a
// minute without a task (00:00:30 lies before every task but the first).
struct Scheduler {
    explicit Scheduler(uint32_t count) {
        for (const std::string& entry : shuffledEntries(count)) {
            core.tasks.append(entry);
        }
        core.tasks.sort(1, 1);
        fake.setTime(12, 0, 30); // the start serves the minute of 12:00
        core.layout.setupScreen();
        core.layout.drawScreenFrame();
        core.layout.drawInfoValues();
        core.fields.startLiveFields(core.settings, core.layout.panelAttr(), core.layout.barAttr());
    }
    FakePlatform fake;
    Core core{fake};
};

void BM_IdlePoll(benchmark::State& state) {
    // One poll: the keyboard test, the tick handler and the list's key
    // handling for no key. Each run of the list draws it once and then
    // polls kPolls times; the clock does not move, so no tick paints.
    constexpr int kPolls = 10000;
    Scheduler s(static_cast<uint32_t>(state.range(0)));
    s.fake.onIdle = [](FakePlatform& p) {
        if (p.idles % kPolls == 0) {
            p.pressKey(qv::keys::kEsc);
        }
    };
    const qv::PickCallback callback = [&s](uint16_t item, uint16_t position, uint16_t barRow) {
        return s.core.tickHandler(item, position, barRow);
    };
    const qv::TaskRows rows(s.core.tasks);
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.core.pickList.runPickList(
            &rows, 4, 3, 17, 43, {.callback = callback, .callbackAlways = true}));
        s.core.pickList.setPendingKey(0);
    }
    state.counters["per_poll"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPolls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IdlePoll)->Arg(10)->Arg(1000)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_TickHandlerIdle(benchmark::State& state) {
    Scheduler s(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.core.tickHandler(1, 1, 4));
    }
}
BENCHMARK(BM_TickHandlerIdle)->Arg(10)->Arg(1000)->Arg(65535);

void BM_FindDueTask(benchmark::State& state) {
    // The last minute of the day: a walk would pass the whole list.
    Scheduler s(static_cast<uint32_t>(state.range(0)));
    const std::string now = "23:59:30";
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.core.tickHandler.findDueTask(now));
    }
}
BENCHMARK(BM_FindDueTask)->Arg(10)->Arg(1000)->Arg(65535);

void BM_FindDueTaskByWalk(benchmark::State& state) {
    // For comparison: the same list appended unsorted, so the search walks.
    Scheduler s(10);
    qv::TaskList walked;
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    for (uint32_t i = 0; i < count; ++i) {
        std::string entry = taskLine(i, count);
        entry[8] = ' ';
        walked.append(entry);
    }
    walked.append("00:00:00 out of order"); // not sorted: no halving
    qv::TickHandler handler(s.fake, s.core.settings, s.core.saverWord, s.core.servedMinutes, walked,
                            s.core.fields, s.core.saver, s.core.pickList, s.core.runner,
                            s.core.layout);
    const std::string now = "23:59:30";
    for (auto _ : state) {
        benchmark::DoNotOptimize(handler.findDueTask(now));
    }
}
BENCHMARK(BM_FindDueTaskByWalk)->Arg(10)->Arg(1000)->Arg(65534);

// The sort alone: each round fills a fresh list outside the timing.
void timeSort(benchmark::State& state, const std::vector<std::string>& entries) {
    for (auto _ : state) {
        state.PauseTiming();
        qv::TaskList list;
        for (const std::string& entry : entries) {
            list.append(entry);
        }
        state.ResumeTiming();
        list.sort(1, 1);
        benchmark::DoNotOptimize(list.count());
    }
}

void BM_Sort(benchmark::State& state) {
    const std::vector<std::string> entries = shuffledEntries(static_cast<uint32_t>(state.range(0)));
    timeSort(state, entries);
}
BENCHMARK(BM_Sort)->Arg(10)->Arg(1000)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_SortWithoutOrder(benchmark::State& state) {
    // Times whose commands at one second hold bytes of 128 and more in
    // threes: the comparison is no order there, and the bubble sort runs.
    std::vector<std::string> entries = shuffledEntries(static_cast<uint32_t>(state.range(0)));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].replace(0, 9, i % 3 == 0 ? "12:00:00 " : entries[i].substr(0, 9));
        if (i % 3 == 0) {
            entries[i] += static_cast<char>(i % 2 == 0 ? 0x81 : 0x01);
        }
    }
    timeSort(state, entries);
}
BENCHMARK(BM_SortWithoutOrder)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReadScript(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("qv_bench_script_" + std::to_string(count));
    std::filesystem::create_directories(directory);
    const std::filesystem::path path = directory / "QVTAKT.TKT";
    {
        std::ofstream out(path, std::ios::binary);
        out << "; generated\r\n";
        for (const std::string& entry : shuffledEntries(count)) {
            std::string line = entry;
            line[8] = ',';
            out << line << "\r\n";
        }
    }
    for (auto _ : state) {
        FakePlatform fake;
        Core core(fake);
        core.settings.scriptName = path.string();
        qv::readScript(fake, core.settings, core.screen, core.exit, core.tasks);
        benchmark::DoNotOptimize(core.tasks.count());
    }
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_ReadScript)->Arg(10)->Arg(1000)->Arg(65535)->Unit(benchmark::kMillisecond);

// The start's read of a full journal (1 MB, its size before it is rotated):
// the newest 1,000 runs into the history and the last line.
void BM_ReadJournal(benchmark::State& state) {
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / "qv_bench_journal";
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::string script = (directory / "QVTAKT.TKT").string();
    std::ofstream(script) << "12:00,true\r\n";
    FakePlatform fake;
    fake.env["STATE_DIRECTORY"] = (directory / "state").string();
    qv::RunJournal journal(fake);
    journal.open(script);
    {
        std::ofstream out(journal.path(), std::ios::binary);
        qv::JournalEntry entry;
        entry.date = {2027, 1, 1};
        entry.kind = qv::RunKind::Clock;
        entry.hasStatus = true;
        entry.durationMs = 12;
        std::string text;
        for (uint32_t i = 0; text.size() < qv::RunJournal::kRotateBytes - 100; ++i) {
            entry.time = {static_cast<uint8_t>(i / 60 % 24), static_cast<uint8_t>(i % 60), 0, 0};
            entry.command = "echo job " + std::to_string(i);
            text += qv::journalLine(entry, 3600);
        }
        out << text;
    }
    for (auto _ : state) {
        qv::RunJournal reading(fake);
        reading.open(script);
        const qv::JournalReadBack back = reading.readBack(qv::RunHistory::kCapacity);
        qv::RunHistory history;
        for (const qv::JournalEntry& entry : back.history) {
            history.restore(entry);
        }
        benchmark::DoNotOptimize(history.size());
    }
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_ReadJournal)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
