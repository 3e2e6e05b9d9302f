#include "views/QvDbLayout.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvSymbolNames.h"
#include "entities/QvDbViewport.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <type_traits>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbLayout, QvDbPlotSettings, 82)
QV_DEFINE_DB_FACTORY(QvDbLayout, QvDbLayoutImpl)

namespace {

constexpr int kInvalidLayoutName = 112;
constexpr int kLayoutAlreadyExists = 113;
// "Layout %d": the name a layout takes while its own is taken.
constexpr int kNumberedLayoutMessage = 142;

}

bool isValidLayoutName(const QvString& name)
{
  return SymbolNameCursor(name).positionOfAny(u"<>/\\\":?*|,=`") < 0;
}

QvSmartPtr<QvDbLayout> newLayoutObject()
{
  return QvDbLayout::makeObject();
}

QvDbObjectId createLayoutForBlock(QvDbDatabase* database, const QvString& name, const QvDbObjectId& blockId)
{
  QvSmartPtr<QvDbLayout> layout = newLayoutObject();
  if (!isValidLayoutName(name))
    throw QvError(kInvalidLayoutName);
  layout->setLayoutName(name);
  layout->addToLayoutDictionary(database, blockId);
  return layout->objectImpl()->objectId();
}

QvString QvDbLayout::getLayoutName() const
{
  requireReadAccess();
  return layoutImpl()->name;
}

void QvDbLayout::setLayoutName(const QvString& name)
{
  QvDbLayoutImpl* d = layoutImpl();
  if (QvDbDatabase* database = d->database(); database && !d->objectId().isNullId()) {
    if (!isValidLayoutName(name))
      throw QvError(kInvalidLayoutName);
    const QvDbObjectId dictionaryId = database->layoutDictionaryId(false);
    if (!d->name.isEmpty() && !dictionaryId.isNullId() && d->ownerId() == dictionaryId) {
      QvSmartPtr<QvDbDictionary> dictionary(dictionaryId.openObjectOrThrow(kForWrite));
      if (dictionary->hasEntryId(d->objectId()) && !dictionary->renameEntry(d->name, name))
        throw QvError(kLayoutAlreadyExists);
    }
  }
  requireWriteAccess();
  d->name = name;
}

std::int32_t QvDbLayout::tabPosition() const
{
  requireReadAccess();
  return layoutImpl()->tabPosition;
}

void QvDbLayout::setTabPosition(std::int16_t position)
{
  requireWriteAccess();
  layoutImpl()->tabPosition = position;
}

QvDbObjectId QvDbLayout::ownedBlockId() const
{
  requireReadAccess();
  return layoutImpl()->ownedBlock;
}

void QvDbLayout::setOwnedBlockId(const QvDbObjectId& blockId)
{
  requireWriteAccess();
  layoutImpl()->ownedBlock = blockId;
}

QvGePoint2d QvDbLayout::limitsMin() const
{
  requireReadAccess();
  return layoutImpl()->limitsMin;
}

QvGePoint2d QvDbLayout::limitsMax() const
{
  requireReadAccess();
  return layoutImpl()->limitsMax;
}

QvGePoint3d QvDbLayout::insertionBase() const
{
  requireReadAccess();
  return layoutImpl()->insertionBase;
}

QvGePoint3d QvDbLayout::extentsMin() const
{
  requireReadAccess();
  return layoutImpl()->extentsMin;
}

QvGePoint3d QvDbLayout::extentsMax() const
{
  requireReadAccess();
  return layoutImpl()->extentsMax;
}

std::uint16_t QvDbLayout::layoutFlags() const
{
  requireReadAccess();
  return layoutImpl()->layoutFlags;
}

void QvDbLayout::setLayoutFlag(std::uint16_t bit, bool on)
{
  std::uint16_t& flags = layoutImpl()->layoutFlags;
  flags = on ? flags | bit : flags & ~bit;
}

void QvDbLayout::addToLayoutDictionary(QvDbDatabase* database, const QvDbObjectId& blockId)
{
  requireWriteAccess();
  QvDbLayoutImpl* d = layoutImpl();
  QvSmartPtr<QvDbDictionary> dictionary(database->layoutDictionaryId(true).openObjectOrThrow(kForWrite));
  for (std::uint32_t number = dictionary->entryCount(); dictionary->hasEntryNamed(d->name); ++number)
    d->name = auditMessage(database, kNumberedLayoutMessage, int(number));
  dictionary->putEntry(d->name, this);
  d->tabPosition = std::int32_t(dictionary->entryCount()) - 1;
  d->ownedBlock = blockId;
  QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForWrite));
  block->setLinkedLayoutId(d->objectId());
}

void QvDbLayout::takeModelSpaceSettings()
{
  requireWriteAccess();
  QvDbLayoutImpl* d = layoutImpl();
  const QvDbDatabase* database = d->database();
  d->limitsMax = database->currentLIMMAX();
  d->insertionBase = database->currentINSBASE();
  d->extentsMin = database->currentEXTMIN();
  d->extentsMax = database->currentEXTMAX();
  setLayoutFlag(kLayoutLimitsChecking, database->currentLIMCHECK());
}

void QvDbLayout::takePaperSpaceSettings()
{
  requireWriteAccess();
  QvDbLayoutImpl* d = layoutImpl();
  const QvDbDatabase* database = d->database();
  d->limitsMax = database->currentPLIMMAX();
  d->insertionBase = database->currentPINSBASE();
  d->extentsMin = database->currentPEXTMIN();
  d->extentsMax = database->currentPEXTMAX();
  setLayoutFlag(kLayoutPaperLinetypeScaling, database->currentPSLTSCALE());
  setLayoutFlag(kLayoutLimitsChecking, database->currentPLIMCHECK());
}

namespace {

// DWG files the fields in this order; DXF files them as the "AcDbLayout" section after
// the page's, each under its group.
struct LayoutFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.string(d.name, QvDxfGroup(1));
    io.int16As(d.tabPosition, QvDxfGroup(71));
    io.int16As(d.layoutFlags, QvDxfGroup(70));
    io.point3d(d.ucsOrigin, QvDxfGroup(13));
    io.point2d(d.limitsMin, QvDxfGroup(10));
    io.point2d(d.limitsMax, QvDxfGroup(11));
    io.point3d(d.insertionBase, QvDxfGroup(12));
    io.vector3d(d.ucsXAxis, QvDxfGroup(16));
    io.vector3d(d.ucsYAxis, QvDxfGroup(17));
    io.real(d.elevation, QvDxfGroup(146));
    io.int16(d.orthoViewType, QvDxfGroup(76));
    io.point3d(d.extentsMin, QvDxfGroup(14));
    io.point3d(d.extentsMax, QvDxfGroup(15));
    // From the 2004 format on, DWG keeps the layout's viewports: their count here, their
    // ids after the UCSs.
    std::int32_t viewportCount = std::int32_t(d.viewportIds.length());
    io.dwg([&](auto* filer) { if (keepsViewports(filer)) viewportCount = filer->readInt32(); },
           [&](auto* filer) { if (keepsViewports(filer)) filer->writeInt32(viewportCount); });
    io.softPointer(d.ownedBlock, QvDxfGroup(330));
    io.softPointer(d.lastActiveViewport, QvDxfGroup(331));
    io.hardPointer(d.baseUcs, QvDxfGroup(346));
    io.hardPointer(d.namedUcs, QvDxfGroup(345));
    io.dwg(
        [&](auto* filer) {
          if constexpr (!std::is_const_v<Impl>) {
            if (!keepsViewports(filer))
              return;
            if (viewportCount < 0 || viewportCount > kMaxLayoutViewports)
              throw QvError(eDwgNeedsRecovery);
            d.viewportIds.setLength(std::uint32_t(viewportCount));
            for (std::uint32_t i = 0; i < d.viewportIds.length(); ++i)
              d.viewportIds.setAt(i, filer->readSoftPointerId());
          }
        },
        [&](auto* filer) {
          if (keepsViewports(filer))
            for (const QvDbObjectId& id : d.viewportIds)
              filer->writeSoftPointerId(id);
        });
  }

private:
  static bool keepsViewports(QvDbDwgFiler* filer) { return filer->dwgVersion() > kDwgR2000; }
  // A bound on a file's count of layout viewports, far past any real drawing.
  static constexpr std::int32_t kMaxLayoutViewports = 0x10000;
};

}

int QvDbLayout::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbPlotSettings::readDwgData(filer))
    return result;
  readDwgFields<LayoutFields>(filer, *layoutImpl());
  return eOk;
}

int QvDbLayout::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbPlotSettings::readDxfData(filer))
    return result;
  // The page's own groups are not read from DXF yet.
  if (filer->atSubclass(u"AcDbPlotSettings")) {
    while (!filer->atFieldsEnd())
      filer->nextCode();
  }
  readDxfSection<LayoutFields>(filer, u"AcDbLayout", *layoutImpl());
  return eOk;
}

void QvDbLayout::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbPlotSettings::writeDwgData(filer);
  writeDwgFields<LayoutFields>(filer, std::as_const(*layoutImpl()));
}

// ---- Viewports ----

namespace {

// The filed viewport list, else the viewports of the owned block in entity order.
QvArray<QvDbObjectId> layoutViewports(const QvDbLayoutImpl& d)
{
  if (!d.viewportIds.isEmpty())
    return d.viewportIds;
  QvArray<QvDbObjectId> ids;
  const QvSmartPtr<QvDbObject> object = d.ownedBlock.fetchObject(kForRead);
  const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(object.get());
  if (!block)
    return ids;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
    if (QvDbViewport::cast(it->entity(kForRead).get()))
      ids.append(it->objectId());
  }
  return ids;
}

bool isSwitchedOnViewport(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(object.get());
  return viewport && viewport->isSwitchedOn();
}

}

QvDbObjectId QvDbLayout::firstViewportId() const
{
  requireReadAccess();
  const QvArray<QvDbObjectId> ids = layoutViewports(*layoutImpl());
  return ids.isEmpty() ? QvDbObjectId() : ids[0];
}

std::int16_t QvDbLayout::viewportListNumber(const QvDbObjectId& viewportId) const
{
  requireReadAccess();
  const QvArray<QvDbObjectId> ids = layoutViewports(*layoutImpl());
  const auto found = std::find(ids.begin(), ids.end(), viewportId);
  return std::int16_t(found - ids.begin() + 1);
}

std::int16_t QvDbLayout::viewportStackNumber(const QvDbObjectId& viewportId) const
{
  requireReadAccess();
  if (!isSwitchedOnViewport(viewportId))
    return 0;
  const QvDbLayoutImpl* d = layoutImpl();
  if (viewportId == d->lastActiveViewport)
    return 1;
  const QvDbDatabase* database = d->database();
  const int limit = database ? database->currentMAXACTVP() : 64;
  // The activity order: the last active viewport, then the others in list order.
  std::int16_t number = 2;
  int index = d->lastActiveViewport.isNullId() ? 0 : 1;
  for (const QvDbObjectId& id : layoutViewports(*d)) {
    if (id == d->lastActiveViewport)
      continue;
    if (index >= limit)
      break;
    ++index;
    if (!isSwitchedOnViewport(id))
      continue;
    if (id == viewportId)
      return number;
    ++number;
  }
  return -1;
}

void QvDbLayout::noteViewportAdded(const QvDbObjectId& viewportId)
{
  requireWriteAccess();
  QvArray<QvDbObjectId>& ids = layoutImpl()->viewportIds;
  if (!ids.isEmpty() && std::find(ids.begin(), ids.end(), viewportId) == ids.end())
    ids.append(viewportId);
}
