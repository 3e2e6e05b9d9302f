#pragma once
#include "database/core/QvResBuf.h"
#include "runtime/QvRxObject.h"

#include <cstdint>

class QvDbDatabase;
class QvGiDrawable;
class QvGiWorldDraw;

// Record opcodes of stored graphics (int32 size including the 8 header bytes, int32
// opcode, then the payload, little-endian), shared by the recorder and the drawer.
enum QvGrDataOpcode : std::int32_t
{
  kGrOpExtents = 1,
  kGrOpCircle = 2,
  kGrOpCircle3Points = 3,
  kGrOpArc = 4,
  kGrOpArc3Points = 5,
  kGrOpPolyline = 6,
  kGrOpPolygon = 7,
  kGrOpMesh = 8,
  kGrOpShell = 9,
  kGrOpText = 10,
  kGrOpStyledText = 11,
  kGrOpXline = 12,
  kGrOpRay = 13,
  kGrOpColorIndex = 14,
  kGrOpLayer = 16,
  kGrOpLinetype = 18,
  kGrOpSubentMarker = 19,
  kGrOpFillKind = 20,
  kGrOpPackedColor = 22,
  kGrOpLineweight = 23,
  kGrOpLinetypeScale = 24,
  kGrOpThickness = 25,
  kGrOpPlotStyle = 26,
  kGrOpPushClip = 27,
  kGrOpPopClip = 28,
  kGrOpPushMatrix = 29,
  kGrOpPushNormal = 30,
  kGrOpPopMatrix = 31,
  kGrOpPolylineWithNormal = 32,
  kGrOpLwPolyline = 33,
  kGrOpMaterial = 34,
  kGrOpMaterialMapping = 35,
  kGrOpUnicodeText = 36,
  kGrOpUnicodeStyledText = 38,
};

// Bits of the flag words of a mesh's or shell's edge, face and vertex data blocks.
enum QvGrDataBlockFlag : std::uint32_t
{
  kGrDataColors = 0x01,
  kGrDataLayers = 0x02,
  kGrDataLinetypes = 0x04,
  kGrDataMarkers = 0x20,
  kGrDataVisibility = 0x40,
  kGrDataNormals = 0x80,
  kGrDataOrientation = 0x400,
};

// Replays stored graphics into a world draw, record by record. Values that need mending
// (zero, subnormal, infinite and not-a-number doubles) draw as 0.0, and a stream given
// to be mended holds 0.0 there afterwards; arrays are copies. A record whose payload runs past the end
// of the stream, or that a drawing call fails, is left out and the next one drawn; a
// record header that does not fit, a size below 8 or one that ends past the stream
// ends the replay. Model transforms and clip boundaries the stream leaves open are
// closed at its end, and closing one that is not open does nothing.
class QvGrDataDrawer
{
public:
  // The bytes stay the caller's; the database (null: the drawing context's) turns
  // table indices and handles into ids.
  QvGrDataDrawer(const std::uint8_t* bytes, std::uint32_t size, QvDbDatabase* database);
  // The stream is read and mended where it needs it.
  QvGrDataDrawer(QvBinaryData& mendable, QvDbDatabase* database);

  // Always true: the drawing needs no viewport-dependent pass.
  bool interpret(QvGiWorldDraw* worldDraw);

private:
  const std::uint8_t* m_bytes;
  std::uint32_t m_size;
  QvDbDatabase* m_database;
  QvBinaryData* m_mendable = nullptr;
};

// Draws the drawable's extents as an outline box labelled with its class name (a
// proxy's kept class name) in the database's "Standard" style: the rectangle at the
// lower z and, when the box has depth, the upper rectangle and the four vertical edges.
// Nothing when the drawable has no extents.
void drawEntityOutlineBox(const QvGiDrawable* drawable, QvGiWorldDraw* worldDraw, QvDbDatabase* database);

// Makes the QvDbEntityWithGrDataPE through which the entity base draws stored
// graphics, as the host's "PROXYSHOW" asks: 1 (and whenever the drawing is for explode,
// recording or extents) replays them, 2 draws the outline box, 0 nothing.
void makeStoredGraphicsDrawing(QvRxObjectPtr* result);

// Attaches a new such object to each of the proxy entity and RText classes. The detach
// leaves classes that are gone.
void attachStoredGraphicsDrawing();
void detachStoredGraphicsDrawing();
