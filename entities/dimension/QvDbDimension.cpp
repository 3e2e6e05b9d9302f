#include "entities/dimension/QvDbDimension.h"

#include "database/conversion/QvDbIdMapping.h"
#include "database/conversion/QvDbVersionConversion.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvDbEvalWatcherPE.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/QvDbPoint.h"
#include "entities/dimension/QvDimensionRebuild.h"
#include "entities/text/QvDbMText.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

QV_DEFINE_RTTI_MEMBERS(QvDbDimension, QvDbEntity, u"AcDbDimension")

namespace {

constexpr const char16_t* kDimensionMarker = u"AcDbDimension";
constexpr double kAngleLimit = 1e10;
constexpr double kR12ElevationTolerance = 1e-10;
constexpr std::uint8_t kDefaultTextPositionBit = 0x01;
constexpr std::uint8_t kSingleReferenceBit = 0x02;
constexpr std::uint8_t kAlwaysSetBit = 0x08;
constexpr std::int16_t kSingleReferenceFlag = 32;
constexpr std::int16_t kOrdinateXFlag = 64;
constexpr std::int16_t kUserPositionFlag = 128;
// What a DXF record without group 70 gives: files leave the group out when it is 0.
constexpr std::int16_t kAbsentDxfFlags = 0;
constexpr std::uint32_t kDimensionDrawableBits = 0x85;
enum AuditMessages
{
  kMessageSetToText = 195,
  kMessageBlockRotation = 319,
  kMessageObliqueAngle = 320,
  kMessageTextRotation = 321,
  kMessageNullTextStyle = 322,
  kMessageTextStyleRecord = 323,
  kMessageSetToZero = 383,
};

// A stored measurement of 0 means none.
double readMeasurement(double value)
{
  return value == 0.0 ? -1.0 : value;
}

QvDbDatabase* databaseForNames(QvDbDimensionImpl* d, QvDbDxfFiler* filer)
{
  QvDbDatabase* database = d->database() ? d->database() : filer->database();
  if (!database)
    throw QvError(eNoDatabase);
  return database;
}

// The style name of group 3, left out when empty or the unnamed style.
void writeStyleName(QvDbDxfFiler* filer, const QvString& name)
{
  if (!name.isEmpty() && name.compareNoCase(u"*UNNAMED\r\n") != 0)
    filer->writeString(3, name);
}

QvString blockNameOf(const QvDbObjectId& blockId)
{
  return blockId.isNullId() || blockId.wasErased() ? QvString() : symbolTableRecordName(blockId);
}

// A dimension whose block name a recovered file left empty has no link to its block: once
// the file is read, its block is built again from its definition points under a new
// anonymous name, and the audit of the recovery learns which.
class NamelessBlockRebuild final : public QvDxfLoadResolver
{
public:
  NamelessBlockRebuild(const QvDbObjectId& dimensionId, QvDbAuditInfo* info)
      : m_dimensionId(dimensionId)
      , m_info(info)
  {
  }

  void resolve(QvDbDatabase* database) override
  {
    const QvSmartPtr<QvDbDimension> dimension = QvDbDimension::cast(m_dimensionId.fetchObject(kForWrite).get());
    // Gone, or given a block by a later group of its record after all.
    if (!dimension || !dimension->dimensionBlockId().isNullId())
      return;
    m_info->addErrorsFound(1);
    QvString fix;
    try {
      recomputeDimBlockIfNeeded(dimension.get(), true);
      fix = auditMessage(database, kMessageSetToText, blockNameOf(dimension->dimensionBlockId()).text());
      m_info->addErrorsFixed(1);
    } catch (const QvError&) {
      // Without a block it still draws from its definition points.
    }
    m_info->printError(dimension.get(), auditMessage(database, kMessageEmptyName),
                       auditMessage(database, kMessageInvalid), fix);
  }

private:
  QvDbObjectId m_dimensionId;
  QvDbAuditInfo* m_info;
};

}

// ---- Implementation ----

QvGeMatrix4x4 QvDbDimensionImpl::blockTransform() const
{
  return QvGeMatrix4x4::frameOfNormal(normal) *
         QvGeMatrix4x4::translationOf(QvGeVector3d(blockInsertionPoint.x, blockInsertionPoint.y, textPosition.z)) *
         QvGeMatrix4x4::scalingOf(blockScale, QvGePoint3d::originPoint) *
         QvGeMatrix4x4::rotationOf(blockRotation, QvGeVector3d::zAxisVector, QvGePoint3d::originPoint);
}

QvGePoint3d QvDbDimensionImpl::blockInsertionInWorld() const
{
  return multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(normal),
                             QvGePoint3d(blockInsertionPoint.x, blockInsertionPoint.y, textPosition.z));
}

void QvDbDimensionImpl::setBlockInsertionFromWorld(const QvGePoint3d& point)
{
  const QvGePoint3d inPlane = multiplyMatrixPoint(QvGeMatrix4x4::inverseFrameOfNormal(normal), point);
  blockInsertionPoint = QvGePoint2d(inPlane.x, inPlane.y);
}

std::int16_t QvDbDimensionImpl::dxfFlags() const
{
  return std::int16_t((singleReferenceBlock ? kSingleReferenceFlag : 0) | (ordinateXType ? kOrdinateXFlag : 0) |
                      (userPositionedText ? kUserPositionFlag : 0) | (typeNumber() & 0xFF));
}

void QvDbDimensionImpl::setDxfFlags(std::int16_t flags)
{
  singleReferenceBlock = (flags & kSingleReferenceFlag) != 0;
  ordinateXType = (flags & kOrdinateXFlag) != 0;
  userPositionedText = (flags & kUserPositionFlag) != 0;
}

void QvDbDimensionImpl::transformPoints(const QvGeMatrix4x4& matrix)
{
  const QvGeVector3d oldNormal = normal;
  normal = multiplyMatrixVector(matrix, normal).unitCopy();
  const QvGeMatrix4x4 planeMap =
      QvGeMatrix4x4::inverseFrameOfNormal(normal) * matrix * QvGeMatrix4x4::frameOfNormal(oldNormal);
  // The kind's points first: the radial kinds measure their leader from the old points.
  transformKind(matrix, planeMap, oldNormal);
  definitionPoint = multiplyMatrixPoint(matrix, definitionPoint);
  textPosition = multiplyMatrixPoint(planeMap, textPosition);
  // A dimension in a database keeps its block placement: its block would be rebuilt.
  if (objectId().isNullId()) {
    const QvGePoint3d insertion =
        multiplyMatrixPoint(planeMap, QvGePoint3d(blockInsertionPoint.x, blockInsertionPoint.y, 0.0));
    blockInsertionPoint = QvGePoint2d(insertion.x, insertion.y);
    const QvGeVector3d direction =
        multiplyMatrixVector(planeMap, QvGeVector3d(std::cos(blockRotation), std::sin(blockRotation), 0.0));
    blockRotation = std::atan2(direction.y, direction.x);
    QvGePoint3d origin;
    QvGeVector3d xAxis, yAxis, zAxis;
    matrix.getAxes(origin, xAxis, yAxis, zAxis);
    blockScale = QvGeVector3d(blockScale.x * xAxis.norm(), blockScale.y * yAxis.norm(), blockScale.z * zAxis.norm());
  }
}

QvGePoint3d QvDbDimensionImpl::atElevation(const QvGePoint3d& point, double elevation, const QvGeMatrix4x4& toPlane,
                                           const QvGeMatrix4x4& toWorld)
{
  QvGePoint3d inPlane = multiplyMatrixPoint(toPlane, point);
  inPlane.z = elevation;
  return multiplyMatrixPoint(toWorld, inPlane);
}

void QvDbDimensionImpl::audit(QvDbAuditInfo* info)
{
  DimStyleRef::audit(info);
  QvDbDatabase* drawing = database();
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  const std::pair<double*, int> angles[] = {
      {&blockRotation, kMessageBlockRotation},
      {&obliqueAngle, kMessageObliqueAngle},
      {&textRotation, kMessageTextRotation},
  };
  for (const auto& [angle, message] : angles) {
    if (std::fabs(*angle) <= kAngleLimit)
      continue;
    info->addErrorsFound(1);
    info->printError(self.get(), auditMessage(drawing, message, *angle), auditMessage(drawing, kMessageInvalid),
                     auditMessage(drawing, kMessageSetToZero));
    if (info->repairsErrors()) {
      *angle = 0.0;
      info->addErrorsFixed(1);
    }
  }
  // The text style the dimension draws with must be a text style.
  if (!drawing)
    return;
  const QvDbObjectId textStyle = effectiveDIMTXSTY(dimStyleId, self.get());
  int problem = 0;
  if (textStyle.isNullId())
    problem = kMessageNullTextStyle;
  else if (!QvDbTextStyleTableRecord::cast(textStyle.openObjectOrThrow(kForRead).get()))
    problem = kMessageTextStyleRecord;
  if (!problem)
    return;
  info->addErrorsFound(1);
  info->printError(self.get(), auditMessage(drawing, problem), auditMessage(drawing, kMessageInvalid),
                   auditMessage(drawing, kMessageSetToDefault));
  if (info->repairsErrors()) {
    setDIMTXSTYOverride(QvDbDimension::cast(self.get()).get(),
                        symbolTableRecordId(drawing->textStyleTableId(), kStandardName));
    info->addErrorsFixed(1);
  }
}

// ---- Files ----

void writeDimensionPoint(QvDbDxfFiler* filer, int code, const QvGePoint3d& point)
{
  if (filer->dwgVersion() < kDwgAC1005)
    filer->writePoint2d(code, QvGePoint2d(point.x, point.y));
  else
    filer->writePoint3d(code, point);
}

namespace {

// The user text as the filer's file holds it.
QvString fileUserText(const QvDbDimensionImpl& d, const QvDbFiler* filer)
{
  if (filer->filerKind() != kFileFiler || filer->dwgVersion() >= kDwgR2007)
    return d.userText;
  return QvString(d.encodedUserText());
}

// The part every kind shares, in DWG filing order with the kind's part before the style
// and block; DXF groups in the order of the common subclass, whose R12 form leaves out
// what older releases lack. The block's insertion point travels in world coordinates in
// DXF, an R12 record's normal one coordinate a group.
struct DimensionFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& data = const_cast<QvDbDimensionImpl&>(static_cast<const QvDbDimensionImpl&>(d));
    io.dwg([&](QvDbDwgFiler* filer) { data.normal = filer->readExtrusion(); },
           [&](QvDbDwgFiler* filer) { filer->writeExtrusion(d.normal); });
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          const QvGePoint2d text = filer->readPoint2d();
          data.textPosition = QvGePoint3d(text.x, text.y, filer->readDouble());
        },
        [&](QvDbDwgFiler* filer) {
          filer->writePoint2d(QvGePoint2d(d.textPosition.x, d.textPosition.y));
          filer->writeDouble(d.textPosition.z);
        });
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          const std::uint8_t flags = filer->readUInt8();
          data.userPositionedText = (flags & kDefaultTextPositionBit) == 0;
          data.singleReferenceBlock = (flags & kSingleReferenceBit) != 0 && filer->filerKind() != kDeepCloneFiler;
        },
        [&](QvDbDwgFiler* filer) {
          filer->writeUInt8(std::uint8_t(kAlwaysSetBit | (d.userPositionedText ? 0 : kDefaultTextPositionBit) |
                                         (d.singleReferenceBlock ? kSingleReferenceBit : 0)));
        });
    io.dwg([&](QvDbDwgFiler* filer) { data.userText = filer->readString(); },
           [&](QvDbDwgFiler* filer) { filer->writeString(fileUserText(d, filer)); });
    io.real(d.textRotation);
    io.real(d.horizontalDirection);
    io.real(d.blockScale.x);
    io.real(d.blockScale.y);
    io.real(d.blockScale.z);
    io.real(d.blockRotation);
    if (io.version() >= kDwgAC1500) {
      io.int16As(d.attachmentPoint);
      io.int16As(d.lineSpacingStyle);
      io.real(d.lineSpacingFactor);
      io.dwg([&](QvDbDwgFiler* filer) { data.measurement = readMeasurement(filer->readDouble()); },
             [&](QvDbDwgFiler* filer) { filer->writeDouble(d.measurement); });
    }
    if (io.version() >= kDwgAC701a)
      io.dwg(
          [&](QvDbDwgFiler* filer) {
            const bool invert = filer->readBool();
            data.flipArrow1 = filer->readBool();
            data.flipArrow2 = filer->readBool() != invert;
          },
          [&](QvDbDwgFiler* filer) {
            filer->writeBool(false);
            filer->writeBool(d.flipArrow1);
            filer->writeBool(d.flipArrow2);
          });
    io.point2d(d.blockInsertionPoint);
    if constexpr (Io::kDwg)
      d.fileKind(io);
    io.hardPointer(d.dimStyleId);
    io.hardPointer(d.dimBlockId);

    const auto readBlockName = [&](QvDbDxfFiler* filer) {
      const QvString name = filer->readString();
      data.dimBlockId = symbolTableRecordId(databaseForNames(&data, filer)->blockTableId(), name);
      QvDbFilerController* controller = filer->controller();
      if (QvDbAuditInfo* recovery = loadAuditOf(&data); name.isEmpty() && recovery && controller)
        controller->addLoadResolver(std::make_unique<NamelessBlockRebuild>(data.objectId(), recovery));
    };
    io.dxf(QvDxfGroup(2).currentOnly(), readBlockName, [&](QvDbDxfFiler* filer) {
      if (const QvString name = blockNameOf(d.dimBlockId); !name.isEmpty())
        filer->writeString(2, name);
    });
    io.dxf(QvDxfGroup(2).r12Only(), readBlockName,
           [&](QvDbDxfFiler* filer) { filer->writeString(2, blockNameOf(d.dimBlockId)); });
    io.dxf(QvDxfGroup(10), [&](QvDbDxfFiler* filer) { data.definitionPoint = filer->readPoint3d(); },
           [&](QvDbDxfFiler* filer) { writeDimensionPoint(filer, 10, d.definitionPoint); });
    io.dxf(QvDxfGroup(11), [&](QvDbDxfFiler* filer) { data.textPosition = filer->readPoint3d(); },
           [&](QvDbDxfFiler* filer) { writeDimensionPoint(filer, 11, d.textPosition); });
    io.dxf(QvDxfGroup(12), [&](QvDbDxfFiler* filer) { data.dxfInsertion = filer->readPoint3d(); },
           [&](QvDbDxfFiler* filer) {
             if (d.blockInsertionPoint.coincides(QvGePoint2d()))
               return;
             if (filer->dwgVersion() < kDwgAC1005)
               filer->writePoint2d(12, d.blockInsertionPoint);
             else
               filer->writePoint3d(12, d.blockInsertionInWorld());
           });
    io.dxf(QvDxfGroup(70), [&](QvDbDxfFiler* filer) { data.setDxfFlags(filer->readInt16()); },
           [&](QvDbDxfFiler* filer) {
             if (filer->dwgVersion() <= kDwgR12)
               filer->writeInt16(70, d.dxfFlags());
             else
               filer->writeInt16IfNotDefault(70, d.dxfFlags(), 0);
           });
    io.dxf(QvDxfGroup(1), [&](QvDbDxfFiler* filer) { data.userText = filer->readString(); },
           [&](QvDbDxfFiler* filer) {
             if (!d.userText.isEmpty())
               filer->writeString(1, fileUserText(d, filer));
           });
    if (io.version() >= kDwgAC1500) {
      io.int16As(d.attachmentPoint, QvDxfGroup(71).currentOnly().dxfOnly());
      io.int16As(d.lineSpacingStyle, QvDxfGroup(72).currentOnly().dxfOnly().orDefault(1));
      io.real(d.lineSpacingFactor, QvDxfGroup(41).currentOnly().dxfOnly().orDefault(1.0));
      io.dxf(QvDxfGroup(42).currentOnly(),
             [&](QvDbDxfFiler* filer) { data.measurement = readMeasurement(filer->readDouble()); },
             [&](QvDbDxfFiler* filer) { filer->writeDouble(42, d.measurement); });
    }
    if (io.version() >= kDwgAC701a) {
      io.dxf(QvDxfGroup(73).currentOnly(),
             [&](QvDbDxfFiler* filer) { data.dxfInvertSecondFlip = filer->readInt16() != 0; },
             [](QvDbDxfFiler* filer) { filer->writeInt16(73, 0); });
      io.dxf(QvDxfGroup(74).currentOnly(), [&](QvDbDxfFiler* filer) { data.flipArrow1 = filer->readInt16() != 0; },
             [&](QvDbDxfFiler* filer) { filer->writeInt16(74, d.flipArrow1 ? 1 : 0); });
      io.dxf(
          QvDxfGroup(75).currentOnly(),
          [&](QvDbDxfFiler* filer) { data.flipArrow2 = (filer->readInt16() != 0) != data.dxfInvertSecondFlip; },
          [&](QvDbDxfFiler* filer) { filer->writeInt16(75, d.flipArrow2 ? 1 : 0); });
    }
    io.real(d.blockRotation, QvDxfGroup(54).currentOnly().dxfOnly().orDefault(0.0));
    const bool r11 = io.version() >= kDwgAC1005;
    if (r11)
      io.real(d.horizontalDirection, QvDxfGroup(51).dxfOnly().orDefault(0.0));
    io.dxf(
        QvDxfGroup(210).currentOnly(),
        [&](QvDbDxfFiler* filer) {
          data.normal = QvDbEntityImpl::auditNormalVector(filer->readVector3d(), nullptr, data.objectId());
        },
        [&](QvDbDxfFiler* filer) { filer->writeVector3dIfNotDefault(210, d.normal, QvGeVector3d::zAxisVector); });
    io.dxf(QvDxfGroup(210).r12Only(), [&](QvDbDxfFiler* filer) { data.r12Normal.x = filer->readDouble(); },
           [&](QvDbDxfFiler* filer) {
             if (filer->dwgVersion() >= kDwgAC1005)
               filer->writeVector3dIfNotDefault(210, d.normal, QvGeVector3d::zAxisVector);
           });
    io.dxf(QvDxfGroup(220).r12Only(), [&](QvDbDxfFiler* filer) { data.r12Normal.y = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(230).r12Only(), [&](QvDbDxfFiler* filer) { data.r12Normal.z = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(38).r12Only(), [&](QvDbDxfFiler* filer) { data.r12Elevation = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
    io.real(d.obliqueAngle, QvDxfGroup(52).currentOnly().dxfOnly().orDefault(0.0));
    io.real(d.textRotation, QvDxfGroup(53).dxfOnly().orDefault(0.0));
    io.real(d.blockRotation, QvDxfGroup(54).r12Only().dxfOnly().orDefault(0.0));
    io.dxf(
        QvDxfGroup(3),
        [&](QvDbDxfFiler* filer) {
          data.dimStyleId = findDimStyleIdByName(filer->readString(), databaseForNames(&data, filer));
        },
        [&](QvDbDxfFiler* filer) {
          if (filer->dwgVersion() >= kDwgAC1007)
            writeStyleName(filer, d.dimStyleName());
        });
  }
};

}

int QvDbDimension::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  readDwgFields<DimensionFields>(filer, *dimensionImpl());
  if (filer->filerKind() == kFileFiler) {
    reviveDimensionBlock();
    dimensionImpl()->regenerationPending = false;
  }
  return eOk;
}

void QvDbDimension::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  writeDwgFields<DimensionFields>(filer, std::as_const(*dimensionImpl()));
}

void QvDbDimension::reviveDimensionBlock() const
{
  // The block may not be read yet: opening it reads it, and its read may erase it.
  const QvDbObjectId blockId = dimensionImpl()->dimBlockId;
  if (blockId.isNullId())
    return;
  const QvSmartPtr<QvDbBlockTableRecord> block =
      QvDbBlockTableRecord::cast(blockId.fetchObject(kForRead, true).get());
  if (block && blockId.wasErased())
    block->objectImpl()->setErasedFlag(false);
}

namespace {

// Takes a group of the kind's part in the form; false when the kind declares none.
bool readKindGroup(QvDbDimensionImpl* d, QvDbDxfFiler* filer, int code, QvDxfForm form)
{
  QvDxfIn io(filer, code, form);
  d->fileKind(io);
  return io.taken();
}

}

// The common subclass and the kind's, whose groups the entity part may also give.
int QvDbDimension::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  QvDbDimensionImpl* d = dimensionImpl();
  if (!filer->atSubclass(kDimensionMarker))
    return eOk;
  d->setDxfFlags(kAbsentDxfFlags);
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (!readDxfFields<DimensionFields>(filer, code, kDxfCurrent, *d))
      QvDbEntity::readDxfR12Group(code, filer);
  }
  d->setBlockInsertionFromWorld(d->dxfInsertion);
  d->dxfInsertion = QvGePoint3d();
  d->dxfInvertSecondFlip = false;
  d->regenerationPending = false;
  for (const char16_t* marker : {d->kindMarker(), d->trailingMarker()}) {
    if (!marker || !filer->atSubclass(marker))
      continue;
    while (!filer->atFieldsEnd()) {
      const int code = filer->nextCode();
      if (!readKindGroup(d, filer, code, kDxfCurrent) && !d->skipsOtherDxfGroups())
        QvDbEntity::readDxfR12Group(code, filer);
    }
  }
  d->finishDxfKind();
  return eOk;
}

void QvDbDimension::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  const QvDbDimensionImpl* d = dimensionImpl();
  writeDxfSection<DimensionFields>(filer, kDimensionMarker, *d);
  filer->writeSubclassMarker(d->kindMarker());
  QvDxfOut io(filer, kDxfCurrent);
  d->fileKind(io);
  if (const char16_t* trailing = d->trailingMarker())
    filer->writeSubclassMarker(trailing);
}

// The common groups and the kind's come in one run.
int QvDbDimension::readDxfR12Data(QvDbDxfFiler* filer)
{
  dimensionImpl()->setDxfFlags(kAbsentDxfFlags);
  if (const int result = QvDbEntity::readDxfR12Data(filer))
    return result;
  QvDbDimensionImpl* d = dimensionImpl();
  if (!d->r12Normal.isZeroLength())
    d->normal = QvDbEntityImpl::auditNormalVector(d->r12Normal, nullptr, d->objectId());
  if (std::fabs(d->r12Elevation) > kR12ElevationTolerance) {
    d->textPosition.z = d->r12Elevation;
    d->definitionPoint.z = d->r12Elevation;
    d->dxfInsertion.z = d->r12Elevation;
  }
  d->finishDxfKind();
  d->setBlockInsertionFromWorld(d->dxfInsertion);
  d->dxfInsertion = QvGePoint3d();
  d->r12Normal = QvGeVector3d(0.0, 0.0, 0.0);
  d->r12Elevation = 0.0;
  d->regenerationPending = false;
  return eOk;
}

bool QvDbDimension::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  QvDbDimensionImpl* d = dimensionImpl();
  return readDxfFields<DimensionFields>(filer, code, kDxfR12, *d) || readKindGroup(d, filer, code, kDxfR12) ||
         QvDbEntity::readDxfR12Group(code, filer);
}

void QvDbDimension::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfR12Data(filer);
  const QvDbDimensionImpl* d = dimensionImpl();
  writeDxfFields<DimensionFields>(filer, kDxfR12, *d);
  QvDxfOut io(filer, kDxfR12);
  d->fileKind(io);
}

// ---- Rebuild and style watching ----

void QvDbDimension::closeHook()
{
  QvDbDimensionImpl* d = dimensionImpl();
  QvDbDatabase* drawing = d->database();
  // Closing what was only read changes nothing: a rebuild or a style taken then would
  // write to an object open for read.
  if (!canWrite() || !drawing || drawing->isSaving() || isUndoing() || isErased())
    return;
  // A conversion does not rebuild from what it has only half converted.
  if (d->regenerationPending && !databaseStateFlag(drawing))
    recomputeDimBlockIfNeeded(this, false);
  if (isNewObject() && !d->dimStyleId.isNullId()) {
    const QvSmartPtr<QvDbObject> style = d->dimStyleId.fetchObject(kForWrite);
    if (style && !QvDbDimStyleTableRecord::cast(style.get()))
      throw QvError_NotThatKindOfClass(style->classOf(), QvDbDimStyleTableRecord::classDescriptor());
    if (style)
      style->addPersistentReactor(d->objectId());
  }
}

int QvDbDimension::databaseDefaultsHook(QvDbDatabase* database, bool)
{
  takeCurrentDimensionStyle(this, database);
  return eOk;
}

void QvDbDimension::watchChanged(const QvDbObject* object)
{
  const QvDbDimensionImpl* d = dimensionImpl();
  if (!object || object->objectImpl()->objectId() != d->dimStyleId || watcherIgnoresChange(d->database(), object))
    return;
  if (dimStyleIdsChanged(object))
    notifyEvalWatcher(this, object);
}

// ---- Drawing and geometry ----

std::uint32_t QvDbDimension::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  return QvDbEntity::setDrawableAttributes(traits) | kDimensionDrawableBits;
}

QvSmartPtr<QvDbBlockTableRecord> QvDbDimension::dimBlockRecord(bool rebuildAllowed) const
{
  QvSmartPtr<QvDbObject> object = dimensionImpl()->dimBlockId.fetchObject(kForRead);
  if (!object && rebuildAllowed && canWrite()) {
    recomputeDimBlockIfNeeded(const_cast<QvDbDimension*>(this), true);
    object = dimensionImpl()->dimBlockId.fetchObject(kForRead);
  }
  if (!object)
    return nullptr;
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(object.get());
  if (!block)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbBlockTableRecord::classDescriptor());
  return block;
}

QvGeMatrix4x4 QvDbDimension::blockTransform() const
{
  requireReadAccess();
  return dimensionImpl()->blockTransform();
}

bool QvDbDimension::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  if (const QvSmartPtr<QvDbBlockTableRecord> block = dimBlockRecord()) {
    QvGiGeometry& geometry = worldDraw->geometryInterface();
    geometry.pushModelMatrix(dimensionImpl()->blockTransform());
    struct Pop
    {
      QvGiGeometry& geometry;
      ~Pop() { geometry.popModelMatrix(); }
    } pop{geometry};
    geometry.drawNested(block.get());
  }
  else {
    // Without its block (a drawing from a writer that stores none, or a block erased)
    // the dimension still shows: drawn from its definition points, as a rebuild would
    // write its block, rather than vanishing from the drawing.
    drawDimensionFromDefinition(this, worldDraw);
  }
  return true;
}

int QvDbDimension::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  requireWriteAccess();
  dimensionImpl()->transformPoints(matrix);
  transformXData(matrix);
  dimensionImpl()->regenerationPending = true;
  return eOk;
}

int QvDbDimension::transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const
{
  requireReadAccess();
  const QvSmartPtr<QvRxObject> made = cloneObject();
  QvSmartPtr<QvDbDimension> clone = QvDbDimension::cast(made.get());
  if (!clone)
    throw QvError_NotThatKindOfClass(made ? made->classOf() : nullptr, QvDbDimension::classDescriptor());
  clone->dimensionImpl()->transformPoints(matrix);
  clone->transformXData(matrix);
  copy = clone;
  return eOk;
}

int QvDbDimension::explode(QvArray<QvRxObjectPtr>& pieces) const
{
  requireReadAccess();
  const QvSmartPtr<QvDbBlockTableRecord> block = dimBlockRecord();
  if (!block)
    return eCannotExplodeEntity;
  const QvGeMatrix4x4 placement = dimensionImpl()->blockTransform();
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(true, true, false); !it->done();
       it->step(true, true)) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    QvSmartPtr<QvDbEntity> copy;
    if (!entity || entity->transformedCopy(placement, copy) != eOk || !copy || QvDbPoint::cast(copy.get()))
      continue;
    pieces.append(copy);
  }
  return eOk;
}

int QvDbDimension::containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  const QvDbDimensionImpl* d = dimensionImpl();
  const QvGeVector3d normal = d->normal.unitCopy();
  QvGeVector3d uAxis;
  arbitraryAxisOrthoVector(normal, uAxis);
  plane = QvGePlane(d->definitionPoint, uAxis, normal.cross(uAxis));
  planarity = kPlanar;
  return eOk;
}

// ---- Accessors ----

QvDbObjectId QvDbDimension::dimensionStyle() const
{
  requireReadAccess();
  return dimensionImpl()->dimStyleId;
}

void QvDbDimension::setDimensionStyle(const QvDbObjectId& styleId)
{
  QvDbDimensionImpl* d = dimensionImpl();
  if (styleId == d->dimStyleId)
    return;
  // Checked before the styles' reactor lists change, so a refusal leaves both as they were.
  requireWriteAccess();
  if (!isNewObject()) {
    const auto relink = [&](const QvDbObjectId& id, bool add) {
      const QvSmartPtr<QvDbObject> style = id.fetchObject(kForWrite);
      if (!style)
        return;
      if (!QvDbDimStyleTableRecord::cast(style.get()))
        throw QvError_NotThatKindOfClass(style->classOf(), QvDbDimStyleTableRecord::classDescriptor());
      if (add)
        style->addPersistentReactor(d->objectId());
      else
        style->removePersistentReactor(d->objectId());
    };
    relink(d->dimStyleId, false);
    relink(styleId, true);
  }
  d->dimStyleId = styleId;
}

QvDbObjectId QvDbDimension::dimensionBlockId() const
{
  requireReadAccess();
  return dimensionImpl()->dimBlockId;
}

void QvDbDimension::setDimensionBlockId(const QvDbObjectId& blockId)
{
  requireWriteAccess();
  dimensionImpl()->dimBlockId = blockId;
}

QvGePoint3d QvDbDimension::definitionPoint() const
{
  requireReadAccess();
  return dimensionImpl()->definitionPoint;
}

QvGePoint3d QvDbDimension::textPosition() const
{
  requireReadAccess();
  return dimensionImpl()->textPosition;
}

QvGePoint3d QvDbDimension::blockInsertionInWorld() const
{
  requireReadAccess();
  return dimensionImpl()->blockInsertionInWorld();
}

void QvDbDimension::setBlockInsertionFromWorld(const QvGePoint3d& point)
{
  requireWriteAccess();
  dimensionImpl()->setBlockInsertionFromWorld(point);
}

QvGeVector3d QvDbDimension::normal() const
{
  requireReadAccess();
  return dimensionImpl()->normal;
}

QvString QvDbDimension::dimensionText() const
{
  requireReadAccess();
  return dimensionImpl()->userText;
}

double QvDbDimension::measurement() const
{
  requireReadAccess();
  return dimensionImpl()->measurement;
}

double QvDbDimension::textRotation() const
{
  requireReadAccess();
  return dimensionImpl()->textRotation;
}

double QvDbDimension::horizontalRotation() const
{
  requireReadAccess();
  return dimensionImpl()->horizontalDirection;
}

double QvDbDimension::blockRotation() const
{
  requireReadAccess();
  return dimensionImpl()->blockRotation;
}

QvGeVector3d QvDbDimension::blockScale() const
{
  requireReadAccess();
  return dimensionImpl()->blockScale;
}

double QvDbDimension::obliqueAngle() const
{
  requireReadAccess();
  return dimensionImpl()->obliqueAngle;
}

std::int32_t QvDbDimension::textAttachment() const
{
  requireReadAccess();
  return dimensionImpl()->attachmentPoint;
}

double QvDbDimension::lineSpacingFactor() const
{
  requireReadAccess();
  return dimensionImpl()->lineSpacingFactor;
}

std::int32_t QvDbDimension::lineSpacingStyle() const
{
  requireReadAccess();
  return dimensionImpl()->lineSpacingStyle;
}

bool QvDbDimension::isUsingDefaultTextPosition() const
{
  requireReadAccess();
  return !dimensionImpl()->userPositionedText;
}

QvAnsiString QvDbDimensionImpl::encodedUserText() const
{
  if (userText.isEmpty())
    return QvAnsiString();
  // The overrides live on the object, which is opened through its id.
  const QvSmartPtr<QvDbObject> self = objectId().openObjectOrThrow(kForRead);
  QvDbObjectId textStyle = effectiveDIMTXSTY(dimStyleId, self.get());
  if (textStyle.isNullId() && database())
    textStyle = database()->databaseImpl()->standardTextStyleId;
  return encodeMTextForCodePage(userText, database(), textStyle);
}

void QvDbDimension::moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping)
{
  QvDbEntity::moveToNewOwner(pair, owner, mapping);
  const QvSmartPtr<QvDbObject> source = pair.key.openObjectOrThrow(kForRead);
  if (!QvDbDimension::cast(source.get()))
    throw QvError_NotThatKindOfClass(source->classOf(), QvDbDimension::classDescriptor());
  QvDbDimensionImpl* d = dimensionImpl();
  if (!d->singleReferenceBlock)
    return;
  // The first block record up the source's owners. A damaged ring of owners ends at
  // an object met twice.
  QvDbIdPair blockPair;
  std::vector<QvDbObjectId> seen;
  for (QvDbObjectId id = source->ownerIdChecked(); !id.isNullId(); ) {
    if (std::find(seen.begin(), seen.end(), id) != seen.end())
      break;
    seen.push_back(id);
    const QvSmartPtr<QvDbObject> up = id.fetchObject(kForRead);
    if (!up)
      break;
    if (QvDbBlockTableRecord::cast(up.get())) {
      blockPair.key = id;
      break;
    }
    id = up->ownerIdChecked();
  }
  d->singleReferenceBlock = !blockPair.key.isNullId() && mapping.lookup(blockPair) && blockPair.isCloned;
}

bool QvDbDimension::isSingleReferenceBlock() const
{
  requireReadAccess();
  return dimensionImpl()->singleReferenceBlock;
}

bool QvDbDimension::isOrdinateXType() const
{
  requireReadAccess();
  return dimensionImpl()->ordinateXType;
}

int QvDbDimension::flipArrowBits() const
{
  requireReadAccess();
  return (dimensionImpl()->flipArrow1 ? 1 : 0) | (dimensionImpl()->flipArrow2 ? 2 : 0);
}

void QvDbDimension::setFlipArrowBits(int bits)
{
  requireWriteAccess();
  dimensionImpl()->flipArrow1 = (bits & 1) != 0;
  dimensionImpl()->flipArrow2 = (bits & 2) != 0;
}

int QvDbDimension::dimensionType() const
{
  requireReadAccess();
  return dimensionImpl()->typeNumber();
}

bool QvDbDimension::kindPoint(int code, QvGePoint3d& point) const
{
  requireReadAccess();
  return dimensionImpl()->kindPoint(code, point);
}

bool QvDbDimension::isRegenerationPending() const
{
  requireReadAccess();
  return dimensionImpl()->regenerationPending;
}

void QvDbDimension::setRegenerationPending(bool pending)
{
  requireWriteAccess(false, false);
  dimensionImpl()->regenerationPending = pending;
}

void QvDbDimension::setElevation(double elevation)
{
  requireWriteAccess();
  QvDbDimensionImpl* d = dimensionImpl();
  const QvGeMatrix4x4 toPlane = QvGeMatrix4x4::inverseFrameOfNormal(d->normal);
  const QvGeMatrix4x4 toWorld = QvGeMatrix4x4::frameOfNormal(d->normal);
  d->definitionPoint = QvDbDimensionImpl::atElevation(d->definitionPoint, elevation, toPlane, toWorld);
  d->textPosition.z = elevation;
  d->setKindElevation(elevation, toPlane, toWorld);
}

#define QV_DEFINE_DIMENSION_ACCESSOR(Name, Text, Type, ...)                   \
  Type QvDbDimension::get##Name() const                                        \
  {                                                                            \
    requireReadAccess();                                                       \
    return effective##Name(dimensionImpl()->dimStyleId, this);                 \
  }                                                                            \
  void QvDbDimension::set##Name(const Type& value)                             \
  {                                                                            \
    requireWriteAccess();                                                      \
    set##Name##Override(this, value);                                          \
  }
QV_DIMENSION_VARIABLES(QV_DEFINE_DIMENSION_ACCESSOR)
#undef QV_DEFINE_DIMENSION_ACCESSOR

// ---- Free functions ----

QvSmartPtr<QvDbDimension> queryDimension(const QvRxObject* object)
{
  return QvDbDimension::cast(object);
}

QvDbObjectId findDimStyleIdByName(const QvString& name, QvDbDatabase* database)
{
  if (!database)
    throw QvError(eNoDatabase);
  const QvSmartPtr<QvDbObject> table = database->dimStyleTableId().fetchObject(kForRead);
  if (table && !QvDbSymbolTable::cast(table.get()))
    throw QvError_NotThatKindOfClass(table->classOf(), QvDbSymbolTable::classDescriptor());
  return symbolTableRecordId(database->dimStyleTableId(), name);
}
