#pragma once
// Signals: an end asked from outside (SIGTERM, SIGHUP, SIGINT) comes to the
// scheduler as an Esc keystroke; a crash, or any other signal whose default
// ends the process, gives the terminal back before the process dies of it; a
// stop leaves the terminal and a continue retakes it.
// The handlers only set flags or do async-signal-safe work; the main line
// acts on the flags at its wait points.

#include <string>

#include <termios.h>

namespace qv::posix::signals {

// Installs the handlers once, after takeStartDispositions. A hang-up or end
// signal ignored at the start (nohup) stays ignored.
void install();
// Notes SIGINT and SIGQUIT as found, for the commands, and sets SIGCHLD to
// its default, whatever the caller left it at.
void takeStartDispositions();

// SIGTERM, SIGHUP or SIGINT came: the scheduler ends as by Esc.
bool endRequested();
// A hang-up came and the terminal is gone: nothing is written to it any more.
bool terminalLost();
// Standard input hung up or ended: as a SIGHUP.
void inputHungUp();

// What a crash handler sends to give the terminal back: the bytes that leave
// the screen's modes and the terminal modes found at the start.
void setRestore(const std::string& leaveScreen, const termios& shellModes);
// Whether the scheduler has the terminal in its own modes right now (and not
// handed to a command), so that a crash or a stop must give it back.
void setScreenTaken(bool taken);

// The terminal window changed its size since last asked; taken once.
bool takeResized();
// A stop asked while the scheduler had the terminal; taken once.
bool takeStopRequest();
// The process was continued after a stop; taken once.
bool takeContinued();
// Stops the process and its group as SIGTSTP would; returns when it is
// continued.
void stopProcess();

// The dispositions a command gets: what is ignored here only for the
// scheduler's sake is default again, SIGINT and SIGQUIT are as found at the
// start. Call in the child before exec.
void resetForChild();

// For tests: the flags as a signal would set them.
void simulate(int signal);
void clearForTest();

} // namespace qv::posix::signals
