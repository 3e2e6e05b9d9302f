#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbEntity.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeMatrix4x4.h"
#include "objects/underlays/QvDbUnderlayDefinition.h"

#include <cstdint>

class QvDbUnderlayReferenceImpl : public QvDbEntityImpl
{
public:
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  QvGePoint3d position;
  // Radians.
  double rotation = 0.0;
  QvGeVector3d scale{1.0, 1.0, 1.0};
  QvDbObjectId definitionId;
  // Bit 0 clips by the boundary; bits 2 and 3 go to the item; bit 1 is kept.
  std::uint8_t flags = 11;
  std::uint8_t value281 = 75;
  std::uint8_t value282 = 25;
  QvGePoint2dArray clipBoundary;
};

// Places an underlay definition's item: F · T · R · S from underlay coordinates, where F
// is the frame of the normal. It draws through the item a loader gives the definition and
// draws nothing without one.
class QvDbUnderlayReference : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbUnderlayReference);

  // Whether the clip frame shows on screen and when plotting, by the header variable of
  // the reference's kind; outside a database eNoDatabase is thrown.
  virtual bool isFrameVisible() const = 0;
  virtual bool isFramePlotted() const = 0;
  // True for a reference of a database; outside one eNoDatabase is thrown.
  virtual bool checkDatabase() const;

  QvDbObjectId definitionId() const;
  void setDefinitionId(const QvDbObjectId& id);
  bool isClipEnabled() const;
  std::uint8_t flags() const;
  void setFlags(std::uint8_t flags);
  std::uint8_t value281() const;
  std::uint8_t value282() const;
  bool flagBit2() const;
  bool flagBit3() const;
  QvGePoint2dArray clipBoundary() const;
  void setClipBoundary(const QvGePoint2dArray& points);
  QvGeVector3d normal() const;
  QvGePoint3d position() const;
  double rotation() const;
  QvGeVector3d scaleFactors() const;

  QvGeMatrix4x4 transform() const;
  // Takes a matrix of perpendicular axes apart into normal, position, rotation and scale;
  // other matrices throw eInvalidInput and change nothing.
  void setTransform(const QvGeMatrix4x4& matrix);

  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override;
  // The item's snap points; eFileNotFound when no item can be loaded.
  int snapPoints(int snapMode, std::int32_t selectionMarker, const QvGePoint3d& pickPoint, const QvGePoint3d& lastPoint,
                 const QvGeMatrix4x4& worldToEye, QvGePoint3dArray& points,
                 const QvGeMatrix4x4& insertion) const override;
  // 74 for a matrix whose axes are not perpendicular.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  // A clip count that the data left cannot hold throws eDwgNeedsRecovery.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbUnderlayReference(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
  // The header variable that says whether the frame is drawn (0 never, 1 always, 2 on screen).
  std::int8_t frameSetting(std::int8_t (QvDbDatabase::*variable)() const) const;
  // The reference's database, read access checked; eNoDatabase outside one.
  const QvDbDatabase& requireDatabase() const;

private:
  QvDbUnderlayReferenceImpl* impl() const { return static_cast<QvDbUnderlayReferenceImpl*>(objectImpl()); }
  // The definition's loaded item, loading it once; null when none can be had.
  QvSmartPtr<QvDbUnderlayItem> loadedItem() const;
  UnderlayDrawParams drawParams() const;
};

class QvDbDwfReferenceImpl : public QvDbUnderlayReferenceImpl
{
};

// Its frame follows DWFFRAME.
class QvDbDwfReference : public QvDbUnderlayReference
{
  QV_DECLARE_MEMBERS(QvDbDwfReference);
  QV_DECLARE_DB_FACTORY(QvDbDwfReference);

  bool isFrameVisible() const override;
  bool isFramePlotted() const override;

protected:
  using QvDbUnderlayReference::QvDbUnderlayReference;
};

class QvDbDgnReferenceImpl : public QvDbUnderlayReferenceImpl
{
};

// Its frame follows DGNFRAME.
class QvDbDgnReference : public QvDbUnderlayReference
{
  QV_DECLARE_MEMBERS(QvDbDgnReference);
  QV_DECLARE_DB_FACTORY(QvDbDgnReference);

  bool isFrameVisible() const override;
  bool isFramePlotted() const override;

protected:
  using QvDbUnderlayReference::QvDbUnderlayReference;
};
