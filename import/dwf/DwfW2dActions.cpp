#include "database/dictionaries/QvDbDictionary.h"
#include "database/dictionaries/QvDbGroup.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDb2dVertex.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbEllipse.h"
#include "entities/QvDbEntityHyperlinkPE.h"
#include "entities/QvDbPoint.h"
#include "entities/hatch/QvDbHatch.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeEllipArc2d.h"
#include "import/dwf/DwfImages.h"
#include "import/dwf/DwfImporter.h"
#include "import/dwf/W2dReader.h"
#include "objects/aux/QvDbSummaryInfo.h"
#include "runtime/QvError.h"
#include "runtime/QvResult.h"
#include "views/QvDbLayout.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double kPointTolerance = 1e-10;
// An outer loop (bit 1) of one polyline.
constexpr std::int32_t kExternalPolylineLoop = 1 | kHatchLoopPolyline;

DwfImporter& importerOf()
{
  DwfImporter* importer = DwfImporter::current();
  if (!importer)
    throw QvError(eNotInitializedYet);
  return *importer;
}

// The importer in its creating pass, after the measuring pass grew the extents of the
// drawable; null in the measuring pass.
DwfImporter* creating(const W2dBounds& bounds, const W2dReader& reader)
{
  DwfImporter& importer = importerOf();
  if (importer.mapper.measuringPass) {
    importer.mapper.growExtents(bounds, reader);
    return nullptr;
  }
  return &importer;
}

QvGePoint2d mapped2d(const DwfImporter& importer, const W2dPoint& point)
{
  const QvGePoint3d drawing = importer.mapper.toDrawingPoint(point);
  return {drawing.x, drawing.y};
}

// Every later point within the tolerance of an earlier one goes; the rest keep their
// order.
QvGePoint2dArray dropRepeatedPoints(const std::vector<QvGePoint2d>& points)
{
  QvGePoint2dArray kept;
  for (const QvGePoint2d& point : points) {
    bool repeated = false;
    for (const QvGePoint2d& earlier : kept)
      repeated = repeated ||
                 (std::abs(earlier.x - point.x) <= kPointTolerance && std::abs(earlier.y - point.y) <= kPointTolerance);
    if (!repeated)
      kept.append(point);
  }
  return kept;
}

void addLoop(QvDbHatch& hatch, const DwfImporter& importer, const W2dPoint* first, std::size_t count)
{
  std::vector<QvGePoint2d> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    points.push_back(mapped2d(importer, first[i]));
  const QvGePoint2dArray loop = dropRepeatedPoints(points);
  if (loop.length() > 2)
    hatch.addPolylineBoundary(kExternalPolylineLoop, loop, QvGeDoubleArray());
}

} // namespace

// ---- Block writer ----

void DwfBlockWriter::reset()
{
  currentGroup = nullptr;
  currentBlock = nullptr;
  groupsByNode.clear();
}

void DwfBlockWriter::setLayout(const QvDbObjectId& layoutId)
{
  m_importer.targetDatabase->setCurrentLayoutById(layoutId);
  currentLayout = QvSmartPtr<QvDbLayout>(layoutId.openObjectOrThrow(kForRead));
}

void DwfBlockWriter::appendEntity(QvDbEntity* entity, const W2dReader& reader)
{
  const W2dRendition& rendition = reader.rendition();
  currentBlock->appendEntity(entity);
  if (currentGroup)
    currentGroup->append(entity->objectImpl()->objectId());
  if (!rendition.urls.empty()) {
    const auto* links =
        static_cast<const QvDbEntityHyperlinkPE*>(entity->queryProtocol(QvDbEntityHyperlinkPE::classDescriptor()));
    if (links) {
      QvDbHyperlinkCollection collection = links->getHyperlinkCollection(entity, false);
      for (const W2dUrl& url : rendition.urls)
        collection.addTail(url.address, url.friendlyName, QvString());
      links->setHyperlinkCollection(entity, collection);
    }
  }
  QvCmColor color;
  if (m_importer.preserveColorIndices() && rendition.colorIndex >= 0 && rendition.colorIndex <= 257)
    color.setColorIndex(std::int16_t(rendition.colorIndex));
  else
    color.setRGB(std::uint8_t(rendition.color >> 16), std::uint8_t(rendition.color >> 8),
                 std::uint8_t(rendition.color));
  entity->setColor(color, true);
  entity->setVisibility(rendition.visible ? 0 : 1);
  entity->setLinetypeId(m_importer.lineStyleTable.linetypeFor(reader));
  entity->setLineWeight(m_importer.lineStyleTable.lineweightFor(reader));
  const auto layer = layersByNumber.find(rendition.layer);
  entity->setLayerId(layer == layersByNumber.end() ? QvDbObjectId() : layer->second);
}

void DwfBlockWriter::selectLayer(const W2dLayer& layer)
{
  QvDbDatabase& database = *m_importer.targetDatabase;
  const auto known = layersByNumber.find(layer.number);
  if (known != layersByNumber.end()) {
    database.updateCLAYER(known->second);
    return;
  }
  const QvString name = symbolNameFromW2d(layer.name);
  if (name == u"0") {
    layersByNumber[layer.number] = database.layerZeroId();
    return;
  }
  const QvSmartPtr<QvDbSymbolTable> table(database.layerTableId().openObjectOrThrow(kForWrite));
  QvDbObjectId id = table->getAt(name);
  if (id.isNullId()) {
    const QvSmartPtr<QvDbLayerTableRecord> record = QvDbLayerTableRecord::makeObject();
    record->setName(name);
    id = table->add(record.get());
  }
  database.updateCLAYER(id);
  layersByNumber[layer.number] = id;
}

void DwfBlockWriter::selectObjectNode(std::int32_t number, const QvString& name)
{
  if (number == -1) {
    currentGroup = nullptr;
    return;
  }
  const auto known = groupsByNode.find(number);
  if (known != groupsByNode.end()) {
    currentGroup = known->second;
    return;
  }
  QvDbDatabase& database = *m_importer.targetDatabase;
  const QvSmartPtr<QvDbDictionary> groups(database.groupDictionaryId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbGroup> group = QvDbGroup::makeObject();
  QvString groupName = name;
  if (groupName.isEmpty() || groups->hasEntryNamed(groupName))
    groupName = makeUniqueName(
        u"Node", [&](const QvString& each) { return groups->hasEntryNamed(each); }, number);
  groups->putEntry(groupName, group.get());
  group->setName(groupName);
  group->setSelectable(true);
  groupsByNode[number] = group;
  currentGroup = group;
}

// ---- Geometry ----

void DwfW2dActions::polyline(W2dReader& reader, const W2dPoints& points)
{
  if (DwfImporter* importer = creating(boundsOf(points), reader))
    importer->lineStyleTable.addPolyline(points, reader);
}

void DwfW2dActions::polygon(W2dReader& reader, const W2dPoints& points)
{
  DwfImporter* importer = creating(boundsOf(points), reader);
  if (!importer)
    return;
  if (points.size() <= 2) {
    importer->lineStyleTable.addPolyline(points, reader);
    return;
  }
  const QvSmartPtr<QvDbHatch> hatch = importer->blockWriter.makeHatch(reader);
  addLoop(*hatch, *importer, points.data(), points.size());
}

void DwfW2dActions::polytriangle(W2dReader& reader, const W2dPoints& points)
{
  DwfImporter* importer = creating(boundsOf(points), reader);
  if (!importer)
    return;
  // Around the strip's outline: the even points forward, then the odd ones back.
  W2dPoints outline;
  for (std::size_t i = 0; i < points.size(); i += 2)
    outline.push_back(points[i]);
  for (std::size_t i = points.size() - (points.size() % 2 == 0 ? 1 : 2); i < points.size(); i -= 2)
    outline.push_back(points[i]);
  const QvSmartPtr<QvDbHatch> hatch = importer->blockWriter.makeHatch(reader);
  addLoop(*hatch, *importer, outline.data(), outline.size());
}

void DwfW2dActions::contourSet(W2dReader& reader, const W2dContourSet& set)
{
  // The counts must add up to the points given; a set whose do not is passed over.
  std::uint64_t total = 0;
  for (const std::int32_t count : set.counts)
    total += std::uint64_t(std::max(count, 0));
  if (total != set.points.size())
    return;
  DwfImporter* importer = creating(boundsOf(set.points), reader);
  if (!importer)
    return;
  const QvSmartPtr<QvDbHatch> hatch = importer->blockWriter.makeHatch(reader);
  std::size_t first = 0;
  for (const std::int32_t count : set.counts) {
    addLoop(*hatch, *importer, set.points.data() + first, std::size_t(count));
    first += std::size_t(count);
  }
}

void DwfW2dActions::gouraudPolyline(W2dReader& reader, const W2dPoints& points)
{
  DwfImporter* importer = creating(boundsOf(points), reader);
  if (!importer)
    return;
  const QvSmartPtr<QvDb2dPolyline> polyline = QvDb2dPolyline::instantiate();
  importer->blockWriter.appendEntity(polyline.get(), reader);
  for (const W2dPoint& point : points) {
    const QvSmartPtr<QvDb2dVertex> vertex = QvDb2dVertex::instantiate();
    vertex->putVertexPosition(importer->mapper.toDrawingPoint(point));
    polyline->addVertexEntity(vertex.get());
  }
}

void DwfW2dActions::gouraudPolytriangle(W2dReader& reader, const W2dPoints& points)
{
  // Shaded triangles only count for the extents.
  creating(boundsOf(points), reader);
}

void DwfW2dActions::polymarker(W2dReader& reader, const W2dPoints& points)
{
  DwfImporter* importer = creating(boundsOf(points), reader);
  if (!importer)
    return;
  for (const W2dPoint& point : points) {
    const QvSmartPtr<QvDbPoint> marker = QvDbPoint::instantiate();
    marker->putPosition(importer->mapper.toDrawingPoint(point));
    importer->blockWriter.appendEntity(marker.get(), reader);
  }
}

void DwfW2dActions::outlineEllipse(W2dReader& reader, const W2dEllipse& ellipse)
{
  DwfImporter* importer = creating(ellipse.bounds(), reader);
  if (!importer)
    return;
  DwfLineStyleTable& lines = importer->lineStyleTable;
  if (ellipse.major == 0) {
    lines.addPolyline({ellipse.centre, ellipse.centre}, reader);
    return;
  }
  const double tilt = ellipse.tilt * kW2dAngleUnit;
  if (ellipse.minor == 0) {
    const auto dx = std::int32_t(ellipse.major * std::cos(tilt));
    const auto dy = std::int32_t(ellipse.major * std::sin(tilt));
    const auto shifted = [&](std::int32_t sign) {
      return W2dPoint{std::int32_t(std::uint32_t(ellipse.centre.x) + std::uint32_t(sign * dx)),
                      std::int32_t(std::uint32_t(ellipse.centre.y) + std::uint32_t(sign * dy))};
    };
    lines.addPolyline({shifted(-1), shifted(1)}, reader);
    return;
  }
  const QvGePoint3d centre = importer->mapper.toDrawingPoint(ellipse.centre);
  double a = importer->mapper.toDrawingLength(ellipse.major);
  double b = importer->mapper.toDrawingLength(ellipse.minor);
  const bool partial = std::uint16_t(ellipse.end - ellipse.start) != 0;
  double start = partial ? ellipse.start * kW2dAngleUnit : 0.0;
  double end = partial ? ellipse.end * kW2dAngleUnit : 2.0 * std::numbers::pi;
  double t = tilt;
  if (std::abs(b) > std::abs(a)) {
    std::swap(a, b);
    t += std::numbers::pi / 2.0;
    start -= std::numbers::pi / 2.0;
    end -= std::numbers::pi / 2.0;
  }
  if (ellipse.major != ellipse.minor) {
    // An ellipse too flat to hold is left out; the stream reads on.
    const double ratio = std::abs(b / a);
    if (!(ratio >= kEllipseMinRatio))
      return;
    const QvSmartPtr<QvDbEllipse> shape = QvDbEllipse::instantiate();
    shape->putGeometry(centre, QvGeVector3d(0, 0, 1), QvGeVector3d(a * std::cos(t), a * std::sin(t), 0), ratio, start,
                       end);
    importer->blockWriter.appendEntity(shape.get(), reader);
  } else if (partial) {
    const QvSmartPtr<QvDbArc> arc = QvDbArc::instantiate();
    arc->putCenter(centre);
    arc->putRadius(a);
    arc->putStartAngle(start);
    arc->putEndAngle(end);
    importer->blockWriter.appendEntity(arc.get(), reader);
  } else {
    const QvSmartPtr<QvDbCircle> circle = QvDbCircle::instantiate();
    circle->putCenter(centre);
    circle->putRadius(a);
    importer->blockWriter.appendEntity(circle.get(), reader);
  }
}

void DwfW2dActions::filledEllipse(W2dReader& reader, const W2dEllipse& ellipse)
{
  DwfImporter* importer = creating(ellipse.bounds(), reader);
  if (!importer)
    return;
  const double major = importer->mapper.toDrawingLength(ellipse.major);
  const double minor = importer->mapper.toDrawingLength(ellipse.minor);
  if (!(major > 0.0) || !(minor > 0.0))
    return;
  const double t = ellipse.tilt * kW2dAngleUnit;
  const QvSmartPtr<QvDbHatch> hatch = importer->blockWriter.makeHatch(reader);
  std::vector<std::unique_ptr<QvGeCurve2d>> edges;
  edges.push_back(std::make_unique<QvGeEllipArc2d>(
      mapped2d(*importer, ellipse.centre), QvGeVector2d(std::cos(t), std::sin(t)),
      QvGeVector2d(std::cos(t + std::numbers::pi / 2.0), std::sin(t + std::numbers::pi / 2.0)), major, minor));
  hatch->appendEdgeLoop(0, std::move(edges));
}

// ---- Attributes ----

void DwfW2dActions::layer(W2dReader&, const W2dLayer& layer)
{
  DwfImporter& importer = importerOf();
  if (!importer.mapper.measuringPass)
    importer.blockWriter.selectLayer(layer);
}

void DwfW2dActions::objectNode(W2dReader&, const W2dObjectNode& node)
{
  DwfImporter& importer = importerOf();
  if (!importer.mapper.measuringPass)
    importer.blockWriter.selectObjectNode(node.number, symbolNameFromW2d(node.name));
}

void DwfW2dActions::background(W2dReader&, std::uint32_t rgba)
{
  DwfImporter& importer = importerOf();
  if (!importer.mapper.measuringPass)
    importer.setBackground(rgba);
}

void DwfW2dActions::units(W2dReader&, const W2dUnits& units)
{
  // The table's index is the drawing's INSUNITS.
  static const char16_t* const kUnitNames[] = {
      u"",           u"Inches",      u"Feet",        u"Miles",      u"Millimeters",        u"Centimeters", u"Meters",
      u"Kilometers", u"Microinches", u"Mils",        u"Yards",      u"Angstroms",          u"Nanometers",  u"Microns",
      u"Decimeters", u"Decameters",  u"Hectometers", u"Gigameters", u"Astronomical Units", u"Light Years", u"Parsecs"};
  DwfImporter& importer = importerOf();
  if (importer.mapper.measuringPass) {
    importer.mapper.takeUnits(units);
    return;
  }
  std::int32_t index = 0;
  for (std::int32_t i = 1; i < std::int32_t(std::size(kUnitNames)); ++i)
    if (units.name == kUnitNames[i]) {
      index = i;
      break;
    }
  importer.targetDatabase->updateINSUNITS(index);
}

void DwfW2dActions::plotInfo(W2dReader&, const W2dPlotInfo& info)
{
  DwfImporter& importer = importerOf();
  if (importer.mapper.measuringPass)
    importer.mapper.takePlotInfo(info);
}

void DwfW2dActions::summary(W2dReader&, W2dSummary kind, const QvString& text)
{
  // Six standard properties, then seven custom ones named after their opcode.
  static const char16_t* const kCustomNames[] = {u"Description",
                                                 u"Copyright",
                                                 u"Creation time",
                                                 u"Modification time",
                                                 u"Source file name",
                                                 u"Source creation time",
                                                 u"Source modification time"};
  DwfImporter& importer = importerOf();
  if (importer.skipSummaryInfo)
    return;
  const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(importer.targetDatabase.get());
  switch (kind) {
  case W2dSummary::Title:
    info->setTitle(text);
    break;
  case W2dSummary::Subject:
    info->setSubject(text);
    break;
  case W2dSummary::Author:
    info->setAuthor(text);
    break;
  case W2dSummary::Keywords:
    info->setKeywords(text);
    break;
  case W2dSummary::Comments:
    info->setComments(text);
    break;
  case W2dSummary::Creator:
    info->setLastSavedBy(text);
    break;
  default:
    info->addCustomSummaryInfo(kCustomNames[int(kind) - int(W2dSummary::Description)], text);
    break;
  }
  storeDatabaseSummaryInfo(info.get());
}

// ---- Text, images, views ----

void DwfW2dActions::font(W2dReader&, const W2dFont& font)
{
  DwfImporter& importer = importerOf();
  if (!importer.mapper.measuringPass)
    importer.fontTable.selectFont(font);
}

void DwfW2dActions::text(W2dReader& reader, const W2dText& text)
{
  const W2dBounds bounds = text.bounds.empty() ? boundsOf({text.position}) : boundsOf(text.bounds);
  if (DwfImporter* importer = creating(bounds, reader))
    addDwfText(*importer, text, reader);
}

void DwfW2dActions::image(W2dReader& reader, const W2dImage& image)
{
  if (DwfImporter* importer = creating(boundsOf({image.minCorner, image.maxCorner}), reader))
    importer->imageTable.addImage(image, reader);
}

void DwfW2dActions::view(W2dReader&, const W2dBounds& box)
{
  DwfImporter& importer = importerOf();
  if (!importer.mapper.measuringPass)
    applyDwfView(importer, box);
}

void DwfW2dActions::namedView(W2dReader&, const W2dNamedView& view)
{
  DwfImporter& importer = importerOf();
  if (!importer.mapper.measuringPass)
    addDwfNamedView(importer, view);
}

void DwfW2dActions::viewport(W2dReader& reader, const W2dViewport& viewport)
{
  DwfImporter& importer = importerOf();
  if (!importer.mapper.measuringPass) {
    openDwfViewport(importer, viewport, reader);
    return;
  }
  // A contour limits the geometry that counts for the extents to its box; without one
  // everything counts again.
  if (viewport.contour.counts.empty()) {
    importer.mapper.extentsWindow = W2dBounds{};
    return;
  }
  const W2dBounds bounds = boundsOf(viewport.contour.points);
  importer.mapper.growExtents(bounds, reader);
  importer.mapper.extentsWindow = bounds;
}
