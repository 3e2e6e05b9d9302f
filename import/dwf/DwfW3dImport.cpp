#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbViewportTable.h"
#include "entities/QvDb3dPolyline.h"
#include "entities/QvDb3dPolylineVertex.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbEllipse.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPoint.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "entities/QvDbSpline.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/hatch/QvDbHatch.h"
#include "entities/text/QvDbText.h"
#include "database/core/QvDbHostWarnings.h"
#include "fileio/QvDrawingFileError.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeTess.h"
#include "import/dwf/DwfImporter.h"
#include "import/dwf/W3dReader.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvError.h"
#include "views/QvAbstractViewPE.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace {

// Kinds of geometry a segment colour's mask names.
constexpr std::uint32_t kFaceKind = 1;
constexpr std::uint32_t kCurveKind = 4;
constexpr std::uint32_t kTextKind = 16;

// The flags of a hatch loop that bounds the hatch from outside.
constexpr std::int32_t kOutermostLoop = 16;

// The least volume of a segment matrix's axes, against the product of their lengths,
// that still places entities in space: a matrix that scales space down keeps its shape.
constexpr double kFlatMatrix = 1e-12;

const std::string kIncludeLibrary = "?Include Library/";

QvGePoint3d toPoint(const W3dPoint& point)
{
  return {double(point[0]), double(point[1]), double(point[2])};
}

// A 16-bit word of a value truncated towards zero, its higher bits dropped.
std::uint16_t truncatedWord(double value)
{
  if (!std::isfinite(value))
    return 0;
  const double word = std::fmod(std::trunc(value), 65536.0);
  return std::uint16_t(word < 0.0 ? word + 65536.0 : word);
}

// A count of 1024ths, truncated and held to the 16 bits the W2D font gives it.
std::uint16_t fixedWord(double value)
{
  return std::uint16_t(std::clamp(std::trunc(value), 0.0, 65535.0));
}

// The knots a curve without its own gets: clamped at both ends, evenly spaced between.
QvGeDoubleArray clampedUniformKnots(std::size_t degree, std::size_t points)
{
  QvGeDoubleArray knots;
  const std::size_t spans = points - degree;
  for (std::size_t i = 0; i < points + degree + 1; ++i)
    knots.append(double(std::clamp(i, degree, points) - degree) / double(spans));
  return knots;
}

// Whether the block is the target or holds a reference that leads to it.
bool blockLeadsTo(const QvDbObjectId& blockId, const QvDbObjectId& target, std::set<QvDbObjectId>& seen)
{
  if (blockId == target)
    return true;
  if (!seen.insert(blockId).second)
    return false;
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> each = block->makeEntityIterator(); !each->done(); each->step()) {
    const QvSmartPtr<QvDbEntity> entity = each->entity(kForRead);
    const auto reference = QvDbBlockReference::cast(entity.get());
    if (reference && blockLeadsTo(reference->blockTableRecord(), target, seen))
      return true;
  }
  return false;
}

// The W3D actions of one stream; geometry before the first segment is passed over.
class DwfW3dActions : public W3dActions
{
public:
  explicit DwfW3dActions(DwfImporter& importer)
      : m_importer(importer)
  {
  }

  void openSegment(const std::string& name) override
  {
    W3dSegmentState state;
    if (W3dSegmentState* parent = m_importer.currentSegment) {
      state = *parent;
      state.parent = parent;
    }
    state.path = name;
    QvDbDatabase& database = *m_importer.targetDatabase;
    // An include-library segment opened again adds to its block.
    if (name.compare(0, kIncludeLibrary.size(), kIncludeLibrary) == 0) {
      const QvString blockName = QvString::fromUtf8(name);
      const QvSmartPtr<QvDbSymbolTable> blocks(database.blockTableId().openObjectOrThrow(kForWrite));
      state.blockId = blocks->getAt(blockName);
      if (state.blockId.isNullId()) {
        const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
        block->setName(blockName);
        state.blockId = blocks->add(block.get());
      }
    } else {
      state.blockId = database.modelSpaceRecordId();
    }
    // A stored name is replaced in place, so the segments opened inside it see the new
    // contents.
    W3dSegmentState& stored = m_importer.segmentsByPath[name];
    stored = state;
    m_importer.currentSegment = &stored;
  }

  void closeSegment() override
  {
    if (m_importer.currentSegment)
      m_importer.currentSegment = m_importer.currentSegment->parent;
  }

  // A reference to a block that is the current one or leads to it would make a block
  // contain itself: refused.
  void referencedSegment(const std::string& name) override
  {
    const W3dSegmentState* current = m_importer.currentSegment;
    const auto found = m_importer.segmentsByPath.find(name);
    if (!current || found == m_importer.segmentsByPath.end())
      return;
    std::set<QvDbObjectId> seen;
    if (blockLeadsTo(found->second.blockId, current->blockId, seen))
      throw QvError(eInvalidInput);
    const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::instantiate();
    reference->setBlockTableRecord(found->second.blockId);
    m_importer.addW3dEntity(reference.get(), 0);
  }

  void colorRgb(std::uint32_t mask, const std::array<float, 3>& channels) override
  {
    W3dSegmentState* current = m_importer.currentSegment;
    if (!current)
      return;
    current->color.setRGB(w3dColorChannel(channels[0]), w3dColorChannel(channels[1]), w3dColorChannel(channels[2]));
    current->colorMask |= mask;
  }

  // The stream's matrix transposed applies after the segment's, to what comes later.
  // One that is not affine (a w of 0 sends every point to infinity) or that flattens
  // space (a Z scale of 0, or of a value that was not a number) cannot place entities:
  // refused as damage, the stream ends there.
  void matrix(const std::array<float, 16>& values) override
  {
    W3dSegmentState* current = m_importer.currentSegment;
    if (!current)
      return;
    QvGeMatrix4x4 next;
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column)
        next(row, column) = double(values[std::size_t(column * 4 + row)]);
    const bool affine = next(3, 0) == 0.0 && next(3, 1) == 0.0 && next(3, 2) == 0.0 && next(3, 3) == 1.0;
    const double axes = next.xColumn().norm() * next.yColumn().norm() * next.zColumn().norm();
    if (!affine || next.isDegenerate() || std::abs(next.det3()) <= kFlatMatrix * axes)
      throw QvError(eInvalidInput);
    current->transform.postMultiply(next);
  }

  void line(const W3dPoint& start, const W3dPoint& end) override
  {
    if (m_importer.currentSegment)
      addLine(toPoint(start), toPoint(end));
  }

  void polypoint(const std::vector<W3dPoint>& points) override
  {
    if (!m_importer.currentSegment)
      return;
    const QvSmartPtr<QvDb3dPolyline> polyline = QvDb3dPolyline::instantiate();
    for (const W3dPoint& point : points) {
      const QvSmartPtr<QvDb3dPolylineVertex> vertex = QvDb3dPolylineVertex::instantiate();
      vertex->putVertexPosition(toPoint(point));
      polyline->appendVertex(vertex.get());
    }
    m_importer.addW3dEntity(polyline.get(), kCurveKind);
  }

  // Three points that fit no circle give a line from the first to the third.
  void circle(char kind, const W3dPoint& start, const W3dPoint& middle, const W3dPoint& end) override
  {
    if (!m_importer.currentSegment)
      return;
    QvGeStatus status = kGeStatusOk;
    QvGeCircArc3d fitted;
    fitted.assignThroughPoints(toPoint(start), toPoint(middle), toPoint(end), status);
    if (status != kGeStatusOk) {
      addLine(toPoint(start), toPoint(end));
      return;
    }
    if (kind == 'C') {
      const QvSmartPtr<QvDbCircle> circle = QvDbCircle::instantiate();
      circle->putCenter(fitted.center());
      circle->putNormal(fitted.normal());
      circle->putRadius(fitted.radius());
      m_importer.addW3dEntity(circle.get(), kCurveKind);
      return;
    }
    QvGeVector3d reference = fitted.refVec();
    reference.applyMatrix(QvGeMatrix4x4::inverseFrameOfNormal(fitted.normal()));
    const double startAngle = std::atan2(reference.y, reference.x);
    const QvSmartPtr<QvDbArc> arc = QvDbArc::instantiate();
    arc->putCenter(fitted.center());
    arc->putNormal(fitted.normal());
    arc->putRadius(fitted.radius());
    arc->putStartAngle(startAngle);
    arc->putEndAngle(startAngle + fitted.sweep());
    m_importer.addW3dEntity(arc.get(), kCurveKind);
  }

  // An ellipse on axes from the centre to the given points; a filled one also gets a
  // solid hatch bounded by it, which follows the ellipse as it stands in the drawing.
  void ellipse(char kind, const W3dPoint& centre, const W3dPoint& major, const W3dPoint& minor, float start,
               float end) override
  {
    if (!m_importer.currentSegment)
      return;
    const QvGePoint3d origin = toPoint(centre);
    const QvGeVector3d majorAxis = toPoint(major) - origin;
    const QvGeVector3d minorAxis = toPoint(minor) - origin;
    const QvSmartPtr<QvDbEllipse> ellipse = QvDbEllipse::instantiate();
    ellipse->putGeometry(origin, majorAxis.cross(minorAxis).unitCopy(), majorAxis, minorAxis.norm() / majorAxis.norm());
    m_importer.addW3dEntity(ellipse.get(), kCurveKind);
    if (kind == 'e') {
      ellipse->putStartAngle(double(start) * 2.0 * std::numbers::pi);
      ellipse->putEndAngle(double(end) * 2.0 * std::numbers::pi);
      return;
    }
    const QvSmartPtr<QvDbHatch> hatch = QvDbHatch::instantiate();
    hatch->putPatternByName(1, u"SOLID");
    const QvGeVector3d normal = ellipse->normal();
    hatch->setNormal(normal);
    hatch->setElevation(normal.dot(ellipse->center() - QvGePoint3d()));
    hatch->putAssociativeFlag(true);
    QvArray<QvDbObjectId> boundary;
    boundary.append(ellipse->objectImpl()->objectId());
    hatch->appendLoopFromObjects(kOutermostLoop, boundary);
    m_importer.addW3dEntity(hatch.get(), kFaceKind, false);
  }

  // A polyface mesh: faces of three and four points as they are, larger ones in
  // triangles. A face whose count or indices leave the list or the points refuses the
  // shell; faces of fewer than three points make nothing.
  void shell(const W3dShell& shell) override
  {
    if (!m_importer.currentSegment)
      return;
    const std::vector<std::int32_t>& faces = shell.faces;
    const std::size_t pointCount = shell.points.size();
    // Face records name their corners with 16-bit numbers.
    if (pointCount > std::size_t(INT16_MAX))
      throw QvError(eInvalidInput);
    for (std::size_t at = 0; at < faces.size(); at += std::size_t(faces[at]) + 1) {
      if (faces[at] < 0 || std::size_t(faces[at]) >= faces.size() - at)
        throw QvError(eInvalidInput);
      for (std::size_t i = at + 1; i <= at + std::size_t(faces[at]); ++i)
        if (faces[i] < 0 || std::size_t(faces[i]) >= pointCount)
          throw QvError(eInvalidInput);
    }
    const QvSmartPtr<QvDbPolyFaceMesh> mesh = QvDbPolyFaceMesh::instantiate();
    std::vector<QvGePoint3d> points;
    for (const W3dPoint& point : shell.points) {
      points.push_back(toPoint(point));
      const QvSmartPtr<QvDbPolyFaceMeshVertex> vertex = QvDbPolyFaceMeshVertex::instantiate();
      vertex->putVertexPosition(points.back());
      mesh->addVertexEntity(vertex.get());
    }
    // The face's own colour, when its attributes give one.
    const W3dFaceAttribute* attribute = nullptr;
    const auto addFace = [&](std::initializer_list<std::int32_t> corners) {
      const QvSmartPtr<QvDbFaceRecord> face = QvDbFaceRecord::instantiate();
      int slot = 0;
      for (const std::int32_t corner : corners)
        face->putVertexIndex(slot++, std::int16_t(corner + 1));
      if (attribute && (attribute->flags & W3dFaceAttribute::kColor)) {
        QvCmColor color;
        color.setRGB(w3dColorChannel(attribute->color[0]), w3dColorChannel(attribute->color[1]),
                     w3dColorChannel(attribute->color[2]));
        face->setColor(color);
      }
      mesh->addFaceEntity(face.get());
    };
    std::size_t faceNumber = 0;
    for (std::size_t at = 0; at < faces.size(); at += std::size_t(faces[at]) + 1, ++faceNumber) {
      attribute = faceNumber < shell.faceAttributes.size() ? &shell.faceAttributes[faceNumber] : nullptr;
      const std::int32_t* corners = &faces[at + 1];
      switch (faces[at]) {
      case 0:
      case 1:
      case 2:
        break;
      case 3:
        addFace({corners[0], corners[1], corners[2]});
        break;
      case 4:
        addFace({corners[0], corners[1], corners[2], corners[3]});
        break;
      default:
        triangulate(corners, std::uint32_t(faces[at]), points, addFace);
      }
    }
    m_importer.addW3dEntity(mesh.get(), kFaceKind);
  }

  // A spline on the control points; a curve without knots gets clamped uniform ones.
  void nurbsCurve(const W3dNurbsCurve& curve) override
  {
    if (!m_importer.currentSegment)
      return;
    const std::size_t count = curve.points.size();
    if (curve.degree < 1 || count <= curve.degree)
      throw QvError(eInvalidInput);
    QvGePoint3dArray points;
    for (const W3dPoint& point : curve.points)
      points.append(toPoint(point));
    QvGeDoubleArray knots;
    if (curve.mask & W3dNurbsCurve::kKnots) {
      for (const float knot : curve.knots)
        knots.append(double(knot));
    } else {
      knots = clampedUniformKnots(curve.degree, count);
    }
    const bool rational = (curve.mask & W3dNurbsCurve::kWeights) != 0;
    QvGeDoubleArray weights;
    for (const float weight : curve.weights)
      weights.append(double(weight));
    const QvSmartPtr<QvDbSpline> spline = QvDbSpline::instantiate();
    spline->putNurbsData(curve.degree, rational, false, false, points, knots, weights, 1e-10, 1e-9);
    m_importer.addW3dEntity(spline.get(), kCurveKind);
  }

  // The font as a W2D font selected as the current text style; its size, when given, the
  // height of the segment's text from here on.
  void textFont(const W3dTextFont& font) override
  {
    W3dSegmentState* current = m_importer.currentSegment;
    if (!current)
      return;
    m_importer.fontTable.selectFont(w3dTextFontToW2dFont(font));
    if (font.mask & W3dTextFont::kSize)
      current->textSize = double(font.size);
  }

  // Text centred on its point in the current text style, at the segment's text size.
  void text(const W3dText& source) override
  {
    const W3dSegmentState* current = m_importer.currentSegment;
    if (!current)
      return;
    QvString string;
    const std::string& bytes = source.characters;
    if (source.encoding == 4 || source.encoding == 5) {
      std::u16string wide;
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide += char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
      string = QvString(wide.c_str(), int(wide.size()));
    } else {
      string = QvString(bytes.data(), int(bytes.size()), kDefaultNarrowCodePage);
    }
    const QvSmartPtr<QvDbText> text = QvDbText::instantiate();
    text->putTextStyle(m_importer.targetDatabase->currentTEXTSTYLE());
    if (current->textSize > 0.0)
      text->putHeight(current->textSize);
    text->putHorizontalMode(1);
    text->putPosition(toPoint(source.position));
    text->putAlignmentPoint(toPoint(source.position));
    text->putTextString(string);
    m_importer.addW3dEntity(text.get(), kTextKind);
  }

  // A named camera updates the view record of its name, made when missing; the other one
  // the active viewport of model space.
  void camera(const W3dCamera& camera) override
  {
    QvDbDatabase& database = *m_importer.targetDatabase;
    QvSmartPtr<QvDbSymbolTableRecord> record;
    if (camera.name.empty()) {
      const QvSmartPtr<QvDbViewportTable> table(database.viewportTableId().openObjectOrThrow(kForRead));
      record = QvSmartPtr<QvDbSymbolTableRecord>(table->findActiveRecordId().openObjectOrThrow(kForWrite));
    } else {
      record = openDwfViewRecord(m_importer,
                                 QvString(camera.name.data(), int(camera.name.size()), kDefaultNarrowCodePage));
    }
    const QvGePoint3d target = toPoint(camera.target);
    viewHostAs<QvAbstractViewPE>(record.get())
        ->setViewParameters(record.get(), target, toPoint(camera.position) - target, toPoint(camera.up) - QvGePoint3d(),
                            double(camera.fieldWidth), double(camera.fieldHeight), camera.perspective,
                            QvGeVector2d(0, 0));
  }

private:
  void addLine(const QvGePoint3d& start, const QvGePoint3d& end)
  {
    const QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
    putStartPointOrPosition(line.get(), start);
    line->putEndPoint(end);
    m_importer.addW3dEntity(line.get(), kCurveKind);
  }

  // The face's rings from the contour tessellator, each fanned from its first vertex.
  template <class AddFace>
  static void triangulate(const std::int32_t* corners, std::uint32_t count, const std::vector<QvGePoint3d>& points,
                          const AddFace& addFace)
  {
    const QvSmartPtr<QvGeTess::Contour> contour =
        QvGeTess::Contour::create(points.data(), std::uint32_t(points.size()));
    for (std::uint32_t i = 0; i < count; ++i)
      contour->addVertex(std::uint32_t(corners[i]), 0);
    const QvSmartPtr<QvGeTess::Contour> rings = tessellateContours(contour.get(), 0);
    for (QvGeTess::Contour* ring = rings.get(); ring; ring = ring->next()) {
      const QvGeTess::Vertex* first = ring->head();
      if (!first)
        continue;
      for (const QvGeTess::Vertex* each = first->next->next; each != first; each = each->next)
        addFace({std::int32_t(first->index), std::int32_t(each->prev->index), std::int32_t(each->index)});
    }
  }

  DwfImporter& m_importer;
};

} // namespace

W2dFont w3dTextFontToW2dFont(const W3dTextFont& font)
{
  W2dFont converted;
  if (font.mask & W3dTextFont::kNames)
    converted.name = QvString::fromUtf8(font.names);
  // The single-precision turn of 65536 steps the W3D text font has always used.
  if (font.mask & W3dTextFont::kRotation)
    converted.rotation = truncatedWord(double(font.rotation) * double(182.32222f));
  if (font.mask & W3dTextFont::kWidthScale)
    converted.widthScale = fixedWord(double(font.widthScale) * 1024.0);
  if (font.mask & W3dTextFont::kSpacing)
    converted.spacing = fixedWord(double(font.spacing) * 1024.0 + 1.0);
  // An outlined font keeps its mark in the flags word (0x4000), which sets apart its style.
  const std::pair<std::uint32_t, std::uint32_t> flags[] = {{W3dTextFont::kUnderline, W2dFont::kUnderline},
                                                           {W3dTextFont::kOutline, 0x4000},
                                                           {W3dTextFont::kOverline, W2dFont::kOverline}};
  for (const auto& [bit, flag] : flags)
    if (font.mask & bit)
      converted.flags |= flag;
  return converted;
}

std::uint8_t w3dColorChannel(float channel)
{
  return channel > 0.0f ? std::uint8_t(std::min(channel, 1.0f) * 255.0f) : 0;
}

void DwfImporter::addW3dEntity(QvDbEntity* entity, std::uint32_t kind, bool transform)
{
  W3dSegmentState& segment = *currentSegment;
  const QvSmartPtr<QvDbBlockTableRecord> block(segment.blockId.openObjectOrThrow(kForWrite));
  segment.entityIds.append(block->appendEntity(entity));
  if (segment.colorMask & kind)
    entity->setColor(segment.color);
  if (transform)
    entity->transformInPlace(segment.transform);
}

void DwfImporter::importW3dStream(const std::vector<std::uint8_t>& bytes, const QvString& source)
{
  DwfW3dActions actions(*this);
  W3dReader reader(bytes.data(), bytes.size(), actions);
  // The stream stops at the first opcode that fails; what came before stays, and the
  // host is told why and at which byte.
  try {
    reader.readAll();
  } catch (const QvError& error) {
    warnHost(targetDatabase.get(), dwgDamageReason(source + u": " + error.messageText(), reader.opcodeOffset()));
  }
}
