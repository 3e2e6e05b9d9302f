#pragma once
#include "database/core/QvDbEntity.h"

// The data every vertex of an old-style polyline or mesh shares; each kind reads and
// writes its own DXF fields behind the vertex markers.
class QvDbVertexImpl : public QvDbEntityImpl
{
public:
  virtual void readVertexFields(QvDbDxfFiler* filer) = 0;
  virtual void writeVertexFields(QvDbDxfFiler* filer) const = 0;
};

// The abstract base of the vertex entities (DXF "VERTEX") that an old-style polyline or
// mesh owns. A vertex draws nothing of its own: its owner draws the figure.
class QvDbVertex : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbVertex);

  // The entity part, the marker "AcDbVertex", then the fields behind whichever vertex
  // marker follows (any kind's marker is read by this vertex's reader).
  int readDxfData(QvDbDxfFiler* filer) override;
  // After R12 the markers "AcDbVertex" and the class's own name come first.
  void writeDxfData(QvDbDxfFiler* filer) const override;
  // A vertex has no extents and no pieces; the abstract vertex takes no transform.
  int geometricExtents(QvGeExtents3d& extents) const override { return eInvalidExtents; }
  int explode(QvArray<QvRxObjectPtr>& pieces) const override { return eNotApplicable; }

protected:
  explicit QvDbVertex(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
  QvDbVertexImpl* vertexImpl() const { return static_cast<QvDbVertexImpl*>(objectImpl()); }
};

// The filing members of a vertex class besides the shared DXF part.
#define QV_DECLARE_VERTEX_FIELDS_FILING()                        \
public:                                                          \
  int readDwgData(QvDbDwgFiler* filer) override;                 \
  void writeDwgData(QvDbDwgFiler* filer) const override;         \
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;      \
                                                                 \
protected:                                                       \
  bool readDxfR12Group(int code, QvDbDxfFiler* filer) override;  \
                                                                 \
public:

// Their definitions, and the record's vertex fields in the current DXF form, from the
// one declaration Fields run over the record Impl that impl() answers. The expanding
// file includes QvDxfFieldIo.h.
#define QV_VERTEX_FIELDS_FILING(Vertex, Impl, impl, Fields)                           \
  QV_DWG_FIELDS_FILING(Vertex, QvDbVertex, impl, Fields)                              \
  bool Vertex::readDxfR12Group(int code, QvDbDxfFiler* filer)                         \
  {                                                                                   \
    return readDxfFields<Fields>(filer, code, kDxfR12, *impl()) ||                    \
           QvDbVertex::readDxfR12Group(code, filer);                                  \
  }                                                                                   \
  void Vertex::writeDxfR12Data(QvDbDxfFiler* filer) const                             \
  {                                                                                   \
    QvDbVertex::writeDxfR12Data(filer);                                               \
    writeDxfFields<Fields>(filer, kDxfR12, std::as_const(*impl()));                   \
  }                                                                                   \
  void Impl::readVertexFields(QvDbDxfFiler* filer)                                    \
  {                                                                                   \
    while (!filer->atFieldsEnd())                                                     \
      readDxfFields<Fields>(filer, filer->nextCode(), kDxfCurrent, *this);            \
  }                                                                                   \
  void Impl::writeVertexFields(QvDbDxfFiler* filer) const                             \
  {                                                                                   \
    writeDxfFields<Fields>(filer, kDxfCurrent, *this);                                \
  }
