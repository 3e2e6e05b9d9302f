#include "database/drawing/QvDbDatabase.h"

#include "database/classes/QvDbClassTable.h"
#include "database/classes/QvDbDwgClassMap.h"
#include "database/classes/QvDbProxyExt.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvRxEvent.h"
#include "database/filers/QvDbUndoFiler.h"
#include "entities/QvEntityContainer.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"

#include <memory>

namespace {

// Lists the class under its name. The fixed classes of the database module have type
// numbers of their own: a drawing's classes never list them.
void listDrawingClass(QvRxClassesDictionaryImpl& classes, QvRxClass* drawingClass)
{
  const QvDbDwgClassMap* fixedClasses = databaseModule();
  if (!drawingClass || (fixedClasses && fixedClasses->holds(drawingClass)))
    return;
  classes.setItem(drawingClass->className(), drawingClass);
}

// The registered constructor: the caller's pointer and the database's own stub hold
// one reference each.
void constructDatabase(QvRxObjectPtr* result)
{
  auto* database = new QvDbDatabase();
  *result = database;
  database->releaseRef();
}

// DWG class numbers are 16-bit and start at 500.
constexpr int kLastClassNumber = 32767;

}

QV_DEFINE_MEMBERS_WITH(QvDbDatabase, QvDbObject, u"QvDbDatabase", &constructDatabase, QvClassFilingData{})

QvDbDatabase::QvDbDatabase()
    : QvDbObject(nullptr)
{
  auto data = std::make_unique<QvDbDatabaseImpl>();
  auto* ownStub = new QvIdStub(this, QvDbHandleValue());
  QvDbObjectImpl* part = data.get();
  part->m_id = QvDbObjectId(ownStub);
  part->m_database = this;
  part->m_undoCopyLevel = -1;
  part->m_changeLevel = -1;
  m_data = data.release();
  attachImplementation(m_data);
  ownStub->object = this;
  ownStub->flags |= kStubOfDatabase;
  raiseRxEvent([this](QvRxEventReactor* reactor) { reactor->databaseConstructed(this); });
}

QvDbDatabase::~QvDbDatabase()
{
  QvDbDatabaseImpl* data = m_data;
  detachImplementation();
  delete data;
}

int QvDbDatabase::releaseRef() const
{
  QvDbObjectImpl* part = objectImpl();
  if (--part->m_refCount != 1)
    return part->m_refCount;
  // Only the own stub holds the database. A reactor may take and drop a reference
  // while it is told goodbye: that must not come back here.
  ++part->m_refCount;
  try {
    auto* self = const_cast<QvDbDatabase*>(this);
    raiseRxEvent([self](QvRxEventReactor* reactor) { reactor->databaseToBeDestroyed(self); });
    m_data->reactors().notify([this](QvDbDatabaseReactor* reactor) { reactor->goodbye(this); });
  }
  catch (const QvError& error) {
    if (runtimeIsRunning())
      databaseSystemServices()->warningText(error.messageText());
  }
  delete this;
  return 0;
}

QvDbHostAppServices* QvDbDatabase::hostServices() const
{
  return m_data->hostServices();
}

QvDbUndoFiler* QvDbDatabase::undoFilerIfRecording() const
{
  if (!m_data->hasUndoFlag(kUndoPartialRecording) || m_data->undoSuspended())
    return nullptr;
  return m_data->undoFiler();
}

void QvDbDatabase::addReactor(QvDbDatabaseReactor* reactor)
{
  m_data->reactors().append(reactor);
}

void QvDbDatabase::removeReactor(QvDbDatabaseReactor* reactor)
{
  m_data->reactors().removeFirst(reactor);
}

// ---- Objects and handles ----

QvDbObjectId QvDbDatabase::addObject(QvDbObject* object, const QvDbObjectId& ownerId, QvDbHandleValue handle)
{
  if (!object)
    return QvDbObjectId();
  QvDbObjectImpl* part = object->objectImpl();
  if (!part->m_id.isNullId() && part->m_database == this)
    return QvDbObjectId();
  if (handle.isNull())
    handle = handseed();
  QvIdStub* stub = m_data->handleTree().newStub(this, handle);
  part->m_database = this;
  stub->object = object;
  part->m_id = QvDbObjectId(stub);
  stub->ownerId = ownerId;
  noteObjectClass(object);
  m_data->setUndoFlag(kUndoForceCopy, true);
  object->requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = undoFilerIfRecording()) {
    undo->writePointerSized(reinterpret_cast<std::uintptr_t>(QvDbObject::classDescriptor()));
    undo->writeInt16(kUndoAppend);
  }
  part->m_undoCopyLevel = numActiveTransactions();
  // Entities the object took while it had no id join the database with it.
  if (QvEntityContainer* container = part->entityContainer())
    container->attachToDatabase();
  return QvDbObjectId(stub);
}

void QvDbDatabase::bindLoadedObject(QvDbObject* object, const QvDbObjectId& id)
{
  QvIdStub* stub = id.stub();
  QvDbObjectImpl* part = object->objectImpl();
  part->m_database = this;
  part->m_id = id;
  stub->object = object;
  stub->flags &= ~(kStubErased | kStubLost | kStubInFile);
}

void QvDbDatabase::dropLoadedObject(QvDbObject* object, const QvDbObjectId& id)
{
  QvIdStub* stub = id.stub();
  if (stub->object.get() == object)
    stub->object = nullptr;
  stub->flags = (stub->flags & ~kStubInFile) | kStubLost;
  object->objectImpl()->m_id = QvDbObjectId();
  object->objectImpl()->m_database = nullptr;
}

QvDbObjectId QvDbDatabase::idFromHandle(QvDbHandleValue handle, bool create)
{
  if (handle.isNull()) {
    if (create)
      throw QvError(eInvalidInput);
    return QvDbObjectId();
  }
  QvStubBTree& tree = m_data->handleTree();
  if (QvIdStub* stub = tree.find(handle))
    return QvDbObjectId(stub);
  return create ? QvDbObjectId(tree.newStub(this, handle)) : QvDbObjectId();
}

QvDbHandleValue QvDbDatabase::handseed() const
{
  const std::uint64_t next = m_data->handleTree().nextHandle();
  const std::uint64_t floor = m_data->handseedFloor();
  // A file's HANDSEED from the top of the handle space is no seed: the tree's handles
  // above it could not be told apart from the new objects'.
  return next > floor || floor >= QvStubBTree::kSeedCeiling ? next : floor;
}

bool QvDbDatabase::isSaving() const
{
  return m_data->hasActiveLoader();
}

bool QvDbDatabase::isLoaderBusy() const
{
  const QvDbFilerController* controller = m_data->filerController();
  return controller && controller->isLoading();
}

int QvDbDatabase::fileVersionAsRead(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = m_data->maintenanceVersionRead();
  return m_data->fileVersionRead();
}

// ---- Classes of the drawing ----

void QvDbDatabase::registerDrawingClass(QvRxClass* drawingClass, bool moveToEnd)
{
  QvRxClassesDictionaryImpl& classes = m_data->classes();
  const QvString name = drawingClass->className();
  if (!classes.hasName(name))
    classes.setItem(name, drawingClass);
  else if (moveToEnd)
    classes.appendAgain(name, drawingClass);
}

void QvDbDatabase::placeClassAtNumber(int classNumber, QvRxClass* drawingClass)
{
  // A number past the 16-bit range would ask for billions of fillers.
  if (classNumber > kLastClassNumber)
    throw QvError(eInvalidInput);
  QvRxClassesDictionaryImpl& classes = m_data->classes();
  const std::int64_t fillers = std::int64_t(classNumber) - classes.count() - kFirstClassNumber;
  if (fillers > 0) {
    // Copies of the first entry; in an empty dictionary the placed class is the first.
    const QvString fillerName = classes.count() ? classes.nameAt(0) : drawingClass->className();
    QvRxObjectPtr filler = classes.count() ? classes.itemAt(0) : QvRxObjectPtr(drawingClass);
    for (std::int64_t i = 0; i < fillers; ++i)
      classes.appendFiller(fillerName, filler.get());
  }
  classes.appendAgain(drawingClass->className(), drawingClass);
}

void QvDbDatabase::noteObjectClass(const QvDbObject* object)
{
  listDrawingClass(m_data->classes(), listedClassOf(object));
}

// ---- Transactions ----

std::int32_t QvDbDatabase::numActiveTransactions() const
{
  return m_data->transactionDepth();
}

void QvDbDatabase::addTransactionReactor(QvDbTransactionReactor* reactor)
{
  m_data->transactionReactors().append(reactor);
}

void QvDbDatabase::removeTransactionReactor(QvDbTransactionReactor* reactor)
{
  m_data->transactionReactors().removeFirst(reactor);
}

void QvDbDatabase::startTransaction()
{
  auto& reactors = m_data->transactionReactors();
  reactors.notify([this](QvDbTransactionReactor* r) { r->beforeStart(this); });
  const std::int32_t depth = m_data->transactionDepth() + 1;
  m_data->setTransactionDepth(depth);
  if (QvDbUndoFiler* undo = m_data->undoFilerToRecord())
    undo->beginTransactionLevel(depth);
  reactors.notify([this](QvDbTransactionReactor* r) { r->afterStart(this); });
}

void QvDbDatabase::endTransaction()
{
  const std::int32_t depth = m_data->transactionDepth();
  if (depth == 0)
    throw QvError(eNoActiveTransactions);
  auto& reactors = m_data->transactionReactors();
  reactors.notify([this](QvDbTransactionReactor* r) { r->beforeEnd(this); });
  if (depth == 1)
    reactors.notify([this](QvDbTransactionReactor* r) { r->outermostEnding(this); });

  const std::int32_t level = depth - 1;
  if (level > 0) {
    for (const QvSmartPtr<QvDbObject>& object : m_data->transactionResidents())
      object->objectImpl()->lowerUndoLevels(level);
  }
  else {
    // Newest first, each closed and let go before the next.
    QvArray<QvSmartPtr<QvDbObject>> residents = m_data->takeTransactionResidents();
    for (std::uint32_t i = residents.length(); i-- > 0;) {
      QvSmartPtr<QvDbObject>& object = residents.writableItem(i);
      QvDbObjectImpl* part = object->objectImpl();
      part->lowerUndoLevels(level);
      part->setStatus(kStatusInTransaction, false);
      if (object.get() != this) {
        object->closeHook();
        object->fireCloseNotifications();
      }
      object.release();
    }
  }
  m_data->setTransactionDepth(level);
  reactors.notify([this](QvDbTransactionReactor* r) { r->afterEnd(this); });
}

void QvDbDatabase::abortTransaction()
{
  const std::int32_t depth = m_data->transactionDepth();
  if (depth == 0)
    throw QvError(eNoActiveTransactions);
  auto& reactors = m_data->transactionReactors();
  reactors.notify([this](QvDbTransactionReactor* r) { r->beforeAbort(this); });

  if (!m_data->transactionResidents().isEmpty()) {
    if (QvDbUndoFiler* undo = m_data->undoFiler()) {
      // The rollback itself is not recorded.
      adjustOpenNesting(true);
      struct Resume
      {
        QvDbDatabase* database;
        ~Resume() { database->adjustOpenNesting(false); }
      } resume{this};
      undo->undoToTransactionLevel(depth);
    }
    if (depth == 1) {
      QvArray<QvSmartPtr<QvDbObject>> residents = m_data->takeTransactionResidents();
      for (std::uint32_t i = residents.length(); i-- > 0;) {
        QvSmartPtr<QvDbObject>& object = residents.writableItem(i);
        object->objectImpl()->setStatus(kStatusInTransaction, false);
        if (object->isReadEnabled())
          object->close();
        object.release();
      }
    }
  }
  m_data->setTransactionDepth(depth - 1);
  reactors.notify([this](QvDbTransactionReactor* r) { r->afterAbort(this); });
}
