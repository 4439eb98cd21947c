#pragma once
// The terminal library, as every file here that needs it includes it: wide
// characters on, and the capability macros of term.h that collide with our
// names undone.

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#undef bell
#undef lines
#undef columns
