#include "database/graphics/QvGiDrawObjectForExplode.h"

#include "database/core/QvCmColor.h"
#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDb2dVertex.h"
#include "entities/QvDb3dPolyline.h"
#include "entities/QvDb3dPolylineVertex.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "entities/QvDbPolygonMesh.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbRay.h"
#include "entities/QvDbTrace.h"
#include "entities/text/QvDbText.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeParamRange.h"
#include "geometry/QvGePlaneFit.h"
#include "graphics/gi/QvGiPolyline.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int kDeviationKinds = 5;
// Meshes and shells of this many rows, columns or vertices make nothing.
constexpr std::uint32_t kLargestMeshSide = 32767;
constexpr char16_t kExplodedPrefix[] = u"EXPLODED";

// The angle from the x axis of the normal's frame to the vector, counter-clockwise
// about the normal, in [0, 2π).
double angleInPlaneOf(const QvGeVector3d& normal, const QvGeVector3d& vector)
{
  const QvGeVector3d planar = multiplyMatrixVector(QvGeMatrix4x4::inverseFrameOfNormal(normal), vector);
  const double angle = std::atan2(planar.y, planar.x);
  return angle < 0.0 ? angle + 2 * std::numbers::pi : angle;
}

// A mesh made a polyface mesh: its face data name colours, layers or visibilities.
bool facesCarryData(const FaceAttributes* faces)
{
  return faces && (faces->colorIndices || faces->trueColors || faces->layerIds || faces->visibility);
}

// The drawing style's text as an exploded text's string: raw text with its "%%"
// doubled, then the under- and overline codes in front.
QvString explodedString(const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style)
{
  std::u16string text = length < 0 ? std::u16string(characters) : std::u16string(characters, std::size_t(length));
  while (!text.empty() && text.back() == u' ')
    text.pop_back();
  if (text.empty())
    return QvString();
  if (raw) {
    for (std::size_t at = text.find(u"%%"); at != std::u16string::npos; at = text.find(u"%%", at + 4))
      text.replace(at, 2, u"%%%%");
  }
  if ((style.flags & kTextStyleUnderlined))
    text.insert(0, u"%%U");
  if ((style.flags & kTextStyleOverlined))
    text.insert(0, u"%%O");
  return QvString(text.c_str());
}

// The font names are compared as shared strings, not by value: a style filled from a
// record matches that record, and a style made apart from the drawing's records matches
// none of them, whatever its names.
bool sameFonts(const QvGiTextStyle& first, const QvGiTextStyle& second)
{
  return first.fontFileName().sharesBlockWith(second.fontFileName()) &&
         first.bigFontFileName().sharesBlockWith(second.bigFontFileName()) &&
         first.isVertical() == second.isVertical() && first.isBackward() == second.isBackward() &&
         first.isUpsideDown() == second.isUpsideDown();
}

} // namespace

// The simplifier the vectorizer's conveyor ends in: what reaches it is in world
// coordinates.
class QvGiDrawObjectForExplode::Output : public QvGiGeometrySimplifier
{
public:
  explicit Output(QvGiDrawObjectForExplode& sink)
      : m_sink(sink)
  {
  }

  void emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d*) override
  {
    QvSmartPtr<QvDbCircle> circle = QvDbCircle::instantiate();
    circle->putCenter(centre);
    circle->putRadius(radius);
    circle->putNormal(normal);
    circle->putThickness(thickness());
    m_sink.addResult(circle.get(), false);
  }
  void emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                         const QvGeVector3d* extrusion) override
  {
    const QvGeCircArc3d circle(first, second, third);
    emitCircle(circle.center(), circle.radius(), circle.normal(), extrusion);
  }
  // A negative sweep runs from its end to the start vector.
  void emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, std::int32_t, const QvGeVector3d*) override
  {
    const double start = angleInPlaneOf(normal, startVector);
    QvSmartPtr<QvDbArc> arc = QvDbArc::instantiate();
    arc->putCenter(centre);
    arc->putRadius(radius);
    arc->putNormal(normal);
    arc->putThickness(thickness());
    arc->putStartAngle(sweepAngle > 0.0 ? start : start + sweepAngle);
    arc->putEndAngle(sweepAngle > 0.0 ? start + sweepAngle : start);
    m_sink.addResult(arc.get(), false);
  }
  void emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end, std::int32_t arcKind,
                      const QvGeVector3d* extrusion) override
  {
    const QvGeCircArc3d arc(start, onArc, end);
    emitArc(arc.center(), arc.radius(), arc.normal(), start - arc.center(), arc.sweep(), arcKind, extrusion);
  }
  void emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                       const QvGeVector3d* extrusion) override
  {
    if (!m_sink.sampleEllipticArc(arc, endPoints, arcKind, extrusion))
      QvGiGeometrySimplifier::emitEllipticArc(arc, endPoints, arcKind, extrusion);
  }
  void emitNurbs(const QvGeNurbCurve3d& curve) override
  {
    if (!m_sink.sampleNurbs(curve))
      QvGiGeometrySimplifier::emitNurbs(curve);
  }
  void emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes*,
                const FaceAttributes* faces, const VertexAttributes*) override
  {
    if (rows >= kLargestMeshSide || columns >= kLargestMeshSide || rows == 0 || columns == 0)
      return;
    if (facesCarryData(faces)) {
      addMeshAsPolyface(rows, columns, vertices, *faces);
      return;
    }
    QvSmartPtr<QvDbPolygonMesh> mesh = QvDbPolygonMesh::instantiate();
    mesh->setMSize(std::int16_t(rows));
    mesh->setNSize(std::int16_t(columns));
    for (std::uint32_t i = 0; i < rows * columns; ++i) {
      QvSmartPtr<QvDbPolygonMeshVertex> vertex = QvDbPolygonMeshVertex::instantiate();
      vertex->putVertexPosition(vertices[i]);
      applyTraits(vertex.get());
      mesh->appendVertex(vertex.get());
    }
    m_sink.addResult(mesh.get(), false);
  }
  // Filled faces become solids, one each of three or four points; otherwise the shell
  // becomes a polyface mesh.
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes*,
                 const VertexAttributes*) override
  {
    if (vertexCount <= 0 || std::uint32_t(vertexCount) >= kLargestMeshSide)
      return;
    checkShellFaceList(vertexCount, faceListSize, faceList);
    if (fillRequired()) {
      forEachLoop(faceListSize, faceList, [&](const std::int32_t* loop, std::int32_t count, std::int32_t) {
        if (count != 3 && count != 4)
          return;
        QvGePoint3d corners[4];
        for (std::int32_t k = 0; k < count; ++k)
          corners[k] = vertices[loop[k]];
        m_sink.addSolid(count, corners);
      });
      return;
    }
    QvSmartPtr<QvDbPolyFaceMesh> mesh = QvDbPolyFaceMesh::instantiate();
    for (std::int32_t i = 0; i < vertexCount; ++i)
      addMeshVertex(mesh.get(), vertices[i]);
    forEachLoop(faceListSize, faceList, [&](const std::int32_t* loop, std::int32_t count, std::int32_t firstEdge) {
      const auto edgeShown = [&](std::int32_t k) {
        return !(edges && edges->visibility && edges->visibility[firstEdge + k] == 0);
      };
      // Faces of more than four corners are fanned from their first one; the fan's
      // inner edges are hidden.
      for (std::int32_t first = 1; first + 1 < count; first += 2) {
        const std::int32_t last = std::min(first + 2, count - 1);
        QvSmartPtr<QvDbFaceRecord> face = QvDbFaceRecord::instantiate();
        std::int32_t slot = 0;
        const auto corner = [&](std::int32_t k, bool shown) {
          const std::int16_t number = std::int16_t(loop[k] + 1);
          face->putVertexIndex(slot++, shown ? number : std::int16_t(-number));
        };
        corner(0, first == 1 && edgeShown(0));
        for (std::int32_t k = first; k <= last; ++k)
          corner(k, k < last ? edgeShown(k) : (last == count - 1 && edgeShown(count - 1)));
        applyTraits(face.get());
        mesh->addFaceEntity(face.get());
      }
    });
    m_sink.addResult(mesh.get(), false);
  }
  void emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters,
                std::int32_t length, bool raw, const QvGiTextStyle& style, const QvGeVector3d*) override
  {
    const QvString string = explodedString(characters, length, raw, style);
    if (string.isEmpty())
      return;
    const QvGeVector3d normal = u.cross(v).unitCopy();
    QvSmartPtr<QvDbText> text = QvDbText::instantiate();
    if (const QvDbObjectId styleId = m_sink.textStyleFor(style); !styleId.isNullId())
      text->putTextStyle(styleId);
    text->putNormal(normal);
    text->putPosition(position);
    text->putRotation(angleInPlaneOf(normal, u));
    text->putThickness(thickness());
    text->putHeight(v.norm());
    text->putWidthFactor(u.norm() / v.norm());
    text->putObliqueAngle(std::numbers::pi / 2 - v.angleBetween(u));
    text->putMirroredInX(style.isBackward());
    text->putMirroredInY(style.isUpsideDown());
    text->putTextString(string);
    m_sink.addResult(text.get(), false);
  }
  void sinkPolyline(std::int32_t count, const QvGePoint3d* points) override { m_sink.addPolyline(count, points); }

  void applyTraits(QvDbEntity* entity) const
  {
    const SubEntityTraitsRecord& traits = m_sink.traitsData();
    entity->setLayerId(traits.layerId);
    // The whole colour, a true colour included: by its index alone an exploded piece
    // would take another colour than the one it was drawn in.
    entity->setColor(QvCmColor::fromWord(traits.color));
    entity->setLinetypeId(traits.linetypeId);
    entity->setLinetypeScale(traits.linetypeScale);
    entity->setLineWeight(std::int16_t(traits.lineweight));
    entity->setPlotStyleByType(traits.plotStyleType, traits.plotStyleId);
  }
  double thickness() const { return m_sink.traitsData().thickness; }

private:
  // Each face loop of the list (holes left out) with its first edge number.
  template <class Visit> static void forEachLoop(std::int32_t faceListSize, const std::int32_t* faceList, Visit visit)
  {
    std::int32_t edge = 0;
    for (std::int32_t i = 0; i < faceListSize;) {
      const std::int32_t count = faceList[i] < 0 ? -faceList[i] : faceList[i];
      if (faceList[i] > 0)
        visit(faceList + i + 1, count, edge);
      edge += count;
      i += count + 1;
    }
  }
  void addMeshVertex(QvDbPolyFaceMesh* mesh, const QvGePoint3d& point) const
  {
    QvSmartPtr<QvDbPolyFaceMeshVertex> vertex = QvDbPolyFaceMeshVertex::instantiate();
    vertex->putVertexPosition(point);
    applyTraits(vertex.get());
    mesh->addVertexEntity(vertex.get());
  }
  void addMeshAsPolyface(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                         const FaceAttributes& faces)
  {
    QvSmartPtr<QvDbPolyFaceMesh> mesh = QvDbPolyFaceMesh::instantiate();
    for (std::uint32_t i = 0; i < rows * columns; ++i)
      addMeshVertex(mesh.get(), vertices[i]);
    std::uint32_t cell = 0;
    for (std::uint32_t i = 1; i < rows; ++i)
      for (std::uint32_t j = 1; j < columns; ++j, ++cell) {
        QvSmartPtr<QvDbFaceRecord> face = QvDbFaceRecord::instantiate();
        const std::uint32_t corners[] = {(i - 1) * columns + j, (i - 1) * columns + j + 1, i * columns + j + 1,
                                         i * columns + j};
        for (int slot = 0; slot < 4; ++slot)
          face->putVertexIndex(slot, std::int16_t(corners[slot]));
        applyTraits(face.get());
        if (faces.visibility && faces.visibility[cell] != 1)
          face->setVisibility(1);
        if (faces.colorIndices)
          face->setColorIndex(std::int16_t(faces.colorIndices[cell]));
        mesh->addFaceEntity(face.get());
      }
    m_sink.addResult(mesh.get(), false);
  }

  QvGiDrawObjectForExplode& m_sink;
};

QvGiDrawObjectForExplode::QvGiDrawObjectForExplode()
    : m_output(std::make_unique<Output>(*this))
{
  setModeFlags(modeFlags() | kModeDrawInvisible | kModeDrawHidden | kModeDrawNotShown);
  setDrawContext(&m_context);
  outputPort().setTarget(*m_output);
  m_output->attachContext(this);
}

QvGiDrawObjectForExplode::~QvGiDrawObjectForExplode()
{
  // The context is a member: the base must let it go before it is destroyed.
  setDrawContext(nullptr);
}

QvGiGeometrySimplifier& QvGiDrawObjectForExplode::simplifier()
{
  return *m_output;
}

int QvGiDrawObjectForExplode::explode(const QvDbEntity* entity, QvArray<QvRxObjectPtr>& pieces)
{
  if (!entity)
    throw QvError(eNullObjectPointer);
  bindDatabase(entity->objectImpl()->database());
  // Drawn as the vectorizer draws any drawable, so that what it nests takes its traits
  // where theirs are by block.
  QvGiBaseVectorizer::drawNested(entity);
  return takeResults(pieces);
}

void QvGiDrawObjectForExplode::bindDatabase(QvDbDatabase* database)
{
  m_context.bindDatabase(database);
}

int QvGiDrawObjectForExplode::takeResults(QvArray<QvRxObjectPtr>& pieces)
{
  if (m_results.isEmpty())
    return eCannotExplodeEntity;
  for (const QvRxObjectPtr& result : m_results)
    pieces.append(result);
  m_results.clear();
  return eOk;
}

void QvGiDrawObjectForExplode::addResult(QvDbEntity* entity, bool inModelCoordinates)
{
  QvSmartPtr<QvDbEntity> result(entity);
  if (inModelCoordinates) {
    const QvGeMatrix4x4 toWorld = modelToWorldMatrix();
    if (!toWorld.equalWithin(QvGeMatrix4x4::identityMatrix) && result->transformInPlace(toWorld) != eOk) {
      QvSmartPtr<QvDbEntity> copy;
      if (result->transformedCopy(toWorld, copy) != eOk || !copy)
        return;
      result = copy;
    }
  }
  m_output->applyTraits(result.get());
  m_results.append(QvRxObjectPtr(result.get()));
}

QvGePoint3dArray QvGiDrawObjectForExplode::toWorld(std::int32_t count, const QvGePoint3d* points) const
{
  const QvGeMatrix4x4 matrix = modelToWorldMatrix();
  QvGePoint3dArray world;
  for (std::int32_t i = 0; i < count; ++i)
    world.append(multiplyMatrixPoint(matrix, points[i]));
  return world;
}

void QvGiDrawObjectForExplode::addPolyline(std::int32_t count, const QvGePoint3d* points)
{
  if (count < 2)
    return;
  if (count == 2) {
    QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
    line->putStartPoint(points[0]);
    line->putEndPoint(points[1]);
    line->putThickness(traitsData().thickness);
    addResult(line.get(), false);
    return;
  }
  const bool closed = points[count - 1].coincides(points[0]);
  const std::int32_t kept = closed ? count - 1 : count;
  QvGeVector3d normal;
  if (normalOfPoints(points, kept, &normal) == kGeStatusOk) {
    const QvGeMatrix4x4 toPlane = QvGeMatrix4x4::inverseFrameOfNormal(normal);
    QvSmartPtr<QvDb2dPolyline> polyline = QvDb2dPolyline::instantiate();
    polyline->setNormal(normal);
    polyline->setThickness(traitsData().thickness);
    polyline->putElevation(multiplyMatrixPoint(toPlane, points[0]).z);
    for (std::int32_t i = 0; i < kept; ++i) {
      const QvGePoint3d planar = multiplyMatrixPoint(toPlane, points[i]);
      QvSmartPtr<QvDb2dVertex> vertex = QvDb2dVertex::instantiate();
      vertex->putVertexPosition(QvGePoint3d(planar.x, planar.y, 0.0));
      m_output->applyTraits(vertex.get());
      polyline->addVertexEntity(vertex.get());
    }
    if (closed)
      polyline->makeClosed();
    addResult(polyline.get(), false);
    return;
  }
  QvSmartPtr<QvDb3dPolyline> polyline = QvDb3dPolyline::instantiate();
  for (std::int32_t i = 0; i < kept; ++i) {
    QvSmartPtr<QvDb3dPolylineVertex> vertex = QvDb3dPolylineVertex::instantiate();
    vertex->putVertexPosition(points[i]);
    m_output->applyTraits(vertex.get());
    polyline->appendVertex(vertex.get());
  }
  if (closed)
    polyline->makeClosed();
  addResult(polyline.get(), false);
}

void QvGiDrawObjectForExplode::addSolid(std::int32_t count, const QvGePoint3d* points)
{
  QvSmartPtr<QvDbSolid> solid = QvDbSolid::instantiate();
  // Corners 0, 1, 3, 2: the solid's third and fourth corners run the other way.
  solid->putCornerPoint(0, points[0]);
  solid->putCornerPoint(1, points[1]);
  solid->putCornerPoint(3, points[2]);
  solid->putCornerPoint(2, points[count == 4 ? 3 : 2]);
  if (QvGeVector3d normal; normalOfPoints(points, count, &normal) == kGeStatusOk)
    solid->setNormal(normal);
  solid->setThickness(traitsData().thickness);
  addResult(solid.get(), false);
}

bool QvGiDrawObjectForExplode::drawNested(const QvGiDrawable* drawable)
{
  const QvSmartPtr<QvDbEntity> entity(kQvNoCheck, drawable);
  if (!entity)
    return QvGiBaseVectorizer::drawNested(drawable);
  const NestingScope nesting(*this);
  if (nesting.tooDeep())
    return true;
  QvSmartPtr<QvDbEntity> copy;
  if (entity->transformedCopy(modelToWorldMatrix(), copy) == eOk) {
    if (!m_keepByBlock)
      takeEnclosingTraits(entity.get(), copy.get());
    m_results.append(QvRxObjectPtr(copy.get()));
    return true;
  }
  return drawExplodedPieces(entity.get());
}

void QvGiDrawObjectForExplode::takeEnclosingTraits(const QvDbEntity* entity, QvDbEntity* copy)
{
  applyDrawableTraits(entity);
  const SubEntityTraitsRecord& own = traitsData();
  const SubEntityTraitsRecord& effective = currentEffectiveTraits();
  if (effective.layerId != own.layerId)
    copy->setLayerId(effective.layerId);
  if (QvCmColor::fromWord(own.color).isByBlock())
    copy->setColor(QvCmColor::fromWord(effective.color));
  if (own.lineweight == kGiLineweightByBlock)
    copy->setLineWeight(std::int16_t(effective.lineweight));
}

bool QvGiDrawObjectForExplode::drawExplodedPieces(const QvDbEntity* entity)
{
  QvArray<QvRxObjectPtr> pieces;
  if (entity->explode(pieces) != eOk)
    return true;
  for (const QvRxObjectPtr& piece : pieces) {
    if (const QvSmartPtr<QvGiDrawable> drawable(kQvNoCheck, piece.get()); drawable)
      drawNested(drawable.get());
  }
  return true;
}

void QvGiDrawObjectForExplode::drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*,
                                            std::int32_t)
{
  if (count < 2 || !points || !passesGate())
    return;
  const QvGePoint3dArray world = toWorld(count, points);
  addPolyline(count, world.begin());
}

void QvGiDrawObjectForExplode::drawPolygon(std::int32_t count, const QvGePoint3d* points)
{
  if (count != 3 && count != 4) {
    QvGiBaseVectorizer::drawPolygon(count, points);
    return;
  }
  if (!points || !passesGate())
    return;
  const QvGePoint3dArray world = toWorld(count, points);
  addSolid(count, world.begin());
}

void QvGiDrawObjectForExplode::drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment,
                                              std::uint32_t endSegment)
{
  if (firstSegment != 0 || endSegment != 0) {
    QvGiBaseVectorizer::drawLwPolyline(polyline, firstSegment, endSegment);
    return;
  }
  if (!passesGate())
    return;
  QvSmartPtr<QvDbPolyline> copy = QvDbPolyline::instantiate();
  for (std::uint32_t i = 0; i < polyline.vertexCount(); ++i)
    copy->insertVertexAt(i, polyline.vertex2dAt(i), polyline.bulgeValueAt(i));
  if (polyline.anyWidths()) {
    for (std::uint32_t i = 0; i < polyline.vertexCount(); ++i) {
      double start = 0.0, end = 0.0;
      polyline.vertexWidthsAt(i, start, end);
      copy->setWidthsAt(i, start, end);
    }
  }
  else if (polyline.uniformWidth() > 0.0) {
    copy->setConstantWidth(polyline.uniformWidth());
  }
  copy->setClosed(polyline.closedCurve());
  copy->setPlinegen(polyline.linetypeAcrossVertices());
  copy->setNormal(polyline.planeNormal());
  copy->setElevation(polyline.elevationValue());
  copy->setThickness(polyline.thicknessValue());
  addResult(copy.get(), true);
}

void QvGiDrawObjectForExplode::drawXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  addInfiniteLine(QvDbXline::instantiate(), first, second);
}

void QvGiDrawObjectForExplode::drawRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  addInfiniteLine(QvDbRay::instantiate(), base, through);
}

void QvGiDrawObjectForExplode::addInfiniteLine(QvSmartPtr<QvDbRay> line, const QvGePoint3d& base,
                                               const QvGePoint3d& through)
{
  if (!passesGate())
    return;
  const QvGePoint3d points[] = {base, through};
  const QvGePoint3dArray world = toWorld(2, points);
  line->putBasePoint(world[0]);
  line->putUnitDir((world[1] - world[0]).unitCopy());
  addResult(line.get(), false);
}

QvDbObjectId QvGiDrawObjectForExplode::textStyleFor(const QvGiTextStyle& style)
{
  QvDbDatabase* database = m_context.database();
  if (!database)
    return QvDbObjectId();
  const QvSmartPtr<QvDbSymbolTable> table(database->textStyleTableId().openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbSymbolTableIterator> records = table->makeIterator(); !records->done(); records->step()) {
    const QvSmartPtr<QvDbTextStyleTableRecord> record(kQvNoCheck, records->getRecord(kForRead).get());
    if (!record)
      continue;
    QvGiTextStyle filled;
    record->fillGiTextStyle(filled);
    if (sameFonts(filled, style))
      return record->objectImpl()->objectId();
  }
  int number = 0;
  while (table->has(QvString::format(u"%ls%d", kExplodedPrefix, number)))
    ++number;
  QvSmartPtr<QvDbTextStyleTableRecord> record = QvDbTextStyleTableRecord::makeObject();
  record->setName(QvString::format(u"%ls%d", kExplodedPrefix, number));
  if ((style.flags & kTextStyleShxFont)) {
    record->assignFontFile(style.fontFileName().isEmpty() ? style.loadedFontPath : style.fontFileName());
  }
  else {
    bool bold = false, italic = false;
    std::uint8_t charset = 0, pitchAndFamily = 0;
    const QvString typeface = style.typeface(bold, italic, charset, pitchAndFamily);
    record->assignFontFile(style.fontFileName());
    record->setFont(typeface, bold, italic, charset, pitchAndFamily);
  }
  record->assignBigFontFile(style.bigFontFileName());
  record->setVertical(style.isVertical());
  record->setUpsideDown(style.isUpsideDown());
  record->setBackwards(style.isBackward());
  const QvSmartPtr<QvDbSymbolTable> writable(database->textStyleTableId().openObjectOrThrow(kForWrite));
  return writable->add(record.get());
}

QvGiDrawObjectForExplodeAsR12::QvGiDrawObjectForExplodeAsR12(double deviation, int accuracy)
    : m_deviation(deviation)
    , m_accuracy(accuracy)
{
  QvArray<double> deviations;
  for (int kind = 0; kind < kDeviationKinds; ++kind)
    deviations.append(deviation);
  simplifier().setDeviationTable(deviations);
}

void QvGiDrawObjectForExplodeAsR12::drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment,
                                                   std::uint32_t endSegment)
{
  QvGiBaseVectorizer::drawLwPolyline(polyline, firstSegment, endSegment);
}

void QvGiDrawObjectForExplodeAsR12::drawXline(const QvGePoint3d& first, const QvGePoint3d&)
{
  const QvGePoint3d points[] = {first, first};
  drawPolyline(2, points, nullptr, -1);
}

void QvGiDrawObjectForExplodeAsR12::drawRay(const QvGePoint3d& base, const QvGePoint3d&)
{
  const QvGePoint3d points[] = {base, base};
  drawPolyline(2, points, nullptr, -1);
}

void QvGiDrawObjectForExplodeAsR12::sampleCurve(const QvGeCurve3d& curve, double from, double to, int count,
                                                QvGePoint3dArray& samples) const
{
  count = std::max(count, 2);
  if (m_deviation > 0.0) {
    curve.samplePointsBetween(from, to, m_deviation, samples, nullptr);
    if (int(samples.length()) >= count)
      return;
    samples.clear();
  }
  curve.samplePointsByCount(count, samples);
  if (int(samples.length()) == count - 1)
    samples.append(samples[0]);
}

bool QvGiDrawObjectForExplodeAsR12::sampleEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints,
                                                      std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  const double span = arc.endAngle() - arc.startAngle();
  QvGePoint3dArray samples;
  sampleCurve(arc, arc.startAngle(), arc.endAngle(), int(m_accuracy * span * 2 / std::numbers::pi + 1.5), samples);
  simplifier().emitEllipticArcSamples(arc, endPoints, arcKind, extrusion, samples);
  return true;
}

bool QvGiDrawObjectForExplodeAsR12::sampleNurbs(const QvGeNurbCurve3d& curve)
{
  if (curve.controlPointCount() == 0)
    return true;
  QvGeParamRange range;
  curve.getParamRange(range);
  QvGePoint3dArray samples;
  sampleCurve(curve, range.lower, range.upper, m_accuracy * (curve.controlPointCount() - 1) + 1, samples);
  simplifier().emitPolyline(std::int32_t(samples.length()), samples.begin(), nullptr, nullptr, -1);
  return true;
}
