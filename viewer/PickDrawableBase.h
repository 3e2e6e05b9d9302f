#pragma once
#include "database/ids/QvDbObjectId.h"
#include "graphics/gi/QvGiDrawable.h"

#include <cstdint>

class QvGsCache;

// The base of the drawables the picking code hands to the graphics system: no database
// id, nothing drawn per viewport, and a graphics node kept but not owned. Each concrete
// picking drawable gives its attributes and its world drawing; reference counting comes
// from the counted layer the picking code applies.
class PickDrawableBase : public QvGiDrawable
{
public:
  std::uint32_t drawableKind() const override { return 0; }
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override {}
  bool hasDatabaseId() const override { return false; }
  QvDbObjectId drawableId() const override { return QvDbObjectId(); }
  std::uint32_t reservedDrawableQuery() const override { return 0; }

  void attachGraphicsNode(QvGsCache* node) override { m_graphicsNode = node; }
  QvGsCache* graphicsNode() const override { return m_graphicsNode; }

private:
  QvGsCache* m_graphicsNode = nullptr;
};
