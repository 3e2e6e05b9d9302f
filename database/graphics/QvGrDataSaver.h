#pragma once
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "database/core/QvResBuf.h"
#include "runtime/QvStreamBuf.h"

#include <cstdint>
#include <memory>
#include <vector>

class QvDbDatabase;

// Records drawing as stored graphics: every traits or geometry call becomes one record
// (int32 size in bytes including this header, int32 opcode, the values little-endian)
// appended to the stream, and counts one. The traits setters also keep their values,
// so that the current traits stay those of the recording. Text goes out narrow for
// versions before 26, as UTF-16 from 26 on; a lightweight polyline entity as its own
// fields from version 24 on, else as the simpler primitives it draws. NURBS curves and
// elliptic arcs, which have no record of their own, go as the polylines (or, for
// sectors and chords, polygons) they are tessellated into.
class QvGrDataSaver : public QvGiBaseVectorizer
{
public:
  QvGrDataSaver();
  ~QvGrDataSaver() override;

  int regenKind() const override { return kGiSaveWorldDrawForProxy; }

  // The stream (held with a reference), the database whose tables and dictionaries
  // name the records' layers, linetypes and plot styles, and the file version recorded
  // for.
  void setup(QvStreamBuf* stream, QvDbDatabase* database, int targetVersion);
  std::int32_t recordCount() const { return m_recordCount; }
  int targetVersion() const { return m_targetVersion; }

  void setColorIndex(std::int16_t index) override;
  void setPackedColor(std::uint32_t packedColor) override;
  // The position of the record in its table; eInvalidKey for one the table lacks.
  void setLayerId(const QvDbObjectId& layerId) override;
  void setLinetypeId(const QvDbObjectId& linetypeId) override;
  void setSubentMarker(std::int32_t marker) override;
  void setFillKind(int fillKind) override;
  void setLwValue(std::int32_t lineweight) override;
  void setDashScale(double linetypeScale) override;
  void setExtrusionDepth(double thickness) override;
  // The type, then the position of the id in the plot-style-name dictionary (the last
  // entry that holds it; 0 when none does).
  void setPlotStyleRef(int type, const QvDbObjectId& plotStyleId) override;
  void setMaterialId(const QvDbObjectId& materialId) override;
  // Null records the default mapping.
  void setMaterialMapping(const QvGiMapper* mapping) override;

  void pushModelMatrix(const QvGeMatrix4x4& matrix) override;
  void pushModelNormal(const QvGeVector3d& normal) override;
  void popModelMatrix() override;
  void reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) override;
  void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) override;
  void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) override;
  void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, int arcType) override;
  void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                      int arcType) override;
  // Opcode 32 with the normal, 6 without.
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    std::int32_t subentMarker) override;
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override;
  void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) override;
  void drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,
                const FaceAttributes* faces, const VertexAttributes* vertexData) override;
  void drawShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override;
  void drawTextScaled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      double height, double widthFactor, double obliqueAngle, const QvString& text) override;
  // A negative length runs to the terminating zero.
  void drawTextStyled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style) override;
  void drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment, std::uint32_t endSegment) override;
  void drawNurbs(const QvGeNurbCurve3d& curve) override;
  void drawEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, int arcType) override;
  void beginClipBoundary(const QvGiClipBoundary& boundary) override;
  void endClipBoundary() override;
  // Without "PROXYGRAPHICS" in the database, the drawable's outline box.
  bool drawNested(const QvGiDrawable* drawable) override;

protected:
  // The matrix the recorded geometry is moved by (identity: as drawn).
  virtual const QvGeMatrix4x4* movedBy() const { return nullptr; }

private:
  // Writes the header of a record of that many bytes (the header included).
  void beginRecord(std::int32_t opcode, std::uint64_t size);
  // A whole record of one value.
  void writeInt32Record(std::int32_t opcode, std::int32_t value);
  void writeDoubleRecord(std::int32_t opcode, double value);
  void writeInt32(std::int32_t value);
  void writeDouble(double value);
  void writePoint(const QvGePoint3d& point);
  void writeVector(const QvGeVector3d& vector);
  void writePoints(std::int32_t count, const QvGePoint3d* points);
  void writeMatrix(const QvGeMatrix4x4& matrix);
  // The text's bytes (narrow or UTF-16 by the target version) with its zero padding.
  std::vector<std::uint8_t> encodedText(const char16_t* characters, std::int32_t length) const;
  void writeBytes(const std::vector<std::uint8_t>& bytes);
  // The data blocks of a mesh or shell and their size in bytes.
  std::uint64_t dataBlocksSize(std::uint64_t edgeCount, std::uint64_t faceCount, std::uint64_t vertexCount,
                               const EdgeAttributes* edges, const FaceAttributes* faces,
                               const VertexAttributes* vertexData) const;
  void writeDataBlocks(std::uint64_t edgeCount, std::uint64_t faceCount, std::uint64_t vertexCount,
                       const EdgeAttributes* edges, const FaceAttributes* faces, const VertexAttributes* vertexData);
  QvGePoint3d moved(const QvGePoint3d& point) const;
  QvGeVector3d movedVector(const QvGeVector3d& vector) const;
  QvGeVector3d movedNormal(const QvGeVector3d& normal) const;
  QvDbDatabase* requireDatabase() const;

  class Tessellator;

  QvStaticRxObject<QvGiContextForDbDatabase> m_context;
  std::unique_ptr<Tessellator> m_tessellator;
  QvSmartPtr<QvStreamBuf> m_stream;
  std::int32_t m_recordCount = 0;
  int m_targetVersion = 27;
};

// Records the graphics it is given moved by a conformal matrix, for version 27:
// primitives, clip boundaries and lightweight polylines are moved, and model
// transforms are recorded as the matrix seen from the moved space, so that what they
// hold moves whole.
class QvGrDataTransformer : public QvGrDataSaver
{
public:
  QvGrDataTransformer(QvStreamBuf* stream, QvDbDatabase* database, const QvGeMatrix4x4& matrix);

  void pushModelMatrix(const QvGeMatrix4x4& matrix) override;
  void pushModelNormal(const QvGeVector3d& normal) override;
  void reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) override;
  void beginClipBoundary(const QvGiClipBoundary& boundary) override;

protected:
  const QvGeMatrix4x4* movedBy() const override { return &m_transform; }

private:
  QvGeMatrix4x4 m_transform;
  QvGeMatrix4x4 m_inverse;
};

// Stored graphics (int32 size, int32 record count, the records) replayed through a
// transformer: the same drawing moved by the conformal matrix.
QvBinaryData transformGraphics(const QvBinaryData& graphics, QvDbDatabase* database, const QvGeMatrix4x4& matrix);
