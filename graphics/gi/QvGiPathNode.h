#pragma once
#include <cstdint>

class QvGiDrawable;

// What the vectorizer keeps of a drawable while it draws; stages read it through
// the conveyor context.
class QvGiPathNode
{
public:
  enum StatusFlags : std::uint32_t
  {
    // The drawable needs no more geometry: the rest of it may be aborted.
    kStatusDone = 0x1,
    // A selection stage has seen geometry of the drawable.
    kStatusTouchedBySelection = 0x2,
  };

  const QvGiDrawable* drawable = nullptr;
  // Stages mark the descriptor they are handed, so the flags change through const.
  mutable std::uint32_t flags = 0;
};
