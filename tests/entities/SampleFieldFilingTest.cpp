#include "database/core/QvDbFilerController.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbSequenceEnd.h"
#include "entities/annotation/QvDbLeader.h"
#include "entities/annotation/QvDbMline.h"
#include "entities/block/QvDbMInsertBlock.h"
#include "entities/dimension/QvDbDimension.h"
#include "entities/hatch/QvDbHatch.h"
#include "entities/text/QvDbAttribute.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "entities/tolerance/QvDbFcf.h"
#include "entities/SplitDwgFileStream.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "runtime/QvMemoryStream.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The DXF versions whose forms differ, R12 last.
constexpr int kDxfVersions[] = {kDwgAC1012, kDwgR2000, kDwgR2007, kDwgR12};

QvSmartPtr<QvDbFilerController> controllerOf(QvDbDatabase* database, int version, QvStreamBuf* stream = nullptr)
{
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setStream(stream);
  controller->setFileVersion(version, 0);
  controller->setDatabase(database);
  return controller;
}

// The record with its group 0 and the records it owns that follow it.
std::string dxfRecord(const QvDbEntity* entity, int version)
{
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  QvSmartPtr<QvDbFilerController> controller = controllerOf(entity->objectImpl()->database(), version, stream.get());
  QvSmartPtr<QvDbDxfFiler> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  filer->setController(controller.get());
  entity->writeDxf(filer.get());
  filer->writeString(0, u"EOF");
  std::string bytes(stream->size(), '\0');
  stream->toStart();
  stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  return bytes;
}

// The record's own groups (up to the next group 0) without its handle, which a copy
// does not share.
std::string dxfForm(const QvDbEntity* entity, int version)
{
  std::istringstream in(dxfRecord(entity, version));
  std::string form;
  std::string code;
  std::string value;
  std::getline(in, code);
  std::getline(in, value);
  form += value;
  while (std::getline(in, code) && std::getline(in, value)) {
    const int number = std::stoi(code);
    if (number == 0)
      break;
    if (number != 5)
      form += "\n" + code + "\n" + value;
  }
  return form;
}

using Groups = std::vector<std::pair<int, std::string>>;

// The groups of the class's own sections in a DXF form: from the subclass marker after
// the entity's (in R12, which has none, from the start) to the extended data, without the
// flag of attributes that follow (a copy does not take the attributes).
Groups ownGroups(const std::string& form)
{
  std::istringstream in(form);
  std::string name;
  std::getline(in, name);
  Groups groups;
  int markers = 0;
  for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
    const int number = std::stoi(code);
    if (number >= 1000)
      break;
    if (number == 100 && ++markers == 2)
      groups.clear();
    if (number != 66)
      groups.emplace_back(number, value);
  }
  return groups;
}

// A number the whole value gives (its line end aside), if it is one.
std::optional<double> numberOf(const std::string& text)
{
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  const bool whole = end != text.c_str() && (*end == '\0' || std::string_view(end) == "\r");
  return whole ? std::optional(value) : std::nullopt;
}

// The same groups, numbers equal but for the last digits, which a value computed again
// from the others may change.
void expectSameGroups(const Groups& actual, const Groups& expected)
{
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].first, expected[i].first) << i;
    const std::optional<double> a = numberOf(actual[i].second);
    const std::optional<double> b = numberOf(expected[i].second);
    if (a && b)
      EXPECT_LE(std::fabs(*a - *b), 1e-12 * std::max(1.0, std::fabs(*b))) << "group " << expected[i].first;
    else
      EXPECT_EQ(actual[i].second, expected[i].second) << "group " << expected[i].first;
  }
}

// The entity's DXF record of each version, without its handle.
std::vector<std::string> dxfFormsOf(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbEntity> entity(id.openObjectOrThrow(kForRead));
  std::vector<std::string> forms;
  for (const int version : kDxfVersions)
    forms.push_back(dxfForm(entity.get(), version));
  return forms;
}

// Loads the attributes and the sequence end that follow a record, as new objects.
class FollowingRecords : public QvDbFilerController
{
public:
  QvSmartPtr<QvDbObject> loadObjectAt(std::uint64_t) override
  {
    if (filer->nextCode() != 0)
      return QvSmartPtr<QvDbObject>();
    const QvString name = filer->readString();
    QvSmartPtr<QvDbObject> object;
    if (name == u"ATTRIB")
      object = QvDbAttribute::makeObject();
    else if (name == u"SEQEND")
      object = QvDbSequenceEnd::makeObject();
    else
      return object;
    database()->addObject(object.get());
    object->readDxf(filer);
    return object;
  }

  QvDbDxfFiler* filer = nullptr;
};

class SampleFieldFilingTest : public EntityTest
{
protected:
  // A new entity of the class of the source, owned as the source is; the round trips
  // answer its id, closed.
  static QvSmartPtr<QvDbEntity> blankCopyOf(const QvDbEntity* source)
  {
    QvSmartPtr<QvDbEntity> copy(source->classOf()->instantiate().get());
    source->objectImpl()->database()->addObject(copy.get(), source->objectImpl()->ownerId());
    return copy;
  }

  // The copy's id, left as a load leaves what it reads: nothing to redo on closing, so
  // that an aligned or fitted text keeps its height and width as read.
  static QvDbObjectId asRead(QvDbEntity* copy)
  {
    copy->objectImpl()->setModifiedFlag(false);
    return copy->objectImpl()->objectId();
  }

  static QvDbObjectId throughCopyFiler(const QvDbEntity* source)
  {
    QvDbDwgCopyFiler filer(source->objectImpl()->database());
    source->writeDwgData(&filer);
    filer.rewind();
    QvSmartPtr<QvDbEntity> copy = blankCopyOf(source);
    EXPECT_EQ(copy->readDwgData(&filer), eOk);
    // A copy takes the dimension's block as it is.
    if (const QvSmartPtr<QvDbDimension> dimension = QvDbDimension::cast(copy.get()))
      dimension->setRegenerationPending(false);
    return asRead(copy.get());
  }

  static QvDbObjectId throughDwgFile(const QvDbEntity* source, int version)
  {
    QvSmartPtr<QvDbFilerController> controller = controllerOf(source->objectImpl()->database(), version);
    QvSmartPtr<SplitDwgFileStream> stream = QvRxObjectImpl<SplitDwgFileStream>::createObject();
    stream->setController(controller.get());
    source->writeDwgData(stream.get());
    const std::uint64_t bits = stream->rewind();
    QvSmartPtr<QvDbEntity> copy = blankCopyOf(source);
    EXPECT_EQ(copy->readDwgData(stream.get()), eOk);
    EXPECT_EQ(stream->bits().tellBits(), bits);
    return asRead(copy.get());
  }

  static QvDbObjectId throughDxfFile(const QvDbEntity* source, int version)
  {
    const std::string bytes = dxfRecord(source, version);
    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
    stream->toStart();
    QvSmartPtr<FollowingRecords> controller = QvRxObjectImpl<FollowingRecords>::createObject();
    controller->setStream(stream.get());
    controller->setFileVersion(version, 0);
    controller->setDatabase(source->objectImpl()->database());
    QvSmartPtr<QvDbDxfFiler> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    filer->setController(controller.get());
    controller->filer = filer.get();
    EXPECT_EQ(filer->nextCode(), 0);
    filer->readString();
    QvSmartPtr<QvDbEntity> copy = blankCopyOf(source);
    EXPECT_EQ(copy->readDxf(filer.get()), eOk);
    return asRead(copy.get());
  }
};

// Whether the entity is of one of the classes, or a dimension of any kind.
bool isFiledClass(const QvDbEntity* entity)
{
  const QvRxClass* classes[] = {QvDbBlockReference::classDescriptor(),
                                QvDbMInsertBlock::classDescriptor(),
                                QvDbLeader::classDescriptor(),
                                QvDbMline::classDescriptor(),
                                QvDbFcf::classDescriptor(),
                                QvDbText::classDescriptor(),
                                QvDbAttribute::classDescriptor(),
                                QvDbAttributeDefinition::classDescriptor(),
                                QvDbHatch::classDescriptor()};
  return std::find(std::begin(classes), std::end(classes), entity->classOf()) != std::end(classes) ||
         entity->classOf()->inheritsFrom(QvDbDimension::classDescriptor());
}

// The entities of the classes in every block of the drawing, with the attributes of its
// block references.
std::vector<QvDbObjectId> filedEntities(QvDbDatabase* drawing)
{
  std::vector<QvDbObjectId> ids;
  for (const QvDbObjectId& id : blockEntityIds(drawing)) {
    const QvSmartPtr<QvDbEntity> entity(id.openObjectOrThrow(kForRead));
    if (isFiledClass(entity.get()))
      ids.push_back(id);
    if (const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::cast(entity.get()))
      for (QvSmartPtr<QvDbObjectIterator> it = reference->attributeIterator(); !it->done(); it->step())
        ids.push_back(it->objectId());
  }
  return ids;
}

}

// Every block reference, dimension, leader, multiline, tolerance frame, text, attribute,
// attribute definition and hatch of the samples writes the groups of its own class again,
// in the DXF of each version, after a pass through the copy filer, a drawing file and a DXF
// file.
TEST_F(SampleFieldFilingTest, SampleEntitiesWriteTheSameAfterEveryRoundTrip)
{
  const char* samples[] = {
      "example_r13.dwg",  "example_r14.dwg",      "example_2000.dwg",    "example_2004.dwg",
      "example_2007.dwg", "2000/Leader.dwg",      "2007/Leader.dwg",     "2000/Multiline.dwg",
      "example_r14.dxf",  "example_2000.dxf",     "example_2018.dxf",    "r2.6/dim.dxf",
      "r12/Leader.dxf",   "2000/entities-2d.dxf", "r11/entities-2d.dwg", "r10/entities.dxf",
      "2004/HatchG.dwg",  "example_r13.dxf",      "example_2004.dxf",    "example_2007.dxf",
      "example_2010.dxf", "example_2013.dxf",     "example_2018.dxfb",   "example_r12.dxf",
  };
  for (const char* sample : samples) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    const std::vector<QvDbObjectId> ids = filedEntities(drawing.get());
    EXPECT_FALSE(ids.empty());
    std::vector<std::vector<std::string>> written;
    for (const QvDbObjectId& id : ids)
      written.push_back(dxfFormsOf(id));
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const QvSmartPtr<QvDbEntity> entity(ids[i].openObjectOrThrow(kForRead));
      SCOPED_TRACE(entity->classOf()->className().toUtf8() + " " + ids[i].handleOf().toText().toUtf8());
      std::vector<std::pair<std::string, QvDbObjectId>> copies{{"copy filer", throughCopyFiler(entity.get())}};
      copies.emplace_back("DWG", throughDwgFile(entity.get(), kDwgR2007));
      copies.emplace_back("DXF", throughDxfFile(entity.get(), kDwgR2007));
      for (const auto& [form, copyId] : copies) {
        SCOPED_TRACE(form);
        const std::vector<std::string> copied = dxfFormsOf(copyId);
        for (std::size_t v = 0; v < copied.size(); ++v)
          expectSameGroups(ownGroups(copied[v]), ownGroups(written[i][v]));
      }
    }
  }
}

namespace {

// What a copy must keep, as text: the extended data, the texts of the attributes and a
// leader's colour for a by-block arrow and line.
std::string keptState(const QvDbEntity* entity)
{
  std::string state;
  const QvSmartPtr<QvResBuf> xdata = entity->getXData();
  for (const QvResBuf* item = xdata.get(); item; item = item->nextInChain())
    state += std::to_string(item->restype()) + ";";
  if (const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::cast(entity))
    for (QvSmartPtr<QvDbObjectIterator> it = reference->attributeIterator(); !it->done(); it->step())
      state += "attribute " + QvSmartPtr<QvDbAttribute>(it->entity(kForRead).get())->textString().toUtf8() + ";";
  if (const QvSmartPtr<QvDbLeader> leader = QvDbLeader::cast(entity))
    state += "77:" + std::to_string(leader->byBlockColorIndex());
  return state;
}

}

// A copy of an entity (its contents taken through the copy filer) keeps its extended
// data, its attributes and a leader's by-block colour. The extended data always came
// along with the whole object; the fields alone (writeDwgData) never carry it.
TEST_F(SampleFieldFilingTest, CopiesKeepExtendedDataAttributesAndLeaderColour)
{
  struct Case
  {
    const char* sample;
    const char* what;
    bool (*wanted)(const QvDbEntity*);
  };
  const Case cases[] = {
      {"example_2000.dwg", "extended data",
       [](const QvDbEntity* e) { return QvSmartPtr<QvResBuf>(e->getXData()) != nullptr; }},
      {"example_2000.dwg", "attributes",
       [](const QvDbEntity* e) {
         const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::cast(e);
         return reference && !reference->attributeIterator()->done();
       }},
      {"r14/Leader.dwg", "by-block colour",
       [](const QvDbEntity* e) {
         const QvSmartPtr<QvDbLeader> leader = QvDbLeader::cast(e);
         return leader && leader->byBlockColorIndex() != -1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + " " + c.what);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(c.sample);
    QvDbObjectId found;
    for (const QvDbObjectId& id : blockEntityIds(drawing.get()))
      if (found.isNullId() && c.wanted(QvSmartPtr<QvDbEntity>(id.openObjectOrThrow(kForRead)).get()))
        found = id;
    ASSERT_FALSE(found.isNullId());
    const QvSmartPtr<QvDbEntity> source(found.openObjectOrThrow(kForRead));
    QvSmartPtr<QvDbEntity> copy = blankCopyOf(source.get());
    copy->copyContentsFrom(source.get());
    EXPECT_TRUE(c.wanted(copy.get()));
    EXPECT_EQ(keptState(copy.get()), keptState(source.get()));
  }
}
