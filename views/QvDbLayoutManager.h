#pragma once

// The result codes the layout operations of the database throw; their message texts
// are in the message table.
enum QvDbLayoutResult : int
{
  eSetActiveLayoutFailed = 109,
  eModelLayoutNotDeletable = 110,
  eLastPaperLayoutNotDeletable = 111,
  eInvalidLayoutNameGiven = 112,
  eLayoutAlreadyExists = 113,
};
