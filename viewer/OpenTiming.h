#pragma once

// The opt-in timing of a drawing's open and pans as the user sees them: with the
// environment variable QV_OPEN_TIMING set to 1, the window program prints to its error
// output the seconds from its process's launch to the first frame of a drawing painted
// and to the commands enabled on a drawing shown, each once, and the seconds of each pan
// from its input to its frame on the screen (bench/window-time.sh reads them).
enum class OpenMoment
{
  FirstFramePainted,
  CommandsEnabled,
};

void noteOpenMoment(OpenMoment moment);

// A pan's input has moved the view; the first of several before a frame starts the clock.
void notePanInput();
// The control has painted its frame: a pan noted before it is timed once the frame has
// gone to the screen, when the event loop next turns.
void notePanPainted();
