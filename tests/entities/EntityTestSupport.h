#pragma once
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbEvalWatcherPE.h"
#include "database/core/QvDbFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/RecordingGeometry.h"
#include "runtime/QvRuntimeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class QvDbSpline;

// An evaluation watcher registered on a class while it lives, counting what it is told.
class CountingEvalWatcher
{
public:
  explicit CountingEvalWatcher(QvRxClass* watchedClass)
      : m_class(watchedClass)
  {
    m_class->setProtocolExtension(QvDbEvalWatcherPE::classDescriptor(), &m_watcher);
  }
  ~CountingEvalWatcher() { m_class->removeProtocolExtension(QvDbEvalWatcherPE::classDescriptor()); }
  CountingEvalWatcher(const CountingEvalWatcher&) = delete;
  CountingEvalWatcher& operator=(const CountingEvalWatcher&) = delete;

  int count() const { return m_watcher.count; }
  const QvDbObject* lastChanged() const { return m_watcher.changed; }
  void reset() { m_watcher.count = 0; }
  // The calls the change makes, made while the drawing converts or not.
  template <class Change> int callsOf(QvDbDatabase* drawing, bool converting, Change change)
  {
    reset();
    if (converting)
      drawing->databaseImpl()->startConversionMeter();
    change();
    if (converting)
      drawing->databaseImpl()->stopConversionMeter();
    return count();
  }

private:
  struct Watcher : QvDbEvalWatcherPE
  {
    int count = 0;
    const QvDbObject* changed = nullptr;
    void watchedObjectModified(QvDbObject*, const QvDbObject* object) override
    {
      ++count;
      changed = object;
    }
  };
  QvRxClass* m_class;
  QvStaticRxObject<Watcher> m_watcher;
};

// The ids of the entities of every block of the drawing, erased blocks left out.
std::vector<QvDbObjectId> blockEntityIds(QvDbDatabase* drawing);

// The values of every entity of the class in every block of the drawing, by handle.
template <class Entity, class ValuesOf>
auto entityValuesByHandle(QvDbDatabase* drawing, ValuesOf valuesOf)
{
  std::map<std::string, decltype(valuesOf(static_cast<Entity*>(nullptr)))> values;
  for (const QvDbObjectId& id : blockEntityIds(drawing)) {
    if (const QvSmartPtr<Entity> entity = Entity::cast(id.openObjectOrThrow(kForWrite).get()))
      values[id.handleOf().toText().toUtf8()] = valuesOf(entity.get());
  }
  return values;
}

// The DWG samples of the releases and their DXF twins, written by the same program.
inline constexpr std::pair<const char*, const char*> kSampleTwins[] = {
    {"example_2000.dwg", "example_2000.dxf"}, {"example_2004.dwg", "example_2004.dxf"},
    {"example_2007.dwg", "example_2007.dxf"}, {"example_r14.dwg", "example_r14.dxf"},
    {"example_r13.dwg", "example_r13.dxf"},
};

inline constexpr int kDwgBranches[] = {kDwgAC1012, kDwgR14, kDwgR2000, kDwgR2004, kDwgR2007};

// The DXF forms of the round trips.
enum class DxfForm
{
  text,
  binary,
  r12,
};
inline constexpr DxfForm kDxfForms[] = {DxfForm::text, DxfForm::binary, DxfForm::r12};

// Runs each test with the database module started and a new drawing made by the host.
class EntityTest : public RuntimeTest
{
protected:
  void SetUp() override;
  void TearDown() override;

  // Adds the entity to the drawing's model space, as its owner only when the block lists
  // no entity of its class; it stays open for write.
  QvDbObjectId addToModelSpace(QvDbEntity* entity);
  // An entity to model space, another object to the named-objects dictionary.
  QvDbObjectId addToDrawing(QvDbObject* object);

  // Writes the entity through the DWG file filer of the version and reads it back into a
  // new entity of its class in the same drawing.
  template <class T>
  QvSmartPtr<T> throughDwg(const T* source, int version)
  {
    QvSmartPtr<T> copy = T::makeObject();
    readDwgInto(copy.get(), writeDwgBits(source, version), version);
    return copy;
  }
  // The result code of reading into a new entity of the class the DWG form of the
  // source without its last bits: what a record cut short gives.
  template <class T>
  int readCutDwg(const T* source, int version, std::uint64_t droppedBits)
  {
    DwgBits bits = writeDwgBits(source, version);
    bits.bitLength -= std::min(bits.bitLength, droppedBits);
    QvSmartPtr<T> copy = T::makeObject();
    return readDwgCode(copy.get(), bits, version);
  }
  // The result code of reading into a new entity of the class the DWG form of the source
  // after the mutation has changed its bytes or its bit length.
  template <class T, class Mutate>
  int readMutatedDwg(const T* source, int version, Mutate mutate)
  {
    DwgBits bits = writeDwgBits(source, version);
    mutate(bits.bytes, bits.bitLength);
    QvSmartPtr<T> copy = T::makeObject();
    return readDwgCode(copy.get(), bits, version);
  }
  // The same through a DXF file of the form: R12 files are written as R12, the others as
  // R2007.
  template <class T>
  QvSmartPtr<T> throughDxf(const T* source, DxfForm form)
  {
    QvSmartPtr<T> copy = T::makeObject();
    readDxfInto(copy.get(), dxfOf(source, form), form);
    return copy;
  }
  // A new entity read from the DXF text of one object, its group 0 first.
  template <class T>
  QvSmartPtr<T> fromDxfText(const std::string& text, int version = kDwgR2007)
  {
    QvSmartPtr<T> entity = T::makeObject();
    m_lastResult = readDxfTextInto(entity.get(), text, version);
    return entity;
  }
  // Reads the DXF text of one object, its group 0 first, into the target, which joins
  // the drawing first unless it is in it already; answers the read's result. With an
  // audit info the read is a repairing load's.
  int readDxfTextInto(QvDbObject* target, const std::string& text, int version = kDwgR2007,
                      QvDbAuditInfo* audit = nullptr);
  // The bytes of the object in the DXF form; the text and binary forms of the version, the
  // R12 form of R12 or of an older version given. Whole: the record as a file's writer
  // asks for it (the object open for read).
  std::string dxfOf(const QvDbObject* object, DxfForm form, int version = kDwgR2007, bool whole = false);
  int lastResult() const { return m_lastResult; }
  // A sample drawing read whole through the host, as the program opens it.
  QvSmartPtr<QvDbDatabase> readSampleDrawing(const std::string& name);
  // The drawing file of the path, read the same way.
  QvSmartPtr<QvDbDatabase> readDrawingFile(const std::string& path);

  QvSmartPtr<QvDbDatabase> m_database;
  // The warnings the host was given.
  std::vector<std::string> m_warnings;

private:
  struct DwgBits
  {
    std::vector<std::uint8_t> bytes;
    std::uint64_t bitLength = 0;
  };
  DwgBits writeDwgBits(const QvDbObject* source, int version);
  // A DWG file filer over the bits whose reads go into the target, added to the drawing.
  struct DwgReader
  {
    QvSmartPtr<QvDbFilerController> controller;
    QvSmartPtr<QvDwgFileStream> filer;
  };
  DwgReader dwgReaderInto(QvDbObject* target, const DwgBits& bits, int version);
  void readDwgInto(QvDbObject* target, const DwgBits& bits, int version);
  int readDwgCode(QvDbObject* target, const DwgBits& bits, int version);
  void readDxfInto(QvDbObject* target, const std::string& bytes, DxfForm form);
  QvSmartPtr<QvDbFilerController> controllerOver(
      QvStreamBuf* stream, int version,
      QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject());

  // Host services that keep the warnings in the test's list.
  class RecordingHost : public QvDbHostAppServices
  {
  public:
    void warningText(const QvString& text) const override { warnings->push_back(text.toUtf8()); }
    std::vector<std::string>* warnings = nullptr;
  };

  QvRxModule* m_module = nullptr;
  QvSmartPtr<RecordingHost> m_host;
  int m_lastResult = eOk;
};

// Entities drawn through the vectorizer, in a context over the test's drawing, into a
// sink that records each primitive with its traits.
template <class Context = QvStaticRxObject<QvGiContextForDbDatabase>,
          class Vectorizer = QvStaticRxObject<QvGiBaseVectorizer>>
class EntityDrawingTestOf : public EntityTest
{
protected:
  void SetUp() override
  {
    EntityTest::SetUp();
    context.bindDatabase(m_database.get());
    vectorizer.setDrawContext(&context);
    vectorizer.outputPort().setTarget(sink);
    sink.setContext(&vectorizer);
  }
  void TearDown() override
  {
    vectorizer.setDrawContext(nullptr);
    context.bindDatabase(nullptr);
    EntityTest::TearDown();
  }
  // The sink holds what the drawable draws, and nothing before.
  void draw(const QvGiDrawable* drawable)
  {
    sink.clear();
    vectorizer.drawNested(drawable);
  }

  Context context;
  Vectorizer vectorizer;
  RecordingGeometry sink;
};

using EntityDrawingTest = EntityDrawingTestOf<>;

// One entity of a sample DXF file: the text of its groups from its group 0 to the next
// object's, found by its handle; empty when the file lacks it.
std::string sampleEntityText(const std::string& file, const std::string& handle);

// The property dump beside a sample drawing (NAME.txt): each property's text by its name.
std::map<std::string, std::string> sampleDump(const std::string& file);
// A value of the dump: a number, or the coordinates of a point "(x y z)".
std::vector<double> dumpNumbers(const std::string& value);

// Equal to the dump's value to the six significant digits it prints.
void expectDumpValue(double actual, double expected, const std::string& what);
// A point of the dump "(x y z)", each coordinate to six digits.
void expectDumpPoint(const QvGePoint3d& actual, const std::string& dumpText, const std::string& what);
// A dump value that is a single number.
double dumpNumber(const std::string& value);

// The NURBS data of a spline, as getNurbsData gives it.
struct NurbsData
{
  std::int32_t degree = 0;
  bool rational = false;
  bool closed = false;
  bool periodic = false;
  QvGePoint3dArray points;
  QvGeDoubleArray knots;
  QvGeDoubleArray weights;
  double pointTolerance = 0.0;
  double knotTolerance = 0.0;
};
NurbsData nurbsOf(const QvDbSpline* spline);

// The values of the groups of the code in DXF text, in order.
inline std::vector<std::string> groupValues(const std::string& dxf, int wanted)
{
  std::vector<std::string> values;
  std::istringstream in(dxf);
  std::string code;
  std::string value;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!value.empty() && value.back() == '\r')
      value.pop_back();
    if (std::stoi(code) == wanted)
      values.push_back(value);
  }
  return values;
}
