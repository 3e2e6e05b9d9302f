#include "views/QvDbLayout.h"

#include "database/classes/QvDbClassTable.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvSymbolNames.h"
#include "entities/QvDbViewport.h"
#include "runtime/QvError.h"
#include "views/QvDbPlotSettingsValidator.h"

#include <algorithm>
#include <type_traits>
#include <vector>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbLayout, QvDbPlotSettings, 82)
QV_DEFINE_DB_FACTORY(QvDbLayout, QvDbLayoutImpl)

namespace {

constexpr int kInvalidLayoutName = 112;
constexpr int kLayoutAlreadyExists = 113;
// "Layout %d": the name a layout takes while its own is taken.
constexpr int kNumberedLayoutMessage = 142;
constexpr int kOverallViewportMessage = 480;
constexpr int kUpdatedMessage = 481;
constexpr std::int16_t kMillimetrePaper = 1;

}

bool isValidLayoutName(const QvString& name)
{
  return SymbolNameCursor(name).positionOfAny(u"<>/\\\":?*|,=`") < 0;
}

QvSmartPtr<QvDbLayout> newLayoutObject()
{
  return QvDbLayout::makeObject();
}

QvSmartPtr<QvDbViewport> openViewportOrThrow(const QvDbObjectId& id, int mode)
{
  const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(mode);
  QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(object.get());
  if (!viewport)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbViewport::classDescriptor());
  return viewport;
}

QvDbObjectId createLayoutForBlock(QvDbDatabase* database, const QvString& name, const QvDbObjectId& blockId)
{
  QvSmartPtr<QvDbLayout> layout = newLayoutObject();
  if (!isValidLayoutName(name))
    throw QvError(kInvalidLayoutName);
  layout->setLayoutName(name);
  if (database->currentMEASUREMENT() == 1) {
    // The validator's answer is not needed: a refused change leaves inches.
    if (QvDbPlotSettingsValidator* validator = database->hostServices() ? database->hostServices()->plotValidator() : nullptr)
      validator->setPlotPaperUnits(layout.get(), kMillimetrePaper);
  }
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
  QvDbLayoutImpl* d = layoutImpl();
  d->ownedBlock = blockId;
  d->viewportList.clear();
  // The lengths must differ afterwards, so that the next reader rebuilds the lists; the
  // null id goes to the activity list, where a rebuild drops it and a model layout,
  // never rebuilt, reads it as no last active viewport.
  if (d->activityList.isEmpty())
    d->activityList.append(QvDbObjectId());
}

void QvDbLayout::setStoredFlag(bool stored)
{
  requireWriteAccess();
  layoutImpl()->storedFlag = stored;
}

bool QvDbLayout::storedFlag() const
{
  requireReadAccess();
  return layoutImpl()->storedFlag;
}

int QvDbLayout::headerSide() const
{
  const QvDbLayoutImpl* d = layoutImpl();
  QvDbDatabase* database = d->database();
  if (!database || d->ownedBlock.isNullId())
    return 0;
  if (d->ownedBlock == database->modelSpaceRecordId())
    return 1;
  return d->ownedBlock == database->paperSpaceRecordId() ? 2 : 0;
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

void QvDbLayout::setLimitsMin(const QvGePoint2d& point)
{
  requireReadAccess();
  if (const int side = headerSide())
    side == 1 ? layoutImpl()->database()->updateLIMMIN(point) : layoutImpl()->database()->updatePLIMMIN(point);
  requireWriteAccess();
  layoutImpl()->limitsMin = point;
}

void QvDbLayout::setLimitsMax(const QvGePoint2d& point)
{
  requireReadAccess();
  if (const int side = headerSide())
    side == 1 ? layoutImpl()->database()->updateLIMMAX(point) : layoutImpl()->database()->updatePLIMMAX(point);
  requireWriteAccess();
  layoutImpl()->limitsMax = point;
}

QvGePoint3d QvDbLayout::insertionBase() const
{
  requireReadAccess();
  return layoutImpl()->insertionBase;
}

void QvDbLayout::setInsertionBase(const QvGePoint3d& point)
{
  requireWriteAccess();
  layoutImpl()->insertionBase = point;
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

void QvDbLayout::setExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
{
  requireWriteAccess();
  layoutImpl()->extentsMin = minimum;
  layoutImpl()->extentsMax = maximum;
}

std::uint16_t QvDbLayout::layoutFlags() const
{
  requireReadAccess();
  return layoutImpl()->layoutFlags;
}

void QvDbLayout::setLayoutFlags(std::uint16_t flags)
{
  requireWriteAccess();
  layoutImpl()->layoutFlags = flags;
}

bool QvDbLayout::psLtScale() const
{
  return (layoutFlags() & kLayoutPaperLinetypeScaling) != 0;
}

void QvDbLayout::setPsLtScale(bool on)
{
  requireWriteAccess();
  setLayoutFlag(kLayoutPaperLinetypeScaling, on);
}

bool QvDbLayout::limitsChecking() const
{
  return (layoutFlags() & kLayoutLimitsChecking) != 0;
}

void QvDbLayout::setLimitsChecking(bool on)
{
  requireWriteAccess();
  setLayoutFlag(kLayoutLimitsChecking, on);
}

void QvDbLayout::setLayoutFlag(std::uint16_t bit, bool on)
{
  std::uint16_t& flags = layoutImpl()->layoutFlags;
  flags = on ? flags | bit : flags & ~bit;
}

void QvDbLayout::getUcs(QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis) const
{
  requireReadAccess();
  const QvDbLayoutImpl* d = layoutImpl();
  origin = d->ucsOrigin;
  xAxis = d->ucsXAxis;
  yAxis = d->ucsYAxis;
}

void QvDbLayout::setUcs(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis)
{
  requireWriteAccess();
  QvDbLayoutImpl* d = layoutImpl();
  d->ucsOrigin = origin;
  d->ucsXAxis = xAxis;
  d->ucsYAxis = yAxis;
}

std::int32_t QvDbLayout::orthoUcsType() const
{
  requireReadAccess();
  return layoutImpl()->orthoUcsType;
}

void QvDbLayout::setOrthoUcsType(std::int16_t type)
{
  requireWriteAccess();
  layoutImpl()->orthoUcsType = type;
}

double QvDbLayout::elevation() const
{
  requireReadAccess();
  return layoutImpl()->elevation;
}

void QvDbLayout::setElevation(double elevation)
{
  requireWriteAccess();
  layoutImpl()->elevation = elevation;
}

QvDbObjectId QvDbLayout::baseUcsId() const
{
  requireReadAccess();
  return layoutImpl()->baseUcs;
}

void QvDbLayout::setBaseUcsId(const QvDbObjectId& id)
{
  requireWriteAccess();
  layoutImpl()->baseUcs = id;
}

QvDbObjectId QvDbLayout::namedUcsId() const
{
  requireReadAccess();
  return layoutImpl()->namedUcs;
}

void QvDbLayout::setNamedUcsId(const QvDbObjectId& id)
{
  requireWriteAccess();
  layoutImpl()->namedUcs = id;
}

void QvDbLayout::addToLayoutDictionary(QvDbDatabase* database, const QvDbObjectId& blockId)
{
  requireWriteAccess();
  QvDbLayoutImpl* d = layoutImpl();
  QvSmartPtr<QvDbDictionary> dictionary(database->layoutDictionaryId(true).openObjectOrThrow(kForWrite));
  enterFreeName(database, dictionary.get());
  // A new layout finds its viewports in the block on the first read of its lists.
  setOwnedBlockId(blockId);
  QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForWrite));
  block->setLinkedLayoutId(d->objectId());
}

void QvDbLayout::enterFreeName(QvDbDatabase* database, QvDbDictionary* dictionary)
{
  QvDbLayoutImpl* d = layoutImpl();
  for (std::uint32_t number = dictionary->entryCount(); dictionary->hasEntryNamed(d->name); ++number)
    d->name = auditMessage(database, kNumberedLayoutMessage, int(number));
  dictionary->putEntry(d->name, this);
  d->tabPosition = std::int32_t(dictionary->entryCount()) - 1;
}

void QvDbLayout::moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping)
{
  const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(owner);
  if (!dictionary) {
    QvDbObject::moveToNewOwner(pair, owner, mapping);
    return;
  }
  requireWriteAccess();
  removePersistentReactor(objectImpl()->ownerId());
  enterFreeName(mapping.destinationDatabase(), dictionary.get());
}

void QvDbLayout::takeModelSpaceSettings()
{
  requireWriteAccess();
  QvDbLayoutImpl* d = layoutImpl();
  const QvDbDatabase* database = d->database();
  d->limitsMin = database->currentLIMMIN();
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
  d->limitsMin = database->currentPLIMMIN();
  d->limitsMax = database->currentPLIMMAX();
  d->insertionBase = database->currentPINSBASE();
  d->extentsMin = database->currentPEXTMIN();
  d->extentsMax = database->currentPEXTMAX();
  setLayoutFlag(kLayoutPaperLinetypeScaling, database->currentPSLTSCALE());
  setLayoutFlag(kLayoutLimitsChecking, database->currentPLIMCHECK());
}

// ---- Viewport lists ----

namespace {

std::int64_t indexOf(const QvArray<QvDbObjectId>& list, const QvDbObjectId& id)
{
  for (std::uint32_t i = 0; i < list.length(); ++i)
    if (list[i] == id)
      return i;
  return -1;
}

void moveToFront(QvArray<QvDbObjectId>& list, const QvDbObjectId& id)
{
  if (const std::int64_t at = indexOf(list, id); at >= 0)
    list.removeAt(std::uint32_t(at));
  list.insertAt(0, id);
}

QvDbObjectId firstOf(const QvArray<QvDbObjectId>& list)
{
  return list.isEmpty() ? QvDbObjectId() : list.first();
}

// Model space holds no viewport entities: it is never walked for them, and the model
// layout keeps the viewport record it names as its last active viewport.
bool ownsModelSpace(const QvDbLayoutImpl* d)
{
  const QvDbDatabase* database = d->database();
  return database && !d->ownedBlock.isNullId() && d->ownedBlock == database->modelSpaceRecordId();
}

QvSmartPtr<QvDbBlockTableRecord> openBlock(const QvDbObjectId& blockId)
{
  const QvSmartPtr<QvDbObject> object = blockId.fetchObject(kForRead);
  return object ? QvDbBlockTableRecord::cast(object.get()) : nullptr;
}

// The viewports of a block in its entity order.
template <class Visit>
void forEachViewport(const QvDbBlockTableRecord* block, Visit visit)
{
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(it->entity(kForRead).get());
    if (viewport)
      visit(viewport.get());
  }
}

bool isSwitchedOnViewport(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  const QvSmartPtr<QvDbViewport> viewport = object ? QvDbViewport::cast(object.get()) : nullptr;
  return viewport && viewport->isSwitchedOn();
}

// The layout of the block that owns a viewport, opened in the mode; null when the owner
// is no block or has no layout.
QvSmartPtr<QvDbLayout> layoutOfViewport(const QvDbEntity* viewport, int mode)
{
  const QvSmartPtr<QvDbBlockTableRecord> block = openBlock(viewport->objectImpl()->ownerId());
  if (!block)
    return nullptr;
  const QvDbObjectId layoutId = block->linkedLayoutId();
  if (layoutId.isNullId())
    return nullptr;
  const QvSmartPtr<QvDbObject> object = layoutId.openObjectOrThrow(mode);
  QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(object.get());
  if (!layout)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbLayout::classDescriptor());
  return layout;
}

}

void QvDbLayout::ensureListsInStep() const
{
  requireReadAccess();
  QvDbLayoutImpl* d = layoutImpl();
  if (d->viewportList.length() == d->activityList.length() || ownsModelSpace(d))
    return;
  const QvSmartPtr<QvDbBlockTableRecord> block = openBlock(d->ownedBlock);
  if (!block)
    return;
  d->viewportList.clear();
  forEachViewport(block.get(), [&](const QvDbEntity* viewport) { d->viewportList.append(viewport->objectImpl()->objectId()); });
  const QvDbObjectId lastActive = firstOf(d->activityList);
  d->activityList = d->viewportList;
  if (!lastActive.isNullId() && !d->activityList.isEmpty() && d->activityList.first() != lastActive)
    moveToFront(d->activityList, lastActive);
}

void QvDbLayout::resetViewportLists() const
{
  requireReadAccess();
  QvDbLayoutImpl* d = layoutImpl();
  d->viewportList.clear();
  d->activityList.clear();
  d->activityList.append(QvDbObjectId());
}

void QvDbLayout::rebuildListsFromBlock() const
{
  requireReadAccess();
  QvDbLayoutImpl* d = layoutImpl();
  if (ownsModelSpace(d))
    return;
  const QvSmartPtr<QvDbBlockTableRecord> block = openBlock(d->ownedBlock);
  if (!block)
    return;
  struct Filed
  {
    QvDbObjectId id;
    std::int16_t listNumber;
    std::int16_t stackNumber;
  };
  std::vector<Filed> viewports;
  forEachViewport(block.get(), [&](const QvDbViewport* viewport) {
    viewports.push_back(
        {viewport->objectImpl()->objectId(), viewport->storedListNumber(), viewport->storedStatusNumber()});
  });
  const QvDbObjectId filedActive = d->activityList.length() == 1 ? d->activityList.first() : QvDbObjectId();
  if (viewports.empty())
    return;
  // Equal numbers keep the block's order.
  std::stable_sort(viewports.begin(), viewports.end(),
                   [](const Filed& a, const Filed& b) { return a.listNumber < b.listNumber; });
  d->viewportList.clear();
  for (const Filed& viewport : viewports)
    d->viewportList.append(viewport.id);
  std::stable_sort(viewports.begin(), viewports.end(),
                   [](const Filed& a, const Filed& b) { return a.stackNumber < b.stackNumber; });
  d->activityList.clear();
  for (const Filed& viewport : viewports)
    d->activityList.append(viewport.id);
  if (!filedActive.isNullId())
    moveToFront(d->activityList, filedActive);
}

const QvArray<QvDbObjectId>& QvDbLayout::viewportIds() const
{
  ensureListsInStep();
  return layoutImpl()->viewportList;
}

const QvArray<QvDbObjectId>& QvDbLayout::activityIds() const
{
  ensureListsInStep();
  return layoutImpl()->activityList;
}

QvDbObjectId QvDbLayout::firstViewportId() const
{
  return firstOf(viewportIds());
}

QvDbObjectId QvDbLayout::lastActiveViewportId() const
{
  return firstOf(activityIds());
}

void QvDbLayout::setActiveViewport(const QvDbObjectId& viewportId)
{
  openViewportOrThrow(viewportId, kForRead);
  if (indexOf(viewportIds(), viewportId) < 0)
    throw QvError(eInvalidInput);
  requireWriteAccess();
  QvDbLayoutImpl* d = layoutImpl();
  moveToFront(d->activityList, viewportId);
  // The current layout owns the block TILEMODE names.
  const int side = headerSide();
  if (side != 0 && (side == 1) == d->database()->currentTILEMODE())
    openViewportOrThrow(viewportId, kForWrite)->syncUcsToHeader(viewportId == firstOf(d->viewportList));
}

QvSmartPtr<LayoutVpIter> QvDbLayout::listViewports() const
{
  QvSmartPtr<LayoutVpIter> iterator = QvRxObjectImpl<LayoutVpIter>::createObject(viewportIds());
  iterator->start();
  return iterator;
}

QvSmartPtr<LayoutVpIter> QvDbLayout::listViewportsByActivity() const
{
  QvSmartPtr<LayoutVpIter> iterator = QvRxObjectImpl<LayoutVpIter>::createObject(activityIds());
  iterator->start();
  return iterator;
}

std::int16_t QvDbLayout::viewportStackNumber(const QvDbEntity* viewport)
{
  const QvSmartPtr<QvDbViewport> self = QvDbViewport::cast(viewport);
  if (!self || !self->isSwitchedOn())
    return 0;
  const QvSmartPtr<QvDbLayout> layout = layoutOfViewport(viewport, kForRead);
  if (!layout)
    return 0;
  const QvDbObjectId id = viewport->objectImpl()->objectId();
  if (id == layout->lastActiveViewportId())
    return 1;
  const QvArray<QvDbObjectId>& activity = layout->activityIds();
  const std::int64_t last = std::min<std::int64_t>(viewport->objectImpl()->database()->currentMAXACTVP() - 1,
                                                   std::int64_t(activity.length()) - 1);
  std::int16_t number = 2;
  for (std::int64_t i = 1; i <= last; ++i) {
    if (activity[std::uint32_t(i)] == id)
      return number;
    if (isSwitchedOnViewport(activity[std::uint32_t(i)]))
      ++number;
  }
  return -1;
}

std::int16_t QvDbLayout::viewportListNumber(const QvDbEntity* viewport)
{
  const QvSmartPtr<QvDbLayout> layout = layoutOfViewport(viewport, kForRead);
  if (!layout)
    return 0;
  const QvArray<QvDbObjectId>& list = layout->viewportIds();
  const std::int64_t at = indexOf(list, viewport->objectImpl()->objectId());
  return std::int16_t(at < 0 ? list.length() + 1 : at + 1);
}

void QvDbLayout::noteViewportAdded(const QvDbEntity* viewport)
{
  const QvSmartPtr<QvDbLayout> layout = layoutOfViewport(viewport, kForWrite);
  if (!layout)
    return;
  QvDbLayoutImpl* d = layout->layoutImpl();
  if (d->viewportList.length() != d->activityList.length()) {
    layout->ensureListsInStep();
    return;
  }
  const QvDbObjectId id = viewport->objectImpl()->objectId();
  if (indexOf(d->viewportList, id) >= 0)
    return;
  d->viewportList.append(id);
  if (d->activityList.length() <= 1)
    d->activityList.append(id);
  else
    d->activityList.insertAt(1, id);
}

// ---- The iterator ----

void LayoutVpIter::start(bool forward, bool skipErased)
{
  m_index = forward ? 0 : std::int64_t(m_list.length()) - 1;
  if (skipErased)
    skipNullOrErased(forward);
}

bool LayoutVpIter::done() const
{
  return m_index < 0 || m_index >= std::int64_t(m_list.length());
}

QvDbObjectId LayoutVpIter::objectId() const
{
  if (done())
    throw QvError_InvalidIndex();
  return m_list[std::uint32_t(m_index)];
}

QvSmartPtr<QvDbEntity> LayoutVpIter::entity(int mode, bool openErased) const
{
  const QvSmartPtr<QvDbObject> object = objectId().openObjectOrThrow(mode, openErased);
  QvSmartPtr<QvDbEntity> entity = QvDbEntity::cast(object.get());
  if (!entity)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbEntity::classDescriptor());
  return entity;
}

void LayoutVpIter::step(bool forward, bool skipErased)
{
  m_index += forward ? 1 : -1;
  if (skipErased)
    skipNullOrErased(forward);
}

void LayoutVpIter::skipNullOrErased(bool forward)
{
  while (!done() && m_list[std::uint32_t(m_index)].wasErased())
    m_index += forward ? 1 : -1;
}

bool LayoutVpIter::seekEntity(const QvDbEntity* entity)
{
  return entity && seek(entity->objectImpl()->objectId());
}

bool LayoutVpIter::seek(const QvDbObjectId& id)
{
  const std::int64_t at = indexOf(m_list, id);
  if (at < 0)
    return false;
  m_index = at;
  return true;
}

// ---- Audit ----

void QvDbLayoutImpl::audit(QvDbAuditInfo* info)
{
  QvDbPlotSettingsImpl::audit(info);
  if (viewportList.isEmpty() || viewportList.first().isNullId())
    return;
  const QvDbObjectId overall = viewportList.first();
  bool found = false;
  if (const QvSmartPtr<QvDbBlockTableRecord> block = openBlock(ownedBlock)) {
    for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done() && !found; it->step())
      found = it->objectId() == overall;
  }
  if (found) {
    const QvSmartPtr<QvDbObject> object = overall.fetchObject(kForRead);
    found = object && QvDbViewport::cast(object.get());
  }
  if (found)
    return;
  const QvSmartPtr<QvDbObject> self = objectId().openObjectOrThrow(kForRead);
  info->printError(self.get(), auditMessage(database(), kOverallViewportMessage, auditIdText(overall).text()),
                   auditMessage(database(), kMessageInvalid), auditMessage(database(), kUpdatedMessage));
  info->addErrorsFound(1);
  if (info->repairsErrors()) {
    viewportList.clear();
    activityList.clear();
    activityList.append(QvDbObjectId());
    info->addErrorsFixed(1);
  }
}

// ---- Filing ----

namespace {

bool isCloneKind(int kind)
{
  return kind == kIdXlateFiler || kind == kDeepCloneFiler || kind == kWblockCloneFiler;
}

// Whether the viewport list travels: from the 2004 format on, not through cloning.
bool filesViewportLists(QvDbDwgFiler* filer)
{
  return filer->dwgVersion() > kDwgR2000 && !isCloneKind(filer->filerKind());
}

// Appends the ids of a count read before, passing over null and erased ones. They are
// appended as read, so that a damaged count fails at the end of the data instead of
// sizing the list.
template <class Keep>
void readViewportIds(QvDbDwgFiler* filer, std::int32_t count, Keep keep)
{
  if (count < 0)
    throw QvError(eInvalidInput);
  for (std::int32_t i = 0; i < count; ++i) {
    const QvDbObjectId id = filer->readSoftPointerId();
    if (!id.wasErased())
      keep(id);
  }
}

// The DWG form, in file order: the data part, then the references (the file filer keeps
// them in a stream of their own).
struct LayoutDwgFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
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
    io.int16As(d.orthoUcsType);
    io.point3d(d.extentsMin);
    io.point3d(d.extentsMax);
    QvDbDwgFiler* filer = io.filer();
    const bool lists = filesViewportLists(filer);
    const bool fileFiler = io.filerKind() == kFileFiler;
    std::int32_t viewportCount = std::int32_t(d.viewportList.length());
    if (lists)
      io.int32(viewportCount);
    if (io.filerKind() == kPurgeFiler)
      io.hardPointer(d.ownedBlock);
    else
      io.softPointer(d.ownedBlock);
    if (fileFiler) {
      io.dwg(
          [&](QvDbDwgFiler* in) {
            if constexpr (Io::kReading)
              d.activityList.append(in->readSoftPointerId());
          },
          [&](QvDbDwgFiler* out) { out->writeSoftPointerId(firstOf(d.activityList)); });
    }
    io.hardPointer(d.baseUcs);
    io.hardPointer(d.namedUcs);
    if (lists) {
      io.dwg(
          [&](QvDbDwgFiler* in) {
            if constexpr (Io::kReading) {
              readViewportIds(in, viewportCount, [&](const QvDbObjectId& id) {
                d.viewportList.append(id);
                if (fileFiler && id != firstOf(d.activityList))
                  d.activityList.append(id);
              });
            }
          },
          [&](QvDbDwgFiler* out) {
            for (const QvDbObjectId& id : d.viewportList)
              out->writeSoftPointerId(id);
          });
    }
    if (lists && !fileFiler) {
      std::int32_t activityCount = std::int32_t(d.activityList.length());
      io.int32(activityCount);
      io.dwg(
          [&](QvDbDwgFiler* in) {
            if constexpr (Io::kReading)
              readViewportIds(in, activityCount, [&](const QvDbObjectId& id) { d.activityList.append(id); });
          },
          [&](QvDbDwgFiler* out) {
            for (const QvDbObjectId& id : d.activityList)
              out->writeSoftPointerId(id);
          });
    }
  }
};

// The "AcDbLayout" section, in DXF order.
struct LayoutDxfFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.string(d.name, QvDxfGroup(1).symbolName());
    io.int16As(d.layoutFlags, 70);
    io.int16As(d.tabPosition, 71);
    io.point2d(d.limitsMin, 10);
    io.point2d(d.limitsMax, 11);
    io.point3d(d.insertionBase, 12);
    io.point3d(d.extentsMin, 14);
    io.point3d(d.extentsMax, 15);
    io.real(d.elevation, 146);
    io.point3d(d.ucsOrigin, 13);
    io.vector3d(d.ucsXAxis, 16);
    io.vector3d(d.ucsYAxis, 17);
    io.int16As(d.orthoUcsType, 76);
    io.softPointer(d.ownedBlock, 330);
    // The last active viewport replaces the first entry of the activity list.
    io.dxf(
        331,
        [&](QvDbDxfFiler* in) {
          if constexpr (Io::kReading) {
            const QvDbObjectId id = in->readObjectId();
            if (d.activityList.isEmpty())
              d.activityList.append(id);
            else
              d.activityList.setAt(0, id);
          }
        },
        [&](QvDbDxfFiler* out) {
          if (!firstOf(d.activityList).isNullId())
            out->writeObjectId(331, firstOf(d.activityList));
        });
    io.hardPointer(d.namedUcs, QvDxfGroup(345).ifSet());
    io.hardPointer(d.baseUcs, QvDxfGroup(346).ifSet());
    // Paper units are taken here as well.
    io.dxf(
        72,
        [&](QvDbDxfFiler* in) {
          if constexpr (Io::kReading)
            d.paperUnits = in->readInt16();
        },
        [](QvDbDxfFiler*) {});
  }
};

}

int QvDbLayout::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbPlotSettings::readDwgData(filer))
    return result;
  QvDbLayoutImpl* d = layoutImpl();
  d->activityList.clear();
  if (filesViewportLists(filer) || isCloneKind(filer->filerKind()))
    d->viewportList.clear();
  readDwgFields<LayoutDwgFields>(filer, *d);
  return eOk;
}

void QvDbLayout::writeDwgData(QvDbDwgFiler* filer) const
{
  ensureListsInStep();
  QvDbPlotSettings::writeDwgData(filer);
  writeDwgFields<LayoutDwgFields>(filer, std::as_const(*layoutImpl()));
}

int QvDbLayout::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbPlotSettings::readDxfData(filer))
    return result;
  if (!filer->atSubclass(u"AcDbLayout"))
    return eOk;
  resetViewportLists();
  while (!filer->atFieldsEnd())
    readDxfFields<LayoutDxfFields>(filer, filer->nextCode(), kDxfCurrent, *layoutImpl());
  if (filer->filerKind() == kFileFiler)
    rebuildListsFromBlock();
  return eOk;
}

void QvDbLayout::writeDxfData(QvDbDxfFiler* filer) const
{
  ensureListsInStep();
  QvDbPlotSettings::writeDxfData(filer);
  writeDxfSection<LayoutDxfFields>(filer, u"AcDbLayout", std::as_const(*layoutImpl()));
}

