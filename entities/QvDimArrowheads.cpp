#include "entities/QvDimArrowheads.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPlanarFields.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbTrace.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr std::int16_t kLineWeightByBlock = -2;
constexpr std::int16_t kColorIndexByBlock = 0;
constexpr const char16_t* kDefaultArrowhead = u"_Closed";

// One entity of an arrowhead block, in block units. Lines: start x, y, end x, y.
// Circles: centre x, y, radius. Arcs: centre x, y, radius, start and end angle.
// Polylines: constant width, closed (0 or 1), then two vertices of x, y, bulge.
// Solids: the four corners' x, y.
struct ArrowPart
{
  enum Kind
  {
    Line,
    Circle,
    Arc,
    Polyline,
    Solid,
  } kind;
  double v[8];
};

struct PredefinedArrowhead
{
  const char16_t* name;
  std::vector<ArrowPart> parts;
};

// The decimals are the stored values, not the exact ones (1/6, tan 15°, 1/√3).
const PredefinedArrowhead kPredefined[] = {
    {u"_None", {}},
    {u"_Closed",
     {{ArrowPart::Line, {-1, 0.166667, 0, 0}},
      {ArrowPart::Line, {0, 0, -1, -0.166667}},
      {ArrowPart::Line, {-1, 0.166667, -1, -0.166667}},
      {ArrowPart::Line, {0, 0, -1, 0}}}},
    {u"_Dot", {{ArrowPart::Polyline, {0.5, 1, -0.25, 0, 1.0, 0.25, 0, 1.0}}, {ArrowPart::Line, {-0.5, 0, -1, 0}}}},
    {u"_ClosedBlank",
     {{ArrowPart::Line, {-1, 0.166667, 0, 0}},
      {ArrowPart::Line, {0, 0, -1, -0.166667}},
      {ArrowPart::Line, {-1, 0.166667, -1, -0.166667}}}},
    {u"_Oblique", {{ArrowPart::Line, {-0.5, -0.5, 0.5, 0.5}}}},
    {u"_ArchTick", {{ArrowPart::Polyline, {0.15, 0, -0.5, -0.5, 0, 0.5, 0.5, 0}}}},
    {u"_Open",
     {{ArrowPart::Line, {-1, 0.166667, 0, 0}},
      {ArrowPart::Line, {-1, -0.166667, 0, 0}},
      {ArrowPart::Line, {0, 0, -1, 0}}}},
    {u"_Origin", {{ArrowPart::Circle, {0, 0, 0.5}}, {ArrowPart::Line, {0, 0, -1, 0}}}},
    {u"_Origin2",
     {{ArrowPart::Circle, {0, 0, 0.5}}, {ArrowPart::Circle, {0, 0, 0.25}}, {ArrowPart::Line, {-0.5, 0, -1, 0}}}},
    {u"_Open90",
     {{ArrowPart::Line, {-0.5, 0.5, 0, 0}}, {ArrowPart::Line, {0, 0, -0.5, -0.5}}, {ArrowPart::Line, {0, 0, -1, 0}}}},
    {u"_Open30",
     {{ArrowPart::Line, {-1, 0.267949, 0, 0}},
      {ArrowPart::Line, {0, 0, -1, -0.267949}},
      {ArrowPart::Line, {0, 0, -1, 0}}}},
    {u"_DotBlank", {{ArrowPart::Circle, {0, 0, 0.5}}, {ArrowPart::Line, {-0.5, 0, -1, 0}}}},
    {u"_DotSmall", {{ArrowPart::Polyline, {0.5, 1, -0.0625, 0, 1.0, 0.0625, 0, 1.0}}}},
    {u"_BoxFilled",
     {{ArrowPart::Solid, {-0.5, 0.5, 0.5, 0.5, -0.5, -0.5, 0.5, -0.5}}, {ArrowPart::Line, {-0.5, 0, -1, 0}}}},
    {u"_BoxBlank",
     {{ArrowPart::Line, {-0.5, -0.5, 0.5, -0.5}},
      {ArrowPart::Line, {0.5, -0.5, 0.5, 0.5}},
      {ArrowPart::Line, {0.5, 0.5, -0.5, 0.5}},
      {ArrowPart::Line, {-0.5, 0.5, -0.5, -0.5}},
      {ArrowPart::Line, {-0.5, 0, -1, 0}}}},
    // The fourth corner repeats the third: a triangle.
    {u"_DatumFilled", {{ArrowPart::Solid, {0, 0.57735, -1, 0, 0, -0.57735, 0, -0.57735}}}},
    {u"_DatumBlank",
     {{ArrowPart::Line, {0, 0.57735, -1, 0}},
      {ArrowPart::Line, {-1, 0, 0, -0.57735}},
      {ArrowPart::Line, {0, -0.57735, 0, 0.57735}}}},
    // Arcs from 102° to 168° and from 282° to 348°.
    {u"_Integral",
     {{ArrowPart::Arc, {0.444888, -0.091335, 0.4541666700000001, 1.780235837034216, 2.9321531433504737}},
      {ArrowPart::Arc, {-0.444888, 0.091335, 0.4541666700000001, 4.921828490624009, 6.073745796940266}}}},
    {u"_Small", {{ArrowPart::Circle, {0, 0, 0.25}}}},
};

constexpr const char16_t* kNonTrimming[] = {u"_None", u"_DotSmall", u"_Oblique", u"_ArchTick", u"_Integral", u"_Small"};

// The name with or without its leading underscore, letter case ignored.
bool namesArrowhead(const QvString& name, const char16_t* underscored)
{
  return name.compareNoCase(underscored) == 0 || name.compareNoCase(underscored + 1) == 0;
}

// Builds one predefined block in a database: the block record, then its entities with
// the ByBlock linetype and colour.
class ArrowheadBlockBuilder
{
public:
  explicit ArrowheadBlockBuilder(QvDbDatabase* database)
      : m_database(database), m_byBlockLinetype(database->byBlockLinetypeId())
  {
  }

  QvDbObjectId build(const PredefinedArrowhead& arrowhead)
  {
    startBlock(arrowhead.name);
    for (const ArrowPart& part : arrowhead.parts)
      appendEntity(makeEntity(part).get());
    return m_block->selfId();
  }

private:
  void startBlock(const QvString& name)
  {
    const QvSmartPtr<QvDbBlockTable> table(m_database->blockTableId().openObjectOrThrow(kForWrite));
    m_block = QvDbBlockTableRecord::makeObject();
    m_block->setName(name);
    table->add(m_block.get());
    m_block->blockBeginEntity(kForRead);
    m_block->blockEndEntity(kForRead);
  }

  void appendEntity(QvDbEntity* entity)
  {
    entity->setLinetypeId(m_byBlockLinetype, true);
    entity->setColorIndex(kColorIndexByBlock, true);
    m_block->appendEntity(entity);
  }

  static QvSmartPtr<QvDbEntity> makeEntity(const ArrowPart& part)
  {
    const double* v = part.v;
    switch (part.kind) {
    case ArrowPart::Line: {
      QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
      line->putStartPoint(QvGePoint3d(v[0], v[1], 0));
      line->putEndPoint(QvGePoint3d(v[2], v[3], 0));
      line->setLineWeight(kLineWeightByBlock, true);
      return line;
    }
    case ArrowPart::Circle: {
      QvSmartPtr<QvDbCircle> circle = QvDbCircle::instantiate();
      circle->putCenter(QvGePoint3d(v[0], v[1], 0));
      circle->putRadius(v[2]);
      circle->setLineWeight(kLineWeightByBlock, true);
      return circle;
    }
    case ArrowPart::Arc: {
      QvSmartPtr<QvDbArc> arc = QvDbArc::instantiate();
      arc->putCenter(QvGePoint3d(v[0], v[1], 0));
      arc->putStartAngle(v[3]);
      arc->putEndAngle(v[4]);
      arc->putRadius(v[2]);
      arc->setLineWeight(kLineWeightByBlock, true);
      return arc;
    }
    case ArrowPart::Polyline: {
      QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::instantiate();
      polyline->setConstantWidth(v[0]);
      polyline->insertVertexAt(0, QvGePoint2d(v[2], v[3]), v[4], -1.0, -1.0);
      polyline->insertVertexAt(1, QvGePoint2d(v[5], v[6]), v[7], -1.0, -1.0);
      polyline->setClosed(v[1] != 0);
      return polyline;
    }
    case ArrowPart::Solid: {
      QvSmartPtr<QvDbSolid> solid = newSolidEntity();
      for (int corner = 0; corner < 4; ++corner)
        solid->putCornerPoint(corner, QvGePoint3d(v[2 * corner], v[2 * corner + 1], 0));
      return solid;
    }
    }
    return nullptr;
  }

  QvDbDatabase* m_database;
  QvDbObjectId m_byBlockLinetype;
  QvSmartPtr<QvDbBlockTableRecord> m_block;
};

}

QvDbObjectId findArrowheadBlockId(QvDbDatabase* database, const QvString& name)
{
  if (!database)
    throw QvError(eNoDatabase);
  if (name.isEmpty() || name == u".")
    return findArrowheadBlockId(database, kDefaultArrowhead);
  const QvDbObjectId tableId = database->blockTableId();
  const QvDbObjectId id = symbolTableRecordId(tableId, name);
  if (id.isNullId() && name[0] != u'_')
    return symbolTableRecordId(tableId, QvString(u"_") + name);
  return id;
}

QvDbObjectId getArrowheadBlockId(QvDbDatabase* database, const QvString& name)
{
  const QvDbObjectId found = findArrowheadBlockId(database, name);
  if (!found.isNullId())
    return found;
  const QvString wanted = name.isEmpty() || name == u"." ? QvString(kDefaultArrowhead) : name;
  const auto predefined = std::find_if(std::begin(kPredefined), std::end(kPredefined),
                                       [&](const PredefinedArrowhead& a) { return namesArrowhead(wanted, a.name); });
  if (predefined == std::end(kPredefined))
    return QvDbObjectId();
  return ArrowheadBlockBuilder(database).build(*predefined);
}

QvString arrowheadBlockNameOf(const QvDbObjectId& blockId)
{
  if (blockId.isNullId())
    return QvString();
  const QvString name = recordNameFromId(blockId);
  return !name.isEmpty() && name[0] == u'_' ? name.tailFrom(1) : name;
}

bool isNonTrimmingArrowhead(const QvString& name)
{
  return std::any_of(std::begin(kNonTrimming), std::end(kNonTrimming),
                     [&](const char16_t* entry) { return namesArrowhead(name, entry); });
}

QvSmartPtr<QvDbSolid> newSolidEntity()
{
  return instantiateEntity<QvDbSolid>();
}

QvString arrowheadDisplayName(const QvString& blockName)
{
  if (blockName.length() > 1 && blockName[0] == u'_' && blockName[1] != u'_')
    return blockName.tailFrom(1);
  return blockName;
}
