#include "EntityTestSupport.h"

#include "database/classes/QvAcadModule.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/host/FileStreamBase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvEntityContainer.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbSpline.h"
#include "fileio/dwg/QvDwgFileController.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "fileio/dxf/QvDbBinaryDxfFilerImpl.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRxDynamicLinker.h"

#include <cmath>
#include <sstream>

namespace {

// A filer of the form over the controller, which the caller keeps.
QvSmartPtr<QvDbDxfFiler> dxfFilerOf(DxfForm form, QvDbFilerController* controller)
{
  QvSmartPtr<QvDbDxfFiler> filer;
  if (form == DxfForm::binary)
    filer = QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(2);
  else
    filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  filer->setController(controller);
  return filer;
}

}

void EntityTest::SetUp()
{
  RuntimeTest::SetUp();
  m_module = obtainStaticModule(QvString(u"QV_Db"), &createDatabaseModule);
  m_host = QvRxObjectImpl<RecordingHost>::createObject();
  m_host->warnings = &m_warnings;
  m_database = m_host->makeDatabase(true, 0);
}

void EntityTest::TearDown()
{
  m_database = nullptr;
  m_host = nullptr;
  if (m_module)
    moduleRegistry()->dropModule(m_module->loadName());
  RuntimeTest::TearDown();
}

QvSmartPtr<QvDbDatabase> EntityTest::readSampleDrawing(const std::string& name)
{
  return readDrawingFile(sampleFile(name).string());
}

QvSmartPtr<QvDbDatabase> EntityTest::readDrawingFile(const std::string& path)
{
  return m_host->readFile(QvString::fromUtf8(path), kShareDenyWrite, false, QvString());
}

std::vector<QvDbObjectId> blockEntityIds(QvDbDatabase* drawing)
{
  std::vector<QvDbObjectId> ids;
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->blockTableId().openObjectOrThrow(kForRead));
  for (const QvDbObjectId& blockId : blocks->recordIds()) {
    if (blockId.wasErased())
      continue;
    const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
      ids.push_back(it->objectId());
  }
  return ids;
}

QvDbObjectId EntityTest::addToModelSpace(QvDbEntity* entity)
{
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(m_database.get()).openObjectOrThrow(kForWrite));
  // Entities a block does not list (attributes, vertices) are owned by it all the same.
  if (!modelSpace->objectImpl()->entityContainer()->acceptsEntityClass(entity->classOf()))
    return m_database->addObject(entity, modelSpace->objectImpl()->objectId());
  return modelSpace->appendEntity(entity);
}

QvDbObjectId EntityTest::addToDrawing(QvDbObject* object)
{
  if (QvDbEntity* entity = QvDbEntity::cast(object).get())
    return addToModelSpace(entity);
  const QvSmartPtr<QvDbDictionary> named(m_database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite));
  return named->setAt(QvString::fromUtf8("TEST" + std::to_string(named->numEntries())), object);
}

QvSmartPtr<QvDbFilerController> EntityTest::controllerOver(QvStreamBuf* stream, int version,
                                                           QvSmartPtr<QvDbFilerController> controller)
{
  controller->setStream(stream);
  controller->setFileVersion(version, 0);
  controller->setDatabase(m_database.get());
  return controller;
}

EntityTest::DwgBits EntityTest::writeDwgBits(const QvDbObject* source, int version)
{
  QvSmartPtr<QvDbFilerController> controller = controllerOver(nullptr, version);
  QvSmartPtr<QvDwgFileStream> filer = QvRxObjectImpl<QvDwgFileStream>::createObject();
  filer->setController(controller.get());
  source->writeDwgData(filer.get());
  return {filer->bits().buffer(), filer->bits().bitLength()};
}

EntityTest::DwgReader EntityTest::dwgReaderInto(QvDbObject* target, const DwgBits& bits, int version)
{
  addToDrawing(target);
  // A DWG loader controls the reads, as it does those of a file's records.
  DwgReader reader{controllerOver(nullptr, version, QvRxObjectImpl<QvDwgInController>::createObject()),
                   QvRxObjectImpl<QvDwgFileStream>::createObject()};
  reader.filer->openOnBuffer(bits.bytes.data(), std::uint32_t(bits.bytes.size()), reader.controller.get());
  reader.filer->bits().setBitLength(bits.bitLength);
  return reader;
}

void EntityTest::readDwgInto(QvDbObject* target, const DwgBits& bits, int version)
{
  const DwgReader reader = dwgReaderInto(target, bits, version);
  EXPECT_EQ(target->readDwgData(reader.filer.get()), eOk);
  // Every bit written is read back.
  EXPECT_EQ(std::uint64_t(reader.filer->tellBits()), bits.bitLength);
}

int EntityTest::readDwgCode(QvDbObject* target, const DwgBits& bits, int version)
{
  const DwgReader reader = dwgReaderInto(target, bits, version);
  int result = eOk;
  const int thrown = errorCodeOf([&] { result = target->readDwgData(reader.filer.get()); });
  return thrown != eOk ? thrown : result;
}

std::string EntityTest::dxfOf(const QvDbObject* object, DxfForm form, int version, bool whole)
{
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  QvSmartPtr<QvDbFilerController> controller = controllerOver(stream.get(), form == DxfForm::r12 ? std::min(version, int(kDwgR12)) : version);
  QvSmartPtr<QvDbDxfFiler> filer = dxfFilerOf(form, controller.get());
  if (whole) {
    object->writeDxf(filer.get());
  }
  else {
    // The object is still open for write: its parts are written as writeDxf would.
    filer->writeString(0, object->classOf()->dxfClassName());
    if (form == DxfForm::r12)
      object->writeDxfR12Data(filer.get());
    else
      object->writeDxfData(filer.get());
  }
  filer->writeString(0, u"EOF");
  std::string bytes(stream->size(), '\0');
  stream->toStart();
  stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  return bytes;
}

void EntityTest::readDxfInto(QvDbObject* target, const std::string& bytes, DxfForm form)
{
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  stream->toStart();
  QvSmartPtr<QvDbFilerController> controller = controllerOver(stream.get(), form == DxfForm::r12 ? kDwgR12 : kDwgR2007);
  QvSmartPtr<QvDbDxfFiler> filer = dxfFilerOf(form, controller.get());
  EXPECT_EQ(filer->nextCode(), 0);
  filer->readString();
  addToDrawing(target);
  EXPECT_EQ(target->readDxf(filer.get()), eOk);
}

int EntityTest::readDxfTextInto(QvDbObject* target, const std::string& text, int version, QvDbAuditInfo* audit)
{
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  const std::string whole = text + "0\nEOF\n";
  stream->writeBlock(whole.data(), std::uint32_t(whole.size()));
  stream->toStart();
  QvSmartPtr<QvDbFilerController> controller = controllerOver(stream.get(), version);
  controller->setAuditInfo(audit);
  QvSmartPtr<QvDbDxfFiler> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  filer->setController(controller.get());
  EXPECT_EQ(filer->nextCode(), 0);
  filer->readString();
  if (target->objectImpl()->objectId().isNullId())
    addToDrawing(target);
  // A repairing load is the drawing's, as a file's reader makes it.
  if (audit)
    m_database->databaseImpl()->setFilerController(controller.get());
  const int result = target->readDxf(filer.get());
  if (audit)
    m_database->databaseImpl()->setFilerController(nullptr);
  return result;
}

namespace {

std::string trimmed(const std::string& text)
{
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

}

std::string sampleEntityText(const std::string& file, const std::string& handle)
{
  const std::vector<std::string> lines = sampleLines(file);
  for (std::size_t i = 0; i + 3 < lines.size(); i += 2) {
    if (trimmed(lines[i]) != "0" || trimmed(lines[i + 2]) != "5" || lines[i + 3] != handle)
      continue;
    std::string text = "0\n" + lines[i + 1] + "\n";
    for (std::size_t j = i + 2; j + 1 < lines.size() && trimmed(lines[j]) != "0"; j += 2)
      text += trimmed(lines[j]) + "\n" + lines[j + 1] + "\n";
    return text;
  }
  return std::string();
}

std::map<std::string, std::string> sampleDump(const std::string& file)
{
  std::map<std::string, std::string> values;
  for (const std::string& line : sampleLines(file)) {
    const std::size_t equals = line.find(" = ");
    if (line.rfind(";   ", 0) != 0 || equals == std::string::npos)
      continue;
    std::string name = line.substr(4, equals - 4);
    if (const std::size_t note = name.find(" ("); note != std::string::npos)
      name.resize(note);
    values[name] = line.substr(equals + 3);
  }
  return values;
}

std::vector<double> dumpNumbers(const std::string& value)
{
  std::string text = value;
  for (char& c : text)
    if (c == '(' || c == ')')
      c = ' ';
  std::istringstream in(text);
  std::vector<double> numbers;
  for (double number; in >> number;)
    numbers.push_back(number);
  return numbers;
}

void expectDumpValue(double actual, double expected, const std::string& what)
{
  const double unit = expected == 0.0 ? 1e-9 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 5);
  EXPECT_NEAR(actual, expected, unit * 1.0001) << what;
}

void expectDumpPoint(const QvGePoint3d& actual, const std::string& dumpText, const std::string& what)
{
  const std::vector<double> expected = dumpNumbers(dumpText);
  ASSERT_EQ(expected.size(), 3u) << what;
  expectDumpValue(actual.x, expected[0], what + ".x");
  expectDumpValue(actual.y, expected[1], what + ".y");
  expectDumpValue(actual.z, expected[2], what + ".z");
}

double dumpNumber(const std::string& value)
{
  const std::vector<double> numbers = dumpNumbers(value);
  EXPECT_EQ(numbers.size(), 1u) << value;
  return numbers.empty() ? 0.0 : numbers[0];
}

NurbsData nurbsOf(const QvDbSpline* spline)
{
  NurbsData data;
  spline->getNurbsData(data.degree, data.rational, data.closed, data.periodic, data.points, data.knots, data.weights,
                       data.pointTolerance, data.knotTolerance);
  return data;
}
