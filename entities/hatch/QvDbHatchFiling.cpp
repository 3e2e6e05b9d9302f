#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/hatch/QvDbHatch.h"

// The hatch in DWG and DXF form, after the entity's part.

namespace {

// The fewest bits of what a count counts in DWG: a loop (flags, edge count, source
// count), an edge (its type byte and the shortest edge), a pattern line (five BD and a
// BS), a gradient colour (BD, BS, BL, RC), a dash (BD), a raw point (2RD).
constexpr std::uint32_t kLoopBits = 6;
constexpr std::uint32_t kEdgeBits = 16;
constexpr std::uint32_t kPatternLineBits = 12;
constexpr std::uint32_t kGradientColorBits = 14;
constexpr std::uint32_t kDashBits = 2;
constexpr std::uint32_t kRawPointBits = 128;

constexpr int kMessageGradientNotSolid = 244;
constexpr int kMessageFixed = 245;

bool filesReferencesOnly(int kind)
{
  return kind == kIdXlateFiler || kind == kIdFiler || kind == kPurgeFiler;
}

// The loop's source ids: a drawing file leaves out those of erased objects on writing
// and null ones on reading; other filers keep every id.
void writeSourceIds(QvDbDwgFiler* filer, const QvDbHatchImpl::Loop& loop)
{
  const bool file = filer->filerKind() == kFileFiler;
  QvArray<QvDbObjectId> written;
  for (const QvDbObjectId& id : loop.sourceIds)
    if (!file || !id.wasErased())
      written.append(id);
  filer->writeInt32(std::int32_t(written.length()));
  for (const QvDbObjectId& id : written)
    filer->writeSoftPointerId(id);
}

// The ids come from the reference stream, which the data stream cannot measure: a count
// that the references do not hold ends at their end, and nothing is reserved for it.
void readSourceIds(QvDbDwgFiler* filer, QvDbHatchImpl::Loop& loop)
{
  const bool file = filer->filerKind() == kFileFiler;
  const std::int32_t count = filer->readInt32();
  if (count < 0)
    throw QvError(eDwgNeedsRecovery);
  loop.sourceIds.clear();
  for (std::int32_t i = 0; i < count; ++i) {
    const QvDbObjectId id = filer->readSoftPointerId();
    if (!file || !id.isNullId())
      loop.sourceIds.append(id);
  }
}

void writeLoop(QvDbDwgFiler* filer, const QvDbHatchImpl::Loop& loop)
{
  filer->writeInt32(loop.flags);
  if (loop.isPolyline()) {
    writeHatchPolylineLoop(filer, loop.polyline ? *loop.polyline : QvGePolyline2d());
  }
  else {
    filer->writeInt32(std::int32_t(loop.edges.size()));
    for (const auto& edge : loop.edges) {
      filer->writeUInt8(hatchEdgeType(*edge));
      writeHatchEdge(filer, *edge);
    }
  }
  writeSourceIds(filer, loop);
}

// An edge of a type the format does not know is left out of its loop.
void readLoop(QvDbDwgFiler* filer, QvDbHatchImpl::Loop& loop)
{
  loop.flags = filer->readInt32();
  if (loop.isPolyline()) {
    loop.polyline = readHatchPolylineLoop(filer);
  }
  else {
    const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kEdgeBits);
    loop.edges.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
      if (std::unique_ptr<QvGeCurve2d> edge = readHatchEdge(filer, filer->readUInt8()))
        loop.edges.push_back(std::move(edge));
  }
  readSourceIds(filer, loop);
}

void writePatternLineDwg(QvDbDwgFiler* filer, const QvHatchPatternLine& line)
{
  filer->writeDouble(line.angle);
  filer->writeDouble(line.basePoint.x);
  filer->writeDouble(line.basePoint.y);
  filer->writeDouble(line.offset.x);
  filer->writeDouble(line.offset.y);
  filer->writeInt16(std::int16_t(line.dashes.length()));
  for (const double dash : line.dashes)
    filer->writeDouble(dash);
}

QvHatchPatternLine readPatternLineDwg(QvDbDwgFiler* filer)
{
  QvHatchPatternLine line;
  line.angle = filer->readDouble();
  line.basePoint.x = filer->readDouble();
  line.basePoint.y = filer->readDouble();
  line.offset.x = filer->readDouble();
  line.offset.y = filer->readDouble();
  const std::int32_t count = checkedDwgCount(filer, filer->readInt16(), kDashBits);
  line.dashes.reserve(std::uint32_t(count));
  for (std::int32_t i = 0; i < count; ++i)
    line.dashes.append(filer->readDouble());
  return line;
}

}

// ---- DWG ----

void QvDbHatchImpl::writeDwgFields(QvDbDwgFiler* filer, const QvGePoint2d& origin)
{
  if (filesReferencesOnly(filer->filerKind())) {
    for (const Loop& loop : loops)
      writeSourceIds(filer, loop);
    return;
  }
  if (filer->dwgVersion() > kDwgR2000) {
    filer->writeInt32(gradient ? 1 : 0);
    filer->writeInt32(0);
    filer->writeDouble(patternAngle);
    filer->writeDouble(gradientShift);
    filer->writeInt32(singleColor ? 1 : 0);
    filer->writeDouble(gradientTint);
    filer->writeInt32(std::int32_t(gradientColors.length()));
    for (std::uint32_t i = 0; i < gradientColors.length(); ++i) {
      filer->writeDouble(gradientValues[i]);
      gradientColors[i].writeDwgColor(filer);
    }
    filer->writeString(gradientName);
  }
  filer->writeDouble(elevation);
  filer->writeExtrusion(normal);
  filer->writeString(patternName);
  filer->writeBool(solidFill);
  filer->writeBool(associative);
  filer->writeInt32(std::int32_t(loops.size()));
  for (const Loop& loop : loops)
    writeLoop(filer, loop);
  filer->writeInt16(std::int16_t(hatchStyle));
  filer->writeInt16(std::int16_t(patternType));
  if (!solidFill) {
    filer->writeDouble(patternAngle);
    filer->writeDouble(patternScale);
    filer->writeBool(patternDouble);
    const QvHatchPattern& lines = patternLines(origin);
    filer->writeInt16(std::int16_t(lines.length()));
    for (const QvHatchPatternLine& line : lines)
      writePatternLineDwg(filer, line);
  }
  if (hasDerivedLoop())
    filer->writeDouble(pixelSize);
  filer->writeInt32(std::int32_t(seedPoints.length()));
  for (const QvGePoint2d& seed : seedPoints)
    filer->writePoint2d(seed);
}

void QvDbHatchImpl::readDwgFields(QvDbDwgFiler* filer)
{
  if (filesReferencesOnly(filer->filerKind())) {
    for (Loop& loop : loops)
      readSourceIds(filer, loop);
    return;
  }
  patternDefinition.clear();
  if (filer->dwgVersion() > kDwgR2000) {
    gradient = filer->readInt32() != 0;
    filer->readInt32();
    patternAngle = filer->readDouble();
    gradientShift = filer->readDouble();
    singleColor = filer->readInt32() != 0;
    gradientTint = filer->readDouble();
    const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kGradientColorBits);
    gradientColors.clear();
    gradientValues.clear();
    gradientColors.reserve(std::uint32_t(count));
    gradientValues.reserve(std::uint32_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
      gradientValues.append(filer->readDouble());
      QvCmColor color;
      color.readDwgColor(filer);
      gradientColors.append(color);
    }
    gradientName = filer->readString();
  }
  elevation = filer->readDouble();
  normal = filer->readExtrusion();
  patternName = filer->readString();
  solidFill = filer->readBool();
  associative = filer->readBool();
  const std::int32_t loopCount = checkedDwgCount(filer, filer->readInt32(), kLoopBits);
  loops.clear();
  loops.reserve(std::size_t(loopCount));
  for (std::int32_t i = 0; i < loopCount; ++i)
    readLoop(filer, loops.emplace_back());
  hatchStyle = filer->readInt16();
  patternType = filer->readInt16();
  if (!solidFill) {
    patternAngle = filer->readDouble();
    patternScale = filer->readDouble();
    patternDouble = filer->readBool();
    const std::int32_t lineCount = checkedDwgCount(filer, filer->readInt16(), kPatternLineBits);
    patternDefinition.reserve(std::uint32_t(lineCount));
    for (std::int32_t i = 0; i < lineCount; ++i)
      patternDefinition.append(readPatternLineDwg(filer));
  }
  if (hasDerivedLoop())
    pixelSize = filer->readDouble();
  const std::int32_t seedCount = checkedDwgCount(filer, filer->readInt32(), kRawPointBits);
  seedPoints.clear();
  seedPoints.reserve(std::uint32_t(seedCount));
  for (std::int32_t i = 0; i < seedCount; ++i)
    seedPoints.append(filer->readPoint2d());
}

// ---- DXF ----

void QvDbHatchImpl::writeDxfFields(QvDbDxfFiler* filer, const QvGePoint2d& origin)
{
  filer->writeSubclassMarker(u"AcDbHatch");
  filer->writePoint3d(10, QvGePoint3d(0.0, 0.0, elevation));
  filer->writeVector3d(210, normal);
  filer->writeString(2, solidFill ? QvString(u"SOLID") : patternName);
  filer->writeInt16(70, solidFill);
  filer->writeInt16(71, associative);
  filer->writeInt32(91, std::int32_t(loops.size()));
  for (const Loop& loop : loops) {
    filer->writeInt32(92, loop.flags);
    if (loop.isPolyline()) {
      writeDxfHatchPolylineLoop(filer, loop.polyline ? *loop.polyline : QvGePolyline2d());
    }
    else {
      filer->writeInt32(93, std::int32_t(loop.edges.size()));
      for (const auto& edge : loop.edges) {
        filer->writeInt16(72, hatchEdgeType(*edge));
        writeDxfHatchEdge(filer, *edge);
      }
    }
    filer->writeInt32(97, std::int32_t(loop.sourceIds.length()));
    for (const QvDbObjectId& id : loop.sourceIds)
      filer->writeObjectId(330, id);
  }
  filer->writeInt16(75, std::int16_t(hatchStyle));
  filer->writeInt16(76, std::int16_t(patternType));
  if (!solidFill) {
    filer->writeAngle(52, patternAngle);
    filer->writeDouble(41, patternScale);
    filer->writeInt16(77, patternDouble);
    const QvHatchPattern& lines = patternLines(origin);
    filer->writeInt16(78, std::int16_t(lines.length()));
    for (const QvHatchPatternLine& line : lines) {
      filer->writeAngle(53, line.angle, 16);
      filer->writeDouble(43, line.basePoint.x, 16);
      filer->writeDouble(44, line.basePoint.y, 16);
      filer->writeDouble(45, line.offset.x, 16);
      filer->writeDouble(46, line.offset.y, 16);
      filer->writeInt16(79, std::int16_t(line.dashes.length()));
      for (const double dash : line.dashes)
        filer->writeDouble(49, dash, 16);
    }
  }
  if (hasDerivedLoop())
    filer->writeDouble(47, pixelSize);
  filer->writeInt32(98, std::int32_t(seedPoints.length()));
  for (const QvGePoint2d& seed : seedPoints)
    filer->writePoint2d(10, seed, 16);
  if (filer->dwgVersion() > kDwgR2000 && !gradientColors.isEmpty() && solidFill) {
    filer->writeInt32(450, gradient ? 1 : 0);
    filer->writeInt32(451, 0);
    filer->writeDouble(460, patternAngle);
    filer->writeDouble(461, gradientShift);
    filer->writeInt32(452, singleColor ? 1 : 0);
    filer->writeDouble(462, gradientTint);
    filer->writeInt32(453, std::int32_t(gradientColors.length()));
    for (std::uint32_t i = 0; i < gradientColors.length(); ++i) {
      filer->writeDouble(463, gradientValues[i]);
      gradientColors[i].writeDxfColor(filer, 1);
    }
    filer->writeString(470, gradientName);
  }
}

int QvDbHatchImpl::readDxfFields(QvDbDxfFiler* filer, QvDbHatch* hatch)
{
  loops.clear();
  seedPoints.clear();
  patternDefinition.clear();
  QvDxfSequence items(filer);
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 2: patternName = filer->readString(); break;
    case 10: elevation = filer->readPoint3d().z; break;
    case 41: patternScale = filer->readDouble(); break;
    case 47: pixelSize = filer->readDouble(); break;
    case 52: patternAngle = filer->readAngle(); break;
    case 62: hatch->setColorIndex(filer->readInt16(), false); break;
    case 70: solidFill = filer->readInt16() == 1; break;
    case 71: associative = filer->readInt16() == 1; break;
    case 77: patternDouble = filer->readInt16() == 1; break;
    case 75: hatchStyle = filer->readInt16(); break;
    case 76: patternType = filer->readInt16(); break;
    case 78: {
      const std::int32_t count = filer->readInt16();
      for (std::int32_t i = 0; i < count; ++i) {
        QvHatchPatternLine line;
        line.angle = items.angle();
        line.basePoint.x = items.real();
        line.basePoint.y = items.real();
        line.offset.x = items.real();
        line.offset.y = items.real();
        const std::int32_t dashes = items.integer();
        for (std::int32_t j = 0; j < dashes; ++j)
          line.dashes.append(items.real());
        patternDefinition.append(line);
      }
      break;
    }
    case 91: filer->readInt32(); break;
    case 92: {
      Loop& loop = loops.emplace_back();
      loop.flags = filer->readInt32();
      if (loop.isPolyline()) {
        loop.polyline = readDxfHatchPolylineLoop(filer);
      }
      else {
        const std::int32_t count = items.integer();
        for (std::int32_t i = 0; i < count; ++i)
          loop.edges.push_back(readDxfHatchEdge(filer, items.integer()));
      }
      const std::int32_t sources = items.integer();
      for (std::int32_t i = 0; i < sources; ++i)
        loop.sourceIds.append(items.reference());
      break;
    }
    case 98: {
      const std::int32_t count = filer->readInt32();
      for (std::int32_t i = 0; i < count; ++i)
        seedPoints.append(items.point2d());
      break;
    }
    case 210: normal = auditNormalVector(filer->readVector3d(), loadAuditOf(this), objectId()); break;
    case 450: gradient = filer->readInt32() != 0; break;
    case 452: singleColor = filer->readInt32() != 0; break;
    case 453:
      filer->readInt32();
      gradientColors.clear();
      gradientValues.clear();
      break;
    case 460: patternAngle = filer->readDouble(); break;
    case 461: gradientShift = filer->readDouble(); break;
    case 462: gradientTint = filer->readDouble(); break;
    case 463: {
      gradientValues.append(filer->readDouble());
      if (filer->atFieldsEnd())
        break;
      const bool colorFollows = filer->nextCode() == 63;
      filer->pushBackItem();
      if (colorFollows) {
        QvCmColor color;
        color.readDxfColor(filer, 1);
        gradientColors.append(color);
      }
      break;
    }
    case 470: gradientName = filer->readString(); break;
    default: break;
    }
  }
  return eOk;
}

void QvDbHatchImpl::finishRead(QvDbHatch* hatch)
{
  if (associative && seedPoints.isEmpty())
    seedPoints.append(QvGePoint2d());
  if (!gradient || (solidFill && patternType == kHatchPredefined))
    return;
  solidFill = true;
  patternType = kHatchPredefined;
  const QvDbDatabase* owner = database();
  if (QvDbAuditInfo* info = loadAuditOf(this)) {
    info->addErrorsFound(1);
    info->addErrorsFixed(1);
    const QvString fixed = auditMessage(owner, kMessageFixed);
    info->printError(hatch, auditMessage(owner, kMessageGradientNotSolid), fixed, fixed);
  }
  else if (owner && owner->hostServices()) {
    owner->hostServices()->warnForCode(eGradientHatchRepaired, objectId());
  }
}

// ---- Entity ----

int QvDbHatch::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  QvDbHatchImpl* d = impl();
  d->clearCaches();
  d->readDwgFields(filer);
  d->finishRead(this);
  return eOk;
}

void QvDbHatch::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  impl()->writeDwgFields(filer, patternOrigin());
}

int QvDbHatch::readDxfData(QvDbDxfFiler* filer)
{
  impl()->clearCaches();
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  if (!filer->atSubclass(u"AcDbHatch"))
    return eOk;
  QvDbHatchImpl* d = impl();
  const int result = d->readDxfFields(filer, this);
  d->finishRead(this);
  return result;
}

void QvDbHatch::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  impl()->writeDxfFields(filer, patternOrigin());
}
