#pragma once
#include "database/core/QvResBuf.h"
#include "solids/entities/QvDbModelerGeometryEntity.h"
#include "solids/entities/QvDbSurfaceOptions.h"

#include <memory>
#include <vector>

// One entity a surface was made from (a profile, a cross section, a guide or a path),
// kept as it came: regions, 3D solids and bodies (type codes 37 to 39) with their model,
// every other kind by its type code (501 a helix, else its DWG object type number) and
// its record's bits, unparsed.
struct QvDbSurfaceSource
{
  static constexpr std::int32_t kNone = 0;
  static constexpr std::int32_t kHelix = 501;

  bool isEmpty() const { return typeCode == kNone; }
  // DWG: Int32 type code, then the model or the bit size and bytes. A type number that
  // the file's loader has no class for throws the loader's error.
  void readDwg(QvDbDwgFiler* filer);
  void writeDwg(QvDbDwgFiler* filer) const;
  // DXF, after the group of the type code was taken: the model's groups, or 90 and the
  // bytes in groups 310, whose total must be the bit size's whole bytes (else
  // eBadDxfSequence).
  int readDxf(QvDbDxfFiler* filer, std::int32_t code);
  // (code, type code), then the model's groups or 90 and the bytes in chunks of 310.
  void writeDxf(QvDbDxfFiler* filer, int code) const;

  std::int32_t typeCode = kNone;
  // The entity of the type code, outside any database; null when its class is no entity,
  // or is unknown to a reader without a DWG loader.
  QvSmartPtr<QvDbEntity> entity;
  std::int32_t bitSize = 0;
  QvBinaryData data;
};

class QvDbSurfaceImpl : public QvDbModelerGeometryImpl
{
public:
  std::int16_t uIsolines = 0;
  std::int16_t vIsolines = 0;
};

// The SURFACE entity: an ACIS body drawn, transformed and exploded as a solid's, with
// the isoline counts of its directions. Its kinds keep the entities and settings they
// were made from, as read: nothing here builds a body from them.
class QvDbSurface : public QvDbModelerGeometryEntity
{
  QV_DECLARE_MEMBERS(QvDbSurface);
  QV_DECLARE_DB_FACTORY(QvDbSurface);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  std::int16_t uIsolines() const;
  // The low 16 bits.
  void setUIsolines(std::int32_t count);
  std::int16_t vIsolines() const;
  void setVIsolines(std::int32_t count);
  // Building the body from the sources: eNotImplemented in every kind.
  virtual int createFromSources() { return eNotImplemented; }

protected:
  explicit QvDbSurface(QvDbObjectImpl* impl)
      : QvDbModelerGeometryEntity(impl)
  {
  }
  QvDbSurfaceImpl* surfaceImpl() const { return static_cast<QvDbSurfaceImpl*>(objectImpl()); }
};

class QvDbPlaneSurfaceImpl : public QvDbSurfaceImpl
{
};

// A planar surface: the base's fields only.
class QvDbPlaneSurface : public QvDbSurface
{
  QV_DECLARE_MEMBERS(QvDbPlaneSurface);
  QV_DECLARE_DB_FACTORY(QvDbPlaneSurface);

protected:
  explicit QvDbPlaneSurface(QvDbObjectImpl* impl)
      : QvDbSurface(impl)
  {
  }
};

class QvDbExtrudedSurfaceImpl : public QvDbSurfaceImpl
{
public:
  QvDbSurfaceSource source;
  QvGeVector3d extrusion;
  QvGeMatrix4x4 transform;
  QvDbSurfaceSweepParams options;
};

class QvDbExtrudedSurface : public QvDbSurface
{
  QV_DECLARE_MEMBERS(QvDbExtrudedSurface);
  QV_DECLARE_DB_FACTORY(QvDbExtrudedSurface);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  const QvDbSurfaceSource& source() const;
  QvGeVector3d extrusion() const;
  QvGeMatrix4x4 transform() const;
  const QvDbSurfaceSweepParams& options() const;

protected:
  explicit QvDbExtrudedSurface(QvDbObjectImpl* impl)
      : QvDbSurface(impl)
  {
  }
  QvDbExtrudedSurfaceImpl* impl() const { return static_cast<QvDbExtrudedSurfaceImpl*>(objectImpl()); }
};

class QvDbRevolvedSurfaceImpl : public QvDbSurfaceImpl
{
public:
  QvDbSurfaceRevolveParams options;
  QvGePoint3d axisPoint;
  QvGeVector3d axisDirection;
  QvDbSurfaceSource source;
  double revolveAngle = 0.0;
  double startAngle = 0.0;
  QvGeMatrix4x4 transform;
  double startDraftDistance = 0.0;
  double endDraftDistance = 0.0;
  bool solid = false;
};

class QvDbRevolvedSurface : public QvDbSurface
{
  QV_DECLARE_MEMBERS(QvDbRevolvedSurface);
  QV_DECLARE_DB_FACTORY(QvDbRevolvedSurface);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // A transform of fewer than 16 groups 42 answers eBadDxfSequence.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  const QvDbSurfaceSource& source() const;
  QvGePoint3d axisPoint() const;
  QvGeVector3d axisDirection() const;
  double revolveAngle() const;
  double startAngle() const;
  QvGeMatrix4x4 transform() const;
  const QvDbSurfaceRevolveParams& options() const;

protected:
  explicit QvDbRevolvedSurface(QvDbObjectImpl* impl)
      : QvDbSurface(impl)
  {
  }
  QvDbRevolvedSurfaceImpl* impl() const { return static_cast<QvDbRevolvedSurfaceImpl*>(objectImpl()); }
};

class QvDbLoftedSurfaceImpl : public QvDbSurfaceImpl
{
public:
  QvGeMatrix4x4 transform;
  bool simpleSurfaces = false;
  std::vector<QvDbSurfaceSource> crossSections;
  std::vector<QvDbSurfaceSource> guides;
  QvDbSurfaceSource path;
  QvDbSurfaceLoftParams options;
};

class QvDbLoftedSurface : public QvDbSurface
{
  QV_DECLARE_MEMBERS(QvDbLoftedSurface);
  QV_DECLARE_DB_FACTORY(QvDbLoftedSurface);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // A transform of fewer than 16 groups 40 answers eBadDxfSequence.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  const std::vector<QvDbSurfaceSource>& crossSections() const;
  const std::vector<QvDbSurfaceSource>& guides() const;
  const QvDbSurfaceSource& path() const;
  QvGeMatrix4x4 transform() const;
  const QvDbSurfaceLoftParams& options() const;

protected:
  explicit QvDbLoftedSurface(QvDbObjectImpl* impl)
      : QvDbSurface(impl)
  {
  }
  QvDbLoftedSurfaceImpl* impl() const { return static_cast<QvDbLoftedSurfaceImpl*>(objectImpl()); }
};

class QvDbSweptSurfaceImpl : public QvDbSurfaceImpl
{
public:
  QvDbSurfaceSource sweepSource;
  QvDbSurfaceSource pathSource;
  QvDbSurfaceSweepParams options;
  QvGeMatrix4x4 sweepTransform;
  QvGeMatrix4x4 pathTransform;
};

class QvDbSweptSurface : public QvDbSurface
{
  QV_DECLARE_MEMBERS(QvDbSweptSurface);
  QV_DECLARE_DB_FACTORY(QvDbSweptSurface);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  const QvDbSurfaceSource& sweepSource() const;
  const QvDbSurfaceSource& pathSource() const;
  const QvDbSurfaceSweepParams& options() const;

protected:
  explicit QvDbSweptSurface(QvDbObjectImpl* impl)
      : QvDbSurface(impl)
  {
  }
  QvDbSweptSurfaceImpl* impl() const { return static_cast<QvDbSweptSurfaceImpl*>(objectImpl()); }
};
