#pragma once
#include "database/ids/QvDbObjectId.h"

#include <cstdint>

class QvGiDrawable;

// Status bits of a drawable being drawn.
enum QvGiDrawableStatus : std::uint32_t
{
  // A stage asks that the rest of this drawable be skipped.
  kDrawableDone = 0x1,
  // A selection stage found geometry of this drawable, or of one it contains, that
  // settles its test.
  kDrawableTouched = 0x2,
};

// One drawable on the path from the top of the drawing to the geometry under way.
class QvGiPathNode
{
public:
  virtual ~QvGiPathNode() = default;
  virtual const QvGiPathNode* parentNode() const = 0;
  virtual QvDbObjectId persistentId() const = 0;
  virtual const QvGiDrawable* transientDrawable() const = 0;
  virtual std::int32_t selectionMarker() const = 0;
};

// The descriptor pushed while a drawable is drawn.
class QvGiLocalDrawableDesc : public QvGiPathNode
{
public:
  const QvGiPathNode* parentNode() const override { return parent; }
  QvDbObjectId persistentId() const override { return id; }
  const QvGiDrawable* transientDrawable() const override { return drawable; }
  std::int32_t selectionMarker() const override { return marker; }

  // The picked bit is bit 0 of the status: a drawable on the path to a hit is done.
  void setPicked(bool picked)
  {
    if (picked)
      status |= kDrawableDone;
    else
      status &= ~std::uint32_t(kDrawableDone);
  }

  QvGiLocalDrawableDesc* parent = nullptr;
  QvDbObjectId id;
  const QvGiDrawable* drawable = nullptr;
  // What the drawable's attributes returned.
  std::uint32_t attributes = 0;
  std::uint32_t status = 0;
  std::int32_t marker = -1;
};
