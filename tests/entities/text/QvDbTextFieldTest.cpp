#include "database/dictionaries/QvDbDictionary.h"
#include "entities/EntityTestSupport.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"
#include "graphics/gi/RecordingGeometry.h"
#include "objects/fields/QvDbField.h"

#include <string>
#include <vector>

// Texts and MTexts that hold a field draw the field's text in place of their contents.

namespace {

class TextFieldTest : public EntityDrawingTest
{
protected:
  // Gives the entity a field under "TEXT" of its "ACAD_FIELD" dictionary whose value
  // text is the one given.
  void holdField(QvDbEntity* entity, const QvString& shown)
  {
    entity->ensureExtensionDictionary();
    const QvSmartPtr<QvDbDictionary> extension(entity->extensionDictionaryId().openObjectOrThrow(kForWrite));
    QvSmartPtr<QvDbDictionary> fields = QvDbDictionary::makeObject();
    extension->setAt(u"ACAD_FIELD", fields.get());
    QvSmartPtr<QvDbField> field = QvDbField::makeObject();
    field->setEvaluatorId(u"AcVar");
    field->setFieldCode(u"\\AcVar Author");
    field->setValueString(shown);
    fields->setAt(u"TEXT", field.get());
  }
  // The texts the sink was given.
  std::vector<std::u16string> drawnTexts() const
  {
    std::vector<std::u16string> texts;
    for (const RecordedPrimitive& primitive : sink.primitives())
      if (primitive.kind == RecordedPrimitive::Text)
        texts.push_back(primitive.text);
    return texts;
  }
};

TEST_F(TextFieldTest, TextsDrawTheirFieldsText)
{
  QvSmartPtr<QvDbText> text = QvDbText::makeObject();
  text->putTextString(u"----");
  const QvDbObjectId textId = addToModelSpace(text.get());
  holdField(text.get(), u"Ann");
  QvSmartPtr<QvDbMText> mtext = QvDbMText::makeObject();
  mtext->putContents(u"----");
  const QvDbObjectId mtextId = addToModelSpace(mtext.get());
  holdField(mtext.get(), u"Ann");
  text = nullptr;
  mtext = nullptr;
  for (const QvDbObjectId& id : {textId, mtextId}) {
    const QvSmartPtr<QvDbEntity> entity(id.openObjectOrThrow(kForRead));
    draw(entity.get());
    EXPECT_EQ(drawnTexts(), std::vector<std::u16string>{u"Ann"}) << entity->classOf()->className().toUtf8();
  }
}

// The contents follow the field's text: a text's "TEXT" field when the text closes, a
// plain text field when attached or detached.
TEST_F(TextFieldTest, ContentsTakeTheFieldsText)
{
  QvSmartPtr<QvDbText> text = QvDbText::makeObject();
  text->putTextString(u"----");
  const QvDbObjectId textId = addToModelSpace(text.get());
  holdField(text.get(), u"Ann");
  text = nullptr;
  EXPECT_EQ(QvSmartPtr<QvDbText>(textId.openObjectOrThrow(kForRead))->textString(), QvString(u"Ann"));

  const auto plainField = [&] {
    QvSmartPtr<QvDbField> plain = QvDbField::makeObject();
    plain->setEvaluatorId(u"_text");
    plain->setFieldCode(u"By %<\\_FldIdx 0>%");
    m_database->addObject(plain.get());
    QvSmartPtr<QvDbField> child = QvDbField::makeObject();
    child->setEvaluatorId(u"AcVar");
    child->setFieldCode(u"\\AcVar Author");
    child->setValueString(u"Bea");
    plain->attachField(u"", child.get());
    return plain;
  };
  QvSmartPtr<QvDbMText> mtext = QvDbMText::makeObject();
  mtext->putContents(u"----");
  addToModelSpace(mtext.get());
  const QvSmartPtr<QvDbField> forMText = plainField();
  mtext->attachField(u"Other", forMText.get());
  EXPECT_EQ(mtext->contents(), QvString(u"By Bea"));

  text = QvSmartPtr<QvDbText>(textId.openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbField> forText = plainField();
  const QvDbObjectId fieldId = text->attachField(u"Other", forText.get());
  EXPECT_EQ(text->textString(), QvString(u"By Bea"));
  text->putTextString(u"----");
  EXPECT_EQ(text->detachField(fieldId), eOk);
  EXPECT_EQ(text->textString(), QvString(u"By Bea"));
}

// A centred text that closes with a field is placed for the field's text, as a centred
// text written with that text is.
TEST_F(TextFieldTest, ACentredTextIsPlacedForItsFieldsText)
{
  const auto centred = [&](const QvString& contents) {
    QvSmartPtr<QvDbText> text = QvDbText::makeObject();
    text->putTextString(contents);
    text->putHorizontalMode(1);
    text->putAlignmentPoint(QvGePoint3d(10, 0, 0));
    return text;
  };
  QvSmartPtr<QvDbText> withField = centred(u"--------");
  const QvDbObjectId withFieldId = addToModelSpace(withField.get());
  holdField(withField.get(), u"Ann");
  withField = nullptr;
  QvSmartPtr<QvDbText> written = centred(u"Ann");
  const QvDbObjectId writtenId = addToModelSpace(written.get());
  written = nullptr;
  const QvGePoint3d placed = QvSmartPtr<QvDbText>(withFieldId.openObjectOrThrow(kForRead))->positionPoint();
  const QvGePoint3d expected = QvSmartPtr<QvDbText>(writtenId.openObjectOrThrow(kForRead))->positionPoint();
  EXPECT_LT(expected.x, 10.0);
  EXPECT_NEAR(placed.x, expected.x, 1e-9);
}

} // namespace
