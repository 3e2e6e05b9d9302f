#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbArc.h"
#include "entities/text/QvDbArcAlignedText.h"
#include "entities/text/QvDbText.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Text of size 2 on an arc of radius 10 about the origin, 1 away from it.
std::string arcTextDxf(const std::string& groups)
{
  return "0\nARCALIGNEDTEXT\n5\n7A\n100\nAcDbEntity\n8\n0\n100\nAcDbArcAlignedText\n2\ntxt\n79\n1\n"
         "10\n0.0\n20\n0.0\n30\n0.0\n40\n10.0\n44\n1.0\n" +
         groups;
}

class ArcAlignedTextTest : public EntityDrawingTest
{
protected:
  QvSmartPtr<QvDbArcAlignedText> read(const std::string& groups)
  {
    QvSmartPtr<QvDbArcAlignedText> text = fromDxfText<QvDbArcAlignedText>(arcTextDxf(groups));
    EXPECT_EQ(lastResult(), eOk);
    draw(text.get());
    return text;
  }
  static double angleOf(const ArcCharacterPlacement& record)
  {
    return std::atan2(record.position.y, record.position.x);
  }
};

// Where the characters stand against the ends of the arc.
enum class Anchor
{
  start,
  end,
  both,
  middle,
};

struct PlacementCase
{
  const char* name;
  const char* groups;
  double baselineRadius;
  Anchor anchor;
  bool counterClockwise;
};

const PlacementCase kCases[] = {
    {"fit outside clockwise", "72\n1\n73\n1\n71\n1\n", 11, Anchor::both, false},
    {"fit inside counter-clockwise", "72\n1\n73\n2\n71\n2\n", 9, Anchor::both, true},
    {"left outside clockwise", "72\n2\n73\n1\n71\n1\n", 11, Anchor::end, false},
    {"left inside counter-clockwise", "72\n2\n73\n2\n71\n2\n", 9, Anchor::start, true},
    {"right inside clockwise", "72\n3\n73\n2\n71\n1\n", 7, Anchor::start, false},
    {"right outside counter-clockwise", "72\n3\n73\n1\n71\n2\n", 13, Anchor::end, true},
    {"center outside clockwise", "72\n4\n73\n1\n71\n1\n", 11, Anchor::middle, false},
    {"center inside counter-clockwise", "72\n4\n73\n2\n71\n2\n", 9, Anchor::middle, true},
};

TEST_F(ArcAlignedTextTest, CharactersStandOnTheArcByAlignmentSideAndDirection)
{
  for (const PlacementCase& entry : kCases) {
    SCOPED_TRACE(entry.name);
    const QvSmartPtr<QvDbArcAlignedText> text = read(std::string("1\nARCS\n42\n2.0\n50\n0.0\n51\n180.0\n") + entry.groups);
    const std::vector<ArcCharacterPlacement>& placed = text->placedCharacters();
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(sink.count(RecordedPrimitive::Text), 4u);
    // One character's angle on the arc, as a slack.
    const double slack = 2.0 / entry.baselineRadius;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_NEAR(placed[i].position.distance(QvGePoint3d()), placed[i].cornerDistance, 1e-9);
      EXPECT_GE(placed[i].cornerDistance, entry.baselineRadius - 1e-9);
      EXPECT_LT(placed[i].cornerDistance, entry.baselineRadius + 1.0);
      EXPECT_GE(angleOf(placed[i]), -slack);
      EXPECT_LE(angleOf(placed[i]), kGePi + slack);
      if (i > 0)
        EXPECT_EQ(angleOf(placed[i]) > angleOf(placed[i - 1]), entry.counterClockwise);
      // The baseline runs along the arc.
      EXPECT_NEAR(placed[i].baselineDirection.dot(placed[i].position - QvGePoint3d()) /
                      (placed[i].baselineDirection.norm() * placed[i].cornerDistance),
                  0.0, 0.2);
    }
    const double first = angleOf(placed.front());
    const double last = angleOf(placed.back());
    const double low = std::min(first, last);
    const double high = std::max(first, last);
    switch (entry.anchor) {
    case Anchor::both:
      EXPECT_LT(low, slack);
      EXPECT_GT(high, kGePi - slack);
      break;
    case Anchor::start:
      EXPECT_LT(low, slack);
      EXPECT_LT(high, kGePi / 2);
      break;
    case Anchor::end:
      EXPECT_GT(high, kGePi - slack);
      EXPECT_GT(low, kGePi / 2);
      break;
    case Anchor::middle:
      EXPECT_NEAR((low + high) / 2, kGePi / 2, slack);
      break;
    }
  }
}

TEST_F(ArcAlignedTextTest, ItsExtentsHoldEveryCharacterAndStayNearTheArc)
{
  const QvSmartPtr<QvDbArcAlignedText> text = read("1\nARCS\n42\n2.0\n50\n0.0\n51\n180.0\n72\n1\n73\n1\n71\n1\n");
  QvGeExtents3d box;
  ASSERT_EQ(text->geometricExtents(box), eOk);
  // A character starts where its glyph does, give or take the glyph's side bearing.
  const QvGeVector3d bearing(0.2, 0.2, 0.0);
  for (const ArcCharacterPlacement& placed : text->placedCharacters()) {
    QvGeExtents3d widened(box.minPoint() - bearing, box.maxPoint() + bearing);
    widened.addPoint(placed.position);
    EXPECT_TRUE(widened.minPoint().coincides(box.minPoint() - bearing) &&
                widened.maxPoint().coincides(box.maxPoint() + bearing))
        << placed.position.x << " " << placed.position.y;
  }
  // Characters 2 high over the half circle of radius 11 reach no further than 13 from its centre.
  EXPECT_GT(box.minPoint().x, -13.5);
  EXPECT_LT(box.maxPoint().x, 13.5);
  EXPECT_GT(box.minPoint().y, -2.5);
  EXPECT_LT(box.maxPoint().y, 13.5);
}

TEST_F(ArcAlignedTextTest, ReversedTextAnUnderlineAStartAboveTheEndAndTheStyleHeight)
{
  const std::string base = "1\nARCS\n42\n2.0\n72\n2\n";
  const QvSmartPtr<QvDbArcAlignedText> forward = read(base + "50\n0.0\n51\n180.0\n");
  const QvSmartPtr<QvDbArcAlignedText> reversed = read(base + "50\n0.0\n51\n180.0\n70\n1\n");
  ASSERT_EQ(reversed->placedCharacters().size(), 4u);
  EXPECT_EQ(reversed->placedCharacters().front().text.toUtf8(), "S");
  EXPECT_EQ(forward->placedCharacters().front().text.toUtf8(), "A");

  const QvSmartPtr<QvDbArcAlignedText> underlined = read(base + "50\n0.0\n51\n180.0\n76\n1\n");
  EXPECT_EQ(sink.count(RecordedPrimitive::Polyline), 4u);
  for (const ArcCharacterPlacement& record : underlined->placedCharacters()) {
    EXPECT_TRUE(record.underlined);
    EXPECT_GT(record.underlineStart.distance(record.underlineEnd), 0.5);
    EXPECT_LT(record.underlineStart.distance(QvGePoint3d()), record.cornerDistance);
  }

  // From 350 to 10 degrees: the end is raised by a turn, however many turns away it is;
  // an end a hundred million turns below the start is raised at once.
  EXPECT_EQ(read("1\nARCS\n42\n2.0\n72\n1\n50\n350.0\n51\n-1.0e11\n")->placedCharacters().size(), 4u);
  for (const char* end : {"10.0", "-3590.0"}) {
    SCOPED_TRACE(end);
    const QvSmartPtr<QvDbArcAlignedText> wrapped =
        read("1\nARCS\n42\n2.0\n72\n1\n50\n350.0\n51\n" + std::string(end) + "\n");
    ASSERT_EQ(wrapped->placedCharacters().size(), 4u);
    for (const ArcCharacterPlacement& record : wrapped->placedCharacters())
      EXPECT_LT(std::fabs(angleOf(record)), 10.5 * kGePi / 180);
  }

  // Size 0 takes the fixed height of the text style.
  const QvSmartPtr<QvDbTextStyleTableRecord> standard(
      symbolTableRecordId(m_database->textStyleTableId(), u"Standard").openObjectOrThrow(kForWrite));
  standard->setTextSize(3.0);
  read("1\nA\n42\n0.0\n50\n0.0\n51\n180.0\n");
  ASSERT_EQ(sink.count(RecordedPrimitive::Text), 1u);
  EXPECT_NEAR(sink[0].v.norm(), 3.0, 1e-9);
}

TEST_F(ArcAlignedTextTest, AbsurdSizesAndRadiiDrawNothing)
{
  for (const char* groups : {"42\n2.0\n40\n0.0\n44\n0.0\n", "42\n2.0\n40\n-5.0\n", "42\n1.0e308\n", "42\n2.0\n73\n2\n44\n9.0\n",
                             "42\n2.0\n71\n2\n73\n2\n44\n20.0\n", "42\n2.0\n44\n1e200\n", "42\n2.0\n51\n1e300\n"}) {
    SCOPED_TRACE(groups);
    read(std::string("1\nARCS\n50\n0.0\n51\n180.0\n") + groups);
    EXPECT_EQ(sink.count(RecordedPrimitive::Text), 0u);
  }
  // Spacing wider than the arc is round still places every character somewhere.
  const QvSmartPtr<QvDbArcAlignedText> spaced =
      read("1\nWWWW\n42\n2.0\n40\n0.1\n44\n0.0\n43\n5.0\n72\n2\n50\n0.0\n51\n180.0\n");
  EXPECT_EQ(sink.count(RecordedPrimitive::Text), 4u);
  for (const ArcCharacterPlacement& record : spaced->placedCharacters())
    EXPECT_TRUE(std::isfinite(record.position.x) && std::isfinite(record.position.y));
}

TEST_F(ArcAlignedTextTest, TheTextFollowsItsArcUntilTheArcIsErased)
{
  QvSmartPtr<QvDbArc> arc = QvDbArc::instantiate();
  arc->putRadius(10.0);
  arc->putStartAngle(0.0);
  arc->putEndAngle(kGePi);
  const QvDbObjectId arcId = addToModelSpace(arc.get());
  arc = nullptr;
  QvSmartPtr<QvDbArcAlignedText> text = fromDxfText<QvDbArcAlignedText>(arcTextDxf("1\nARCS\n42\n2.0\n"));
  const QvDbObjectId textId = text->objectImpl()->objectId();
  text->setArcId(arcId);
  EXPECT_DOUBLE_EQ(text->radius(), 10.0);
  draw(text.get());
  EXPECT_FALSE(text->placedCharacters().empty());
  text = nullptr;

  QvSmartPtr<QvDbArc>(arcId.openObjectOrThrow(kForWrite))->putRadius(20.0);
  text = QvDbArcAlignedText::cast(textId.openObjectOrThrow(kForRead).get());
  EXPECT_DOUBLE_EQ(text->radius(), 20.0);
  EXPECT_TRUE(text->placedCharacters().empty());
  draw(text.get());
  EXPECT_GT(text->placedCharacters().front().cornerDistance, 21.0);
  text = nullptr;

  QvSmartPtr<QvDbArc>(arcId.openObjectOrThrow(kForWrite))->setErased(true);
  text = QvDbArcAlignedText::cast(textId.openObjectOrThrow(kForRead).get());
  EXPECT_TRUE(text->arcId().isNullId());
  EXPECT_DOUBLE_EQ(text->radius(), 20.0);
}

TEST_F(ArcAlignedTextTest, TheTextTurnsAndMirrorsWithItsArc)
{
  // The arc from 10 to 60 degrees about the origin.
  const auto textOnArc = [&] { return read("1\nARCS\n42\n2.0\n50\n10.0\n51\n60.0\n"); };
  const auto firstCharacter = [&](const QvDbArcAlignedText* text) {
    draw(text);
    for (const RecordedPrimitive& primitive : sink.primitives())
      if (primitive.kind == RecordedPrimitive::Text)
        return primitive.points[0];
    ADD_FAILURE() << "no character drawn";
    return QvGePoint3d();
  };
  const QvGeMatrix4x4 turn = QvGeMatrix4x4::rotationOf(kGeHalfPi, QvGeVector3d(0, 0, 1), QvGePoint3d(5, 0, 0));
  QvSmartPtr<QvDbArcAlignedText> turned = textOnArc();
  const QvGePoint3d before = firstCharacter(turned.get());
  ASSERT_EQ(turned->transformInPlace(turn), eOk);
  EXPECT_NEAR(turned->startAngle(), 10 * kGePi / 180 + kGeHalfPi, 1e-12);
  EXPECT_NEAR(turned->endAngle(), 60 * kGePi / 180 + kGeHalfPi, 1e-12);
  EXPECT_TRUE(turned->center().coincides(QvGePoint3d(5, -5, 0)));
  EXPECT_TRUE(firstCharacter(turned.get()).coincides(multiplyMatrixPoint(turn, before)));

  // Mirrored in the plane x = 0 the arc runs from 120 to 170 degrees.
  QvSmartPtr<QvDbArcAlignedText> mirrored = textOnArc();
  QvGeMatrix4x4 mirror;
  mirror.assignAxes(QvGePoint3d(), QvGeVector3d(-1, 0, 0), QvGeVector3d(0, 1, 0), QvGeVector3d(0, 0, 1));
  ASSERT_EQ(mirrored->transformInPlace(mirror), eOk);
  EXPECT_NEAR(mirrored->startAngle(), 120 * kGePi / 180, 1e-12);
  EXPECT_NEAR(mirrored->endAngle(), 170 * kGePi / 180, 1e-12);
}

TEST_F(ArcAlignedTextTest, FieldsTravelThroughDxfAndDwg)
{
  const QvSmartPtr<QvDbArcAlignedText> text =
      fromDxfText<QvDbArcAlignedText>(arcTextDxf("1\nARCS\n42\n2.5\n43\n0.3\n50\n30.0\n51\n120.0\n72\n3\n76\n1\n"));
  for (const QvSmartPtr<QvDbArcAlignedText>& copy : {throughDxf(text.get(), DxfForm::text), throughDwg(text.get(), kDwgR2007)}) {
    EXPECT_EQ(copy->contents().toUtf8(), "ARCS");
    EXPECT_NEAR(copy->startAngle(), kGePi / 6, 1e-9);
    EXPECT_NEAR(copy->endAngle(), 2 * kGePi / 3, 1e-9);
    EXPECT_DOUBLE_EQ(copy->radius(), 10.0);
    EXPECT_EQ(copy->impl()->alignment, 3);
    EXPECT_EQ(copy->impl()->underlined, 1);
    EXPECT_DOUBLE_EQ(copy->impl()->textSize, 2.5);
    EXPECT_DOUBLE_EQ(copy->impl()->characterSpacing, 0.3);
    EXPECT_EQ(copy->impl()->fontName.toUtf8(), "txt");
  }
  // The width factor is positive and the font's flags 0 or 1, however a file gives them.
  const QvSmartPtr<QvDbArcAlignedText> odd =
      fromDxfText<QvDbArcAlignedText>(arcTextDxf("1\nARCS\n41\n0.0\n74\n5\n75\n3\n76\n2\n79\n4\n"));
  for (const QvSmartPtr<QvDbArcAlignedText>& copy : {odd, throughDwg(odd.get(), kDwgR2007)}) {
    EXPECT_DOUBLE_EQ(copy->impl()->xScale, 1.0);
    EXPECT_EQ(copy->impl()->bold, 1);
    EXPECT_EQ(copy->impl()->italic, 1);
    EXPECT_EQ(copy->impl()->underlined, 1);
    EXPECT_EQ(copy->impl()->shxFont, 1);
  }
  odd->impl()->xScale = -2.0;
  odd->impl()->bold = 7;
  const QvSmartPtr<QvDbArcAlignedText> fromDwg = throughDwg(odd.get(), kDwgR2007);
  EXPECT_DOUBLE_EQ(fromDwg->impl()->xScale, 1.0);
  EXPECT_EQ(fromDwg->impl()->bold, 1);

  // DXF writes its groups in the order of their codes, the arc last.
  std::vector<int> codes;
  std::istringstream in(dxfOf(text.get(), DxfForm::text));
  for (std::string code, value; std::getline(in, code) && std::getline(in, value);)
    codes.push_back(std::stoi(code));
  const auto from = std::find(codes.begin(), codes.end(), 100);
  const std::vector<int> own(std::find(std::next(from), codes.end(), 100) + 1, codes.end() - 1);
  EXPECT_EQ(own, (std::vector<int>{1,  2,  3,  7,  10, 20, 30, 40,  41,  42,  43,  44,  45,  46, 50, 51,
                                   70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 90, 210, 220, 230, 280, 330}));
}

// A DWG file filer that keeps every string as the file holds it: before AC1021 the
// narrow bytes after their count, later the UTF-8 of the wide text.
class StringBytesFiler : public QvDwgFileStream
{
public:
  void writeString(const QvString& value) override
  {
    const std::uint64_t start = bits().tellBits();
    QvDwgFileStream::writeString(value);
    const std::uint64_t end = bits().tellBits();
    bits().seekBits(start);
    std::string bytes;
    if (dwgVersion() >= kDwgR2007) {
      bytes = bits().readWideText().toUtf8();
    }
    else {
      bytes.resize(std::uint16_t(bits().readBitShort()));
      bits().readRawBytes(bytes.data(), bytes.size());
    }
    strings.push_back(bytes);
    bits().seekBits(end);
  }

  std::vector<std::string> strings;
};

// The contents of texts and arc-aligned texts as DWG and DXF files hold them: before
// AC1021 a character the drawing code page lacks goes out as the big font's escape when
// the text's font has a big font (the style's for a text, the entity's own for an
// arc-aligned text); without one, or from AC1021 on, the character goes as it is.
TEST_F(ArcAlignedTextTest, OlderFilesKeepCharactersOfTheBigFontAsItsEscapes)
{
  QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
  style->setName(u"BIG");
  style->assignFontFile(u"txt");
  style->assignBigFontFile(u"gbcbig.shx");
  QvSmartPtr<QvDbSymbolTable>(m_database->textStyleTableId().openObjectOrThrow(kForWrite))->add(style.get());
  const QvString contents(u"A\u4E2D");
  struct Case
  {
    int version;
    bool bigFont;
    const char* dwg;
    const char* dxf;
  };
  const Case cases[] = {
      {kDwgR2004, true, "A\\M+5D6D0", "A\\M+5D6D0"},
      {kDwgR14, true, "A\\M+5D6D0", "A\\M+5D6D0"},
      {kDwgR2004, false, "A\\U+4E2D", "A\\U+4E2D"},
      {kDwgR2007, true, "A\xE4\xB8\xAD", "A\xE4\xB8\xAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + (c.bigFont ? " big font" : " no big font"));
    const QvSmartPtr<QvDbText> text = QvDbText::instantiate();
    addToModelSpace(text.get());
    text->putTextString(contents);
    if (c.bigFont)
      text->putTextStyle(style->objectImpl()->objectId());
    const QvSmartPtr<QvDbArcAlignedText> arcText = fromDxfText<QvDbArcAlignedText>(arcTextDxf(""));
    arcText->setContents(contents);
    if (c.bigFont)
      arcText->impl()->bigFontFileName = u"gbcbig.shx";
    for (const QvDbEntity* entity :
         {static_cast<const QvDbEntity*>(text.get()), static_cast<const QvDbEntity*>(arcText.get())}) {
      SCOPED_TRACE(entity->classOf()->className().toUtf8());
      QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
      controller->setFileVersion(c.version, 0);
      controller->setDatabase(m_database.get());
      QvStaticRxObject<StringBytesFiler> filer;
      filer.setController(controller.get());
      entity->writeDwgData(&filer);
      EXPECT_NE(std::find(filer.strings.begin(), filer.strings.end(), c.dwg), filer.strings.end());
      EXPECT_EQ(groupValues(dxfOf(entity, DxfForm::text, c.version), 1), std::vector<std::string>{c.dxf});
    }
  }
}
}
