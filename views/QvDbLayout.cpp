#include "views/QvDbLayout.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvSymbolNames.h"
#include "runtime/QvError.h"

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

// A bound on a file's count of layout viewports, far past any real drawing.
constexpr std::int32_t kMaxLayoutViewports = 0x10000;

template <class Io, class Impl>
void fileLayout(Io& io, Impl& d)
{
  io.string(d.name);
  io.int16As(d.tabPosition);
  io.int16As(d.layoutFlags);
  io.point3d(d.ucsOrigin);
  io.point2d(d.limitsMin);
  io.point2d(d.limitsMax);
  io.point3d(d.insertionBase);
  io.vector3d(d.ucsXAxis);
  io.vector3d(d.ucsYAxis);
  io.real(d.elevation);
  io.int16(d.orthoViewType);
  io.point3d(d.extentsMin);
  io.point3d(d.extentsMax);
  const bool keepsViewports = io.version() > kDwgR2000;
  std::int32_t viewportCount = std::int32_t(d.viewportIds.length());
  if (keepsViewports)
    io.int32(viewportCount);
  io.softPointer(d.ownedBlock);
  io.softPointer(d.lastActiveViewport);
  io.hardPointer(d.baseUcs);
  io.hardPointer(d.namedUcs);
  if (!keepsViewports)
    return;
  if constexpr (Io::kReading) {
    if (viewportCount < 0 || viewportCount > kMaxLayoutViewports)
      throw QvError(eDwgNeedsRecovery);
    d.viewportIds.setLength(std::uint32_t(viewportCount));
  }
  for (std::uint32_t i = 0; i < d.viewportIds.length(); ++i) {
    if constexpr (Io::kReading)
      io.softPointer(d.viewportIds.writableItem(i));
    else
      io.softPointer(d.viewportIds[i]);
  }
}

}

int QvDbLayout::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbPlotSettings::readDwgData(filer))
    return result;
  QvDwgIn io(filer);
  fileLayout(io, *layoutImpl());
  return eOk;
}

void QvDbLayout::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbPlotSettings::writeDwgData(filer);
  QvDwgOut io(filer);
  fileLayout(io, std::as_const(*layoutImpl()));
}
