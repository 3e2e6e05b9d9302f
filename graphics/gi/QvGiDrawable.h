#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvGeExtents3d;
class QvGsCache;
class QvGiDrawableTraits;
class QvGiViewportDraw;
class QvGiWorldDraw;

// Flags a drawable answers when it sets its attributes.
enum QvGiDrawableFlag : std::uint32_t
{
  kDrawableIsAnEntity = 0x1,
  kDrawableIsInvisible = 0x10,
};

// The base of everything that can be drawn; registered as "AcGiDrawable".
class QvGiDrawable : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiDrawable);

  virtual std::uint32_t drawableKind() const { return 0; }
  // Returns the drawable's attribute flags.
  virtual std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const = 0;
  // True when the drawing needs no per-viewport drawing after it.
  virtual bool drawInWorld(QvGiWorldDraw* worldDraw) const = 0;
  virtual void drawInViewport(QvGiViewportDraw* viewportDraw) const = 0;
  virtual bool hasDatabaseId() const = 0;
  // The id of the object drawn; null for drawables outside a database.
  virtual QvDbObjectId drawableId() const { return QvDbObjectId(); }
  // The graphics system's node of the drawable, not owned, which a node hands over when it
  // is made: database objects and the picking drawables keep it; a drawable that keeps
  // none ignores it and answers null.
  virtual void attachGraphicsNode(QvGsCache* node) {}
  virtual QvGsCache* graphicsNode() const { return nullptr; }
  virtual std::uint32_t reservedDrawableQuery() const { return 0; }
  // A result code; the base has no extents (eInvalidExtents) and leaves them as they are.
  virtual int geometricExtents(QvGeExtents3d& extents) const { return eInvalidExtents; }
  // True when, on a screen, the whole of it under a pixel across may draw as one pixel in
  // its first colour: a text's glyphs or a reference's contents show nothing at that size.
  virtual bool drawsAsPixelWhenTiny() const { return false; }
};
