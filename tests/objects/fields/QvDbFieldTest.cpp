#include "database/dictionaries/QvDbDictionary.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "entities/EntityFilingSupport.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/text/QvDbText.h"
#include "objects/fields/QvDbField.h"
#include "objects/fields/QvFdFieldEngine.h"

#include <functional>
#include <string>
#include <vector>

// Fields and the field list: their DWG and DXF forms, the composition of their texts, the
// close of a plain-text field, the samples' field list, hostile records, the field engine
// and the texts that draw a field.

namespace {

class FieldTest : public EntityFilingTest
{
protected:
  // A field of the evaluator and code added to the database.
  QvSmartPtr<QvDbField> field(const QvString& evaluator, const QvString& code, const QvString& valueText = {})
  {
    QvSmartPtr<QvDbField> made = added<QvDbField>();
    made->setEvaluatorId(evaluator);
    made->setFieldCode(code);
    made->setValueString(valueText);
    return made;
  }
  QvDbObjectId idOf(const QvDbObject* object) { return object->objectImpl()->objectId(); }
  // A "_text" field of code x, child 0, y, child 1 whose children show A and B.
  QvSmartPtr<QvDbField> plainTextField()
  {
    QvSmartPtr<QvDbField> parent = field(u"_text", u"x%<\\_FldIdx 0>%y%<\\_FldIdx 1>%");
    const QvDbObjectId a = idOf(field(u"AcVar", u"\\AcVar Date", u"A").get());
    const QvDbObjectId b = idOf(field(u"AcVar", u"\\AcVar Author", u"B").get());
    parent->setChildIds({a, b});
    return parent;
  }
  // The DXF chunks (code, length) the field's code is written in.
  std::vector<std::pair<int, std::size_t>> codeChunks(const QvDbField* written)
  {
    std::vector<std::pair<int, std::size_t>> chunks;
    const std::vector<FileRecord> records = recordsOf(writtenDxf(written, kDwgR2007));
    for (const Group& group : records.front().groups)
      if (group.code == 2 || group.code == 3)
        chunks.emplace_back(group.code, QvString::fromUtf8(group.value).length());
    return chunks;
  }
};

TEST_F(FieldTest, PlainTextFieldsComposeFromTheirChildren)
{
  QvSmartPtr<QvDbField> parent = plainTextField();
  EXPECT_TRUE(parent->isPlainTextField());
  EXPECT_EQ(parent->composeFieldText(2).toUtf8(), "xAyB");
  EXPECT_EQ(parent->composeFieldText(QvDbField::kDrawMode).toUtf8(), "x%<A>%y%<B>%");

  // A field without children: mode 18 fills the value text from the value and wraps it.
  QvSmartPtr<QvDbField> date = field(u"AcVar", u"\\AcVar Date \\f \"dd\"");
  date->value()->setLong(42);
  EXPECT_EQ(date->composeFieldText(18).toUtf8(), "%<42>%");
  EXPECT_EQ(date->valueString().toUtf8(), "42");
  EXPECT_EQ(date->composeFieldText(0).toUtf8(), "\\AcVar Date \\f \"dd\"");
  EXPECT_EQ(date->composeFieldText(0x40).toUtf8(), "Date");
  // Bit 8 names the field by its handle, as 64 bits.
  const std::string handle = std::to_string(idOf(date.get()).handleOf().value());
  EXPECT_EQ(date->composeFieldText(8).toUtf8(), "%<_FldId " + handle + ">%");
  // Objects the code refers to show as their handles.
  QvSmartPtr<QvDbField> object = field(u"AcObjProp", u"\\AcObjProp Object(%<\\_ObjIdx 0>%).Area");
  object->setObjectIds({database->layerTableId()});
  EXPECT_EQ(object->composeFieldText(1).toUtf8(),
            "\\AcObjProp Object(" + std::to_string(database->layerTableId().handleOf().value()) + ").Area");
}

TEST_F(FieldTest, AFieldThatIsItsOwnChildStopsComposing)
{
  QvSmartPtr<QvDbField> loop = field(u"_text", u"a%<\\_FldIdx 0>%");
  loop->setChildIds({idOf(loop.get())});
  EXPECT_EQ(errorCodeOf([&] { loop->composeFieldText(2); }), eInvalidInput);
}

TEST_F(FieldTest, LongCodesGoToDxfInChunksThatKeepTheirCodes)
{
  struct Case
  {
    QvString code;
    std::vector<std::pair<int, std::size_t>> chunks;
  };
  const QvString plain(u'c', 245);
  const Case cases[] = {
      {QvString(u'c', 249), {{2, 249}}},
      {QvString(u'c', 250), {{3, 250}}},
      {QvString(u'c', 251), {{3, 250}, {2, 1}}},
      {QvString(u'c', 260), {{3, 250}, {2, 10}}},
      // A %% code or a \U+ escape across the mark stays whole in the first chunk.
      {QvString(u'c', 248) + u"%%c" + QvString(u'c', 10), {{3, 251}, {2, 10}}},
      {QvString(u'c', 247) + u"\\U+00E9" + QvString(u'c', 10), {{3, 254}, {2, 10}}},
      {QvString(u'c', 600), {{3, 250}, {3, 250}, {2, 100}}},
  };
  for (const Case& c : cases) {
    QvSmartPtr<QvDbField> written = field(u"AcVar", c.code);
    written = reopened(written);
    EXPECT_EQ(codeChunks(written.get()), c.chunks) << c.code.length();
    EXPECT_EQ(throughDxf(written.get(), kDwgR2007)->fieldCode(), c.code) << c.code.length();
  }
}

TEST_F(FieldTest, FieldsTravelThroughDwgAndDxf)
{
  QvSmartPtr<QvDbField> parent = plainTextField();
  QvSmartPtr<QvFieldValue> size = QvFieldValue::makeFieldValue();
  size->setReal(12.5);
  parent->setData(u"Size", size.get());
  QvSmartPtr<QvFieldValue> when = QvFieldValue::makeFieldValue();
  when->setDate(1709642096);
  parent->setData(u"When", when.get());
  const QvString longCode = QvString(u'q', 600);
  QvSmartPtr<QvDbField> longField = field(u"AcVar", longCode, u"long");
  longField->fieldImpl()->format = u"%lu2";
  parent = reopened(parent);
  longField = reopened(longField);
  struct Form
  {
    const char* name;
    std::function<QvSmartPtr<QvDbField>(const QvDbField*)> pass;
  };
  const Form forms[] = {
      {"DWG 25", [&](const QvDbField* f) { return throughDwgFile(f, kDwgR2004); }},
      {"DWG 27", [&](const QvDbField* f) { return throughDwgFile(f, kDwgR2007); }},
      {"DXF", [&](const QvDbField* f) { return throughDxf(f, kDwgR2007); }},
      {"copy",
       [&](const QvDbField* f) {
         QvSmartPtr<QvDbField> copy = added<QvDbField>();
         throughCopyFiler(f, copy.get(), kDwgR2007);
         return copy;
       }},
  };
  for (const Form& form : forms) {
    const QvSmartPtr<QvDbField> copy = form.pass(parent.get());
    EXPECT_EQ(copy->evaluatorId(), QvString(u"_text")) << form.name;
    EXPECT_EQ(copy->childIds(), parent->childIds()) << form.name;
    EXPECT_EQ(copy->composeFieldText(2).toUtf8(), "xAyB") << form.name;
    EXPECT_EQ(copy->value()->datum().readString().toUtf8(), "xAyB") << form.name;
    ASSERT_TRUE(copy->getData(u"When")) << form.name;
    EXPECT_EQ(copy->getData(u"When")->datum().readInt64(), 1709642096) << form.name;
    ASSERT_TRUE(copy->getData(u"Size")) << form.name;
    EXPECT_EQ(copy->getData(u"Size")->datum().readDouble(), 12.5) << form.name;
    EXPECT_EQ(form.pass(longField.get())->fieldCode(), longCode) << form.name;
  }
  // Only files before 2007 carry the format string in DWG; DXF always does.
  EXPECT_EQ(throughDwgFile(longField.get(), kDwgR2004)->fieldImpl()->format, QvString(u"%lu2"));
  EXPECT_TRUE(throughDwgFile(longField.get(), kDwgR2007)->fieldImpl()->format.isEmpty());
  EXPECT_EQ(throughDxf(longField.get(), kDwgR2007)->fieldImpl()->format, QvString(u"%lu2"));
  EXPECT_NE(recordsOf(writtenDxf(longField.get(), kDwgR2007)).front().find(4), nullptr);
}

TEST_F(FieldTest, DxfChildrenNeedTheirCount)
{
  // Children before the count are dropped, and so are those past it; a hostile count of
  // objects reserves nothing.
  const struct
  {
    const char* children;
    std::size_t read;
  } cases[] = {{"90\n1\n360\n3\n360\n4\n", 1}, {"90\n2147483647\n360\n3\n", 1}, {"90\n-5\n360\n3\n", 0}};
  for (const auto& c : cases) {
    const std::string record = std::string("0\nFIELD\n5\nFFF10\n100\nAcDbField\n1\n_text\n2\ncode\n360\n1\n") +
                               c.children +
                               "97\n2147483647\n331\nC\n7\nACFD_FIELD_VALUE\n93\n0\n90\n1\n91\n3\n"
                               "304\nACVALUE_END\n301\nshown\n0\nEOF\n";
    openDxf(kDwgR2007, DxfEncoding::Text, record);
    const QvSmartPtr<QvDbField> read = readRecord<QvDbField>();
    EXPECT_EQ(read->childIds().size(), c.read) << c.children;
    EXPECT_EQ(read->objectIds().size(), 1u) << c.children;
    EXPECT_EQ(read->valueString().toUtf8(), "shown");
    EXPECT_EQ(read->value()->datum().readInt32(), 3);
  }
}

TEST_F(FieldTest, ReleasesWithoutFieldsDropThemFromTheirDictionary)
{
  for (const int version : {16, int(kDwgR2007)}) {
    QvSmartPtr<QvDbDictionary> fields = added<QvDbDictionary>();
    QvSmartPtr<QvDbField> made = QvDbField::makeObject();
    const QvDbObjectId id = fields->setAt(u"TEXT", made.get());
    made = nullptr;
    fields = reopened(fields);
    const QvSmartPtr<QvDbField> saved(id.openObjectOrThrow(kForRead));
    saved->objectImpl()->writeRoundTripData(saved.get(), 0, version);
    EXPECT_EQ(fields->getAt(u"TEXT").isNullId(), version == 16) << version;
  }
}

TEST_F(FieldTest, ClosingAChangedPlainTextFieldStoresItsText)
{
  QvSmartPtr<QvDbField> parent = plainTextField();
  const QvDbObjectId id = idOf(parent.get());
  parent = nullptr;
  parent = QvSmartPtr<QvDbField>(id.openObjectOrThrow(kForRead));
  EXPECT_EQ(parent->state(), 8);
  EXPECT_EQ(parent->valueString().toUtf8(), "xAyB");
  EXPECT_EQ(parent->value()->datum().readString().toUtf8(), "xAyB");
  const QvSmartPtr<QvFieldValue> checksum = parent->getData(QvDbField::kChecksumKey);
  ASSERT_TRUE(checksum);
  EXPECT_EQ(checksum->datum().readDouble(), fieldTextChecksum(u"xAyB"));
  EXPECT_EQ(fieldTextChecksum(u"xAyB"), 1.0 * 'x' + 2.0 * 'A' + 3.0 * 'y' + 4.0 * 'B');
}

TEST_F(FieldTest, HostileCopiesFailWithACode)
{
  struct Case
  {
    const char* name;
    std::vector<std::int32_t> counts;
  };
  // The counts of children, then objects, each after the evaluator id and the code.
  const Case cases[] = {
      {"huge children", {0x7FFFFFFF}},
      {"negative objects", {0, -1}},
      {"many children past the end", {1 << 19}},
  };
  for (const Case& c : cases) {
    QvSmartPtr<QvDbField> source = added<QvDbField>();
    QvDbDwgCopyFiler filer(database.get());
    filer.setDwgVersion(kDwgR2007, 0);
    source->QvDbObject::writeDwgData(&filer);
    filer.writeString(u"_text");
    filer.writeString(u"code");
    for (std::int32_t count : c.counts)
      filer.writeInt32(count);
    filer.rewind();
    QvSmartPtr<QvDbField> read = added<QvDbField>();
    EXPECT_NE(errorCodeOf([&] { read->readDwgData(&filer); }), eOk) << c.name;
  }
  QvSmartPtr<QvDbFieldList> list = added<QvDbFieldList>();
  QvDbDwgCopyFiler filer(database.get());
  list->QvDbObject::writeDwgData(&filer);
  filer.writeInt32(-7);
  filer.rewind();
  EXPECT_NE(errorCodeOf([&] { added<QvDbFieldList>()->readDwgData(&filer); }), eOk);
}

TEST_F(FieldTest, FieldListsKeepTheirFieldsOnce)
{
  QvSmartPtr<QvDbFieldList> list = added<QvDbFieldList>();
  const QvDbObjectId a = idOf(field(u"AcVar", u"a").get());
  const QvDbObjectId b = idOf(field(u"AcVar", u"b").get());
  list->addFieldIdOnce(a);
  list->addFieldIdOnce(b);
  list->addFieldIdOnce(a);
  EXPECT_EQ(list->fieldIds(), (std::vector<QvDbObjectId>{a, b}));
  list = reopened(list);
  for (int version : {kDwgR2004, kDwgR2007})
    EXPECT_EQ(throughDwgFile(list.get(), version)->fieldIds(), list->fieldIds()) << version;
  const std::vector<FileRecord> records = recordsOf(writtenDxf(list.get(), kDwgR2007));
  EXPECT_EQ(records.front().all(330).size(), 3u); // the owner and the two fields
  EXPECT_EQ(throughDxf(list.get(), kDwgR2007)->fieldIds(), list->fieldIds());
  const QvDbObjectId listId = idOf(list.get());
  list = nullptr;
  list = QvSmartPtr<QvDbFieldList>(listId.openObjectOrThrow(kForWrite));
  // Detaching through the object operation nulls the first entry only.
  list->addFieldIdOnce(QvDbObjectId());
  list->fieldListImpl()->fieldIds.push_back(a);
  QvDbObject* asObject = list.get();
  EXPECT_EQ(asObject->detachField(a), eOk);
  EXPECT_EQ(list->fieldIds(), (std::vector<QvDbObjectId>{QvDbObjectId(), b, QvDbObjectId(), a}));
}

TEST_F(FieldTest, FilesLeaveOutNullAndErasedIdsAndCopiesKeepThem)
{
  const QvDbObjectId kept = idOf(field(u"AcVar", u"kept").get());
  const QvDbObjectId gone = idOf(field(u"AcVar", u"gone").get());
  QvSmartPtr<QvDbField> erased(gone.openObjectOrThrow(kForWrite));
  ASSERT_EQ(erased->setErased(true), eOk);
  erased = nullptr;
  const std::vector<QvDbObjectId> ids{kept, QvDbObjectId(), gone};
  QvSmartPtr<QvDbField> parent = field(u"_text", u"%<\\_FldIdx 0>%");
  parent->setChildIds(ids);
  parent->setObjectIds({QvDbObjectId(), database->layerTableId(), gone});
  QvSmartPtr<QvDbFieldList> list = added<QvDbFieldList>();
  for (const QvDbObjectId& id : ids)
    list->fieldListImpl()->fieldIds.push_back(id);
  parent = reopened(parent);
  list = reopened(list);
  const std::vector<QvDbObjectId> filed{kept};
  struct Form
  {
    const char* name;
    std::function<QvSmartPtr<QvDbField>(const QvDbField*)> field;
    std::function<QvSmartPtr<QvDbFieldList>(const QvDbFieldList*)> list;
    bool file;
  };
  const auto copied = [&](const auto* source) {
    auto copy = added<std::remove_cv_t<std::remove_pointer_t<decltype(source)>>>();
    throughCopyFiler(source, copy.get(), kDwgR2007);
    return copy;
  };
  const Form forms[] = {
      {"DWG", [&](const QvDbField* f) { return throughDwgFile(f, kDwgR2007); },
       [&](const QvDbFieldList* l) { return throughDwgFile(l, kDwgR2007); }, true},
      {"DXF", [&](const QvDbField* f) { return throughDxf(f, kDwgR2007); },
       [&](const QvDbFieldList* l) { return throughDxf(l, kDwgR2007); }, true},
      {"copy", [&](const QvDbField* f) { return copied(f); }, [&](const QvDbFieldList* l) { return copied(l); }, false},
  };
  for (const Form& form : forms) {
    const QvSmartPtr<QvDbField> read = form.field(parent.get());
    EXPECT_EQ(read->childIds(), form.file ? filed : ids) << form.name;
    EXPECT_EQ(read->objectIds(), form.file ? std::vector<QvDbObjectId>{database->layerTableId()} : parent->objectIds())
        << form.name;
    EXPECT_EQ(form.list(list.get())->fieldIds(), form.file ? filed : ids) << form.name;
  }
}

TEST_F(FieldTest, AChildThatIsNotAFieldIsNotThatKindOfClass)
{
  QvSmartPtr<QvDbField> parent = field(u"_text", u"%<\\_FldIdx 0>%");
  parent->setChildIds({database->layerTableId()});
  EXPECT_EQ(errorCodeOf([&] { parent->composeFieldText(2); }), eNotThatKindOfClass);
}

// A field attached to a text sits under the property in the text's "ACAD_FIELD" and in
// the drawing's field list; DWG and DXF keep every link of that chain. Detaching, by the
// field or by the property, takes it out of both; undo puts it back.
TEST_F(FieldTest, AFieldAttachedToATextIsFiledListedAndDetached)
{
  QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
  style->setName(u"Standard");
  open<QvDbSymbolTable>(database->textStyleTableId(), kForWrite)->add(style.get());
  QvSmartPtr<QvDbText> text = added<QvDbText>();
  text->putTextStyle(idOf(style.get()));
  const QvDbObjectId textId = idOf(text.get());
  QvSmartPtr<QvDbField> made = QvDbField::makeObject();
  made->setEvaluatorId(u"AcVar");
  made->setFieldCode(u"\\AcVar Author");
  const QvDbObjectId fieldId = text->attachField(u"TEXT", made.get());
  made = nullptr;
  EXPECT_EQ(text->fieldIdByName(u"TEXT"), fieldId);
  const QvDbObjectId extensionId = text->extensionDictionaryId();
  const QvDbObjectId fieldsId = text->fieldDictionaryId();
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  const QvDbObjectId listId = named->getAt(u"ACAD_FIELDLIST");
  ASSERT_FALSE(listId.isNullId());
  text = nullptr;
  const auto listed = [&] { return open<QvDbFieldList>(listId, kForRead)->fieldIds(); };
  EXPECT_EQ(listed(), std::vector<QvDbObjectId>{fieldId});
  EXPECT_EQ(open<QvDbField>(fieldId, kForRead)->objectImpl()->ownerId(), fieldsId);

  // Each object of the chain read back from its DWG and DXF forms.
  for (const bool dwg : {true, false}) {
    const auto through = [&](const auto& source) {
      return dwg ? throughDwgFile(source.get(), kDwgR2004) : throughDxf(source.get(), kDwgR2004);
    };
    EXPECT_EQ(through(open<QvDbText>(textId, kForRead))->extensionDictionaryId(), extensionId) << dwg;
    EXPECT_EQ(through(open<QvDbDictionary>(extensionId, kForRead))->getAt(u"ACAD_FIELD"), fieldsId) << dwg;
    EXPECT_EQ(through(open<QvDbDictionary>(fieldsId, kForRead))->getAt(u"TEXT"), fieldId) << dwg;
    EXPECT_EQ(through(open<QvDbFieldList>(listId, kForRead))->fieldIds(), std::vector<QvDbObjectId>{fieldId}) << dwg;
  }

  const auto detached = [&](const std::function<void(QvDbText&)>& detach) {
    database->startTransaction();
    detach(*open<QvDbText>(textId, kForWrite));
    EXPECT_TRUE(open<QvDbText>(textId, kForRead)->fieldIdByName(u"TEXT").isNullId());
    EXPECT_FALSE(open<QvDbDictionary>(extensionId, kForRead)->has(u"ACAD_FIELD"));
    EXPECT_TRUE(fieldsId.wasErased());
    EXPECT_EQ(listed(), std::vector<QvDbObjectId>{QvDbObjectId()});
    EXPECT_EQ(open<QvDbText>(textId, kForRead)->extensionDictionaryId(), extensionId);
    database->abortTransaction();
    EXPECT_EQ(open<QvDbText>(textId, kForRead)->fieldIdByName(u"TEXT"), fieldId);
    EXPECT_EQ(listed(), std::vector<QvDbObjectId>{fieldId});
  };
  detached([&](QvDbText& holder) { EXPECT_EQ(holder.detachField(fieldId), eOk); });
  detached([&](QvDbText& holder) {
    EXPECT_EQ(holder.detachFieldByName(u"TEXT"), fieldId);
    EXPECT_TRUE(holder.detachFieldByName(u"TEXT").isNullId());
  });
}

// A field attached to a field becomes its child, owned by it; the drawing's field list
// stays as it was.
TEST_F(FieldTest, AFieldAttachedToAFieldIsItsChild)
{
  QvSmartPtr<QvDbField> parent = field(u"_text", u"%<\\_FldIdx 0>%");
  QvSmartPtr<QvDbField> child = QvDbField::makeObject();
  child->setValueString(u"A");
  const QvDbObjectId childId = parent->attachField(u"TEXT", child.get());
  EXPECT_EQ(parent->childIds(), std::vector<QvDbObjectId>{childId});
  EXPECT_EQ(child->objectImpl()->ownerId(), idOf(parent.get()));
  EXPECT_EQ(parent->composeFieldText(2).toUtf8(), "A");
  EXPECT_TRUE(parent->extensionDictionaryId().isNullId());
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  EXPECT_FALSE(named->has(u"ACAD_FIELDLIST"));
}

TEST_F(FieldTest, TheSamplesFieldListLoadsAsAFieldList)
{
  const QvSmartPtr<QvDbHostAppServices> host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
  for (const char* sample : {"example_r13.dwg", "example_r13.dxf"}) {
    const QvSmartPtr<QvDbDatabase> drawing =
        host->readFile(QvString::fromUtf8(sampleFile(sample).string()), kShareDenyWrite, false, QvString());
    ASSERT_TRUE(drawing) << sample;
    const QvSmartPtr<QvDbDictionary> named(drawing->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
    const QvDbObjectId listId = named->getAt(u"ACAD_FIELDLIST");
    ASSERT_FALSE(listId.isNullId()) << sample;
    if (std::string(sample).ends_with(".dxf")) {
      EXPECT_EQ(listId.handleOf().value(), 0x105Bu);
    }
    const QvSmartPtr<QvDbObject> object = listId.openObjectOrThrow(kForRead);
    const QvSmartPtr<QvDbFieldList> list = QvDbFieldList::cast(object.get());
    ASSERT_TRUE(list) << sample << " " << object->classOf()->className().toUtf8();
    QvSmartPtr<QvDbFieldList> copy = QvDbFieldList::makeObject();
    drawing->addObject(copy.get());
    throughCopyFiler(list.get(), copy.get(), kDwgR2007);
    EXPECT_EQ(copy->fieldIds(), list->fieldIds()) << sample;
  }
}

class TestEvaluator : public QvFdFieldEvaluator
{
};

// A loader that answers only for its own evaluator id.
class OneEvaluatorLoader : public QvFdFieldEvaluatorLoader
{
public:
  explicit OneEvaluatorLoader(const char16_t* id, QvFdFieldEvaluator* evaluator)
      : m_id(id)
      , m_evaluator(evaluator)
  {
  }
  QvFdFieldEvaluator* getEvaluator(const QvString& id) override
  {
    ++asked;
    return id == m_id ? m_evaluator : nullptr;
  }
  QvFdFieldEvaluator* findEvaluator(QvDbField*, const QvString& id) override { return getEvaluator(id); }
  int asked = 0;

private:
  QvString m_id;
  QvFdFieldEvaluator* m_evaluator;
};

TEST_F(FieldTest, TheEngineAsksItsLoadersInTurn)
{
  const QvSmartPtr<QvFdFieldEngine> engine = QvFdFieldEngine::current();
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine->findEvaluator(u"AcVar"), nullptr);
  const QvSmartPtr<QvFdFieldEvaluator> made = QvRxObjectImpl<TestEvaluator>::createObject();
  QvFdFieldEvaluator* const evaluator = made.get();
  const QvSmartPtr<OneEvaluatorLoader> a = QvRxObjectImpl<OneEvaluatorLoader>::createObject(u"Other", nullptr);
  const QvSmartPtr<OneEvaluatorLoader> b = QvRxObjectImpl<OneEvaluatorLoader>::createObject(u"AcVar", evaluator);
  engine->registerLoader(a.get());
  engine->registerLoader(b.get());
  engine->registerLoader(a.get());
  EXPECT_EQ(engine->loaderCount(), 2u);
  EXPECT_EQ(engine->loaderAt(2), nullptr);
  EXPECT_EQ(engine->findEvaluator(u"AcVar"), evaluator);
  EXPECT_EQ(a->asked, 1);
  EXPECT_EQ(engine->findEvaluatorFor(nullptr, u"None"), nullptr);
  EXPECT_EQ(engine->findEvaluatorFor(nullptr, u"AcVar"), evaluator);
  engine->unregisterLoader(a.get());
  engine->unregisterLoader(a.get());
  EXPECT_EQ(engine->loaderAt(0), b.get());
  engine->unregisterLoader(b.get());
}

} // namespace
