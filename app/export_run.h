#pragma once
// The exports: the script's schedule handed to the engines that run
// schedules on many machines (cron, systemd timers, Kubernetes CronJobs),
// each saying in the file what will behave differently there.

#include <cstdint>

#include "platform/platform.h"

namespace qv {

struct Settings;
class TaskList;

// The export the settings name: a crontab or Kubernetes YAML on standard
// output, or the systemd units written to the current folder and their
// names printed. 0 when the script read without a fault and every file was
// written, else 1.
uint16_t runExport(platform::Platform& platform, const Settings& settings);
// The same for a task list read already; 1 where a file could not be written.
uint16_t exportTasks(platform::Platform& platform, const Settings& settings, const TaskList& tasks);

} // namespace qv
