#pragma once

// The opt-in timing of a drawing's open as the user sees it: with the environment
// variable QV_OPEN_TIMING set to 1, the window program prints to its error output the
// seconds from its process's launch to the first frame of a drawing painted and to the
// commands enabled on a drawing shown, each once (bench/window-time.sh reads them).
enum class OpenMoment
{
  FirstFramePainted,
  CommandsEnabled,
};

void noteOpenMoment(OpenMoment moment);
