#include "database/core/QvDbFilerController.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/host/QvDwgVersion.h"
#include "fileio/QvDrawingFileError.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRxModule.h"

#include <algorithm>
#include <cstring>
#include <iterator>

QV_DEFINE_RTTI_MEMBERS(QvDbFilerController, QvRxObject, u"QvDbFilerController")

namespace {

constexpr std::uint32_t kReleaseNameLength = 6;

// The loader classes by the releases they read, the normal one and the recovering one.
// The known releases outside them (the oldest, and some saved by pre-releases) are not
// read.
struct LoaderChoice
{
  int firstVersion;
  int lastVersion;
  const char16_t* loader;
  const char16_t* recoverer;
};

constexpr LoaderChoice kLoaders[] = {
    {kDwgVersionAC1001, kDwgVersionAC1009, u"QvDwgR12Loader", u"QvDwgR12Recover"},
    {kDwgVersionAC1012, kDwgVersionAC1015, u"QvDwgFileLoader", u"QvDwgRecover"},
    {kDwgVersionAC1018, kDwgVersionAC1018, u"QvDwgR18FileLoader", u"QvDwgR18FileRecover"},
    {kDwgVersionAC1021, kDwgVersionAC1021, u"QvDwgR21FileLoader", u"QvDwgR21FileRecover"},
};

// A controller made by the class registered under the name; null when none is
// registered or its class makes nothing yet.
QvSmartPtr<QvDbFilerController> makeLoader(const char16_t* className)
{
  const QvRxObjectPtr made = QvRxClass::findByName(className);
  return QvSmartPtr<QvDbFilerController>(kQvNoCheck, made.get());
}

}

QvSmartPtr<QvDbFilerController> QvDbFilerController::createLoader(QvStreamBuf* stream, bool recover)
{
  if (!stream)
    throw QvError(eNullObjectPointer);
  if (stream->size() == 0)
    throw emptyFile();
  char release[kReleaseNameLength + 1] = {};
  stream->toStart();
  const std::uint32_t length = std::min(kReleaseNameLength, stream->size());
  stream->readBlock(release, length);
  stream->toStart();

  QvSmartPtr<QvDbFilerController> loader;
  int version = kDwgVersionUnknown;
  if (length < 2 || std::strncmp(release, "AC", 2) != 0) {
    loader = makeLoader(u"QvDbDxfLoader");
  }
  else {
    version = dwgVersionFromName(release);
    const auto choice = std::find_if(std::begin(kLoaders), std::end(kLoaders), [&](const LoaderChoice& c) {
      return version >= c.firstVersion && version <= c.lastVersion;
    });
    if (choice == std::end(kLoaders))
      throw releaseNotRead(release);
    if (recover)
      loader = makeLoader(choice->recoverer);
    if (!loader)
      loader = makeLoader(choice->loader);
  }
  if (!loader)
    throw QvError(eNotImplemented);
  loader->setStream(stream);
  if (version != kDwgVersionUnknown)
    loader->setFileVersion(version, 0);
  return loader;
}

QvDwgPreviewImage readDrawingPreview(QvStreamBuf* stream)
{
  QvDwgPreviewImage preview;
  QvDbFilerController::createLoader(stream, false)->readPrologueForPreview(preview);
  return preview;
}

int QvDbFilerController::dwgVersion(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = m_maintenanceVersion;
  return m_fileVersion;
}

void QvDbFilerController::setStream(QvStreamBuf* stream)
{
  m_stream = stream;
}

void QvDbFilerController::setStreamWithFlag(QvStreamBuf* stream, std::int32_t flag)
{
  setStream(stream);
  m_streamFlag = flag;
}

QvSmartPtr<QvDbObject> QvDbFilerController::loadObjectAt(std::uint64_t)
{
  return nullptr;
}

void QvDbFilerController::attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter)
{
  if (!database)
    throw QvError(eNullObjectPointer);
  m_database = database;
  m_meter = meter;
  database->databaseImpl()->setFilerController(this);
}

QvDbDatabase* QvDbFilerController::detachDatabase()
{
  QvDbDatabase* database = m_database;
  m_done = true;
  // The database may hold the last reference to this controller.
  QvSmartPtr<QvDbFilerController> keep(this);
  if (database && database->databaseImpl()->filerController() == this)
    database->databaseImpl()->setFilerController(nullptr);
  return database;
}

void QvDbFilerController::loadRestAndDetach()
{
  QvSmartPtr<QvDbFilerController> keep(this);
  loadObjects();
  detachDatabase();
}

void QvDbFilerController::finish()
{
  loadObjects();
  completeLoad();
  detachDatabase();
}

void QvDbFilerController::startMeter(const QvString& text)
{
  if (m_meter)
    m_meter->start(text);
  m_meterRunning = true;
}

void QvDbFilerController::setMeterLimit(int steps)
{
  if (m_meter)
    m_meter->setLimit(steps);
}

void QvDbFilerController::meterStep()
{
  // Objects read on demand once the loader's run has stopped leave the meter to the
  // passes that hold it then.
  if (m_meter && m_meterRunning)
    m_meter->step();
}

void QvDbFilerController::stopMeter()
{
  if (m_meter)
    m_meter->stop();
  m_meterRunning = false;
}

QvRxClass* QvDbFilerController::classByNumber(int classNumber) const
{
  if (!m_database || classNumber < kFirstClassNumber)
    return nullptr;
  const QvRxClassesDictionaryImpl& classes = m_database->databaseImpl()->classes();
  const std::uint32_t index = std::uint32_t(classNumber - kFirstClassNumber);
  if (index >= classes.count())
    return nullptr;
  return static_cast<QvRxClass*>(classes.itemAt(index).get());
}

int QvDbFilerController::classNumberOf(const QvRxClass* drawingClass) const
{
  if (m_database && drawingClass) {
    const QvRxClassesDictionaryImpl& classes = m_database->databaseImpl()->classes();
    const std::int32_t index = classes.indexOf(drawingClass->className());
    if (index >= 0 && classes.itemAt(std::uint32_t(index)).get() == drawingClass)
      return index + kFirstClassNumber;
  }
  throw QvError(eInvalidKey);
}

QvRxClass* QvDbFilerController::bindFileClass(QvRxClass* record, int classNumber)
{
  if (!record)
    throw QvError(eNullObjectPointer);
  if (!m_database)
    throw QvError(eNoDatabase);
  const QvString name = record->className();
  QvRxObjectPtr registered;
  if (QvSmartPtr<QvRxDictionary> classes = classDictionary())
    registered = classes->itemByName(name);
  if (!registered) {
    const QvString application = record->applicationName();
    const int bar = application.findFirstChar(u'|');
    const QvString moduleName = bar < 0 ? application : application.firstChars(bar);
    if (!moduleName.isEmpty()) {
      try {
        if (QvRxDynamicLinker* linker = moduleRegistry())
          linker->obtainModule(moduleName, true);
      }
      catch (const QvError&) {
        // A module that cannot be had leaves the record standing for the class.
      }
      if (QvSmartPtr<QvRxDictionary> classes = classDictionary())
        registered = classes->itemByName(name);
    }
  }
  QvRxClass* bound = registered ? static_cast<QvRxClass*>(registered.get()) : record;
  if (classNumber < 0)
    m_database->registerDrawingClass(bound, true);
  else
    m_database->placeClassAtNumber(classNumber, bound);
  return bound;
}

void QvDbFilerController::setFileVersion(int version, int maintenanceVersion)
{
  m_fileVersion = version;
  m_maintenanceVersion = maintenanceVersion;
}

void QvDbFilerController::appendPendingReference(const QvDbObjectId& id, int referenceType)
{
  m_pending.append(QvDbTypedId{id, referenceType});
}

QvDbObjectId QvDbFilerController::takePendingReference()
{
  if (m_pendingFront >= m_pending.length()) {
    m_pending.clear();
    m_pendingFront = 0;
    return QvDbObjectId();
  }
  return m_pending[m_pendingFront++].id;
}

void QvDbFilerController::loadPendingObjects(const QvIdStub* stub)
{
  while (!stub || stub->ownerId.isNullId()) {
    const QvDbObjectId id = takePendingReference();
    if (id.isNullId())
      return;
    if (id.stub()->flags & kStubInFile)
      id.fetchObject(kForRead, true);
  }
}

int drawingTextCodePage(const QvDbDatabase* database)
{
  constexpr int kAnsi1252CodePage = 30;
  return database ? database->databaseImpl()->header().DWGCODEPAGE : kAnsi1252CodePage;
}

QvDbObjectId resolveReadReference(QvDbDatabase* database, const QvDbFilerController* controller,
                                  const QvDbHandleValue& handle, bool ownership)
{
  if (handle.isNull())
    return QvDbObjectId();
  if (!database)
    throw QvError(eNoDatabase);
  const QvDbObjectId id = database->idFromHandle(handle, true);
  if (ownership && controller) {
    const QvDbObjectId reading = controller->currentObjectId();
    if (!reading.isNullId())
      id.stub()->ownerId = reading;
  }
  return id;
}

namespace {

// The records that close the data around a sequence.
constexpr const char16_t* kDataEndNames[] = {u"EOF", u"ENDSEC", u"ENDBLK"};

}

void readDxfSequence(QvDbDxfFiler* filer, const std::function<void(const QvSmartPtr<QvDbObject>&, bool)>& visit)
{
  QvDbFilerController* controller = filer->controller();
  for (;;) {
    // The data may end, or its section or block close, before a SEQEND comes: the
    // sequence ends there and the closing record stays for the reader.
    std::int32_t code = 0;
    try {
      code = filer->nextCode();
    }
    catch (const QvError& error) {
      if (error.resultCode() == eEndOfFile)
        return;
      throw;
    }
    if (code != 0)
      throw QvError(eBadDxfSequence);
    const QvString name = filer->readString();
    filer->pushBackItem();
    if (std::any_of(std::begin(kDataEndNames), std::end(kDataEndNames),
                    [&](const char16_t* end) { return name.compareNoCase(end) == 0; }))
      return;
    const bool end = name.compareNoCase(u"SEQEND") == 0;
    // A controller that reads nothing would leave the sequence where it stands.
    const std::int32_t before = filer->tell();
    const QvSmartPtr<QvDbObject> object = controller ? controller->loadObjectAt(0) : QvSmartPtr<QvDbObject>();
    if (!object && filer->tell() == before)
      throw QvError(eBadDxfSequence);
    visit(object, end);
    if (end)
      return;
  }
}
