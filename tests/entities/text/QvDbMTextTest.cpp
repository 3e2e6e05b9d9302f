#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/text/QvDbMText.h"
#include "entities/EntityTestSupport.h"
#include "geometry/QvGeMatrix4x4.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the twins of a drawing must agree on for each MText.
struct MTextValues
{
  QvGePoint3d location;
  QvGeVector3d normal;
  QvGeVector3d xDirection;
  double textHeight = 0.0;
  double width = 0.0;
  double lineSpacingFactor = 0.0;
  int lineSpacingStyle = 0;
  int attachment = 0;
  int drawingDirection = 0;
  std::string style;
  std::string contents;
  std::string acadXData;
};

std::string xdataText(const QvDbObject* object)
{
  std::ostringstream out;
  const QvSmartPtr<QvResBuf> chain = object->getXData(u"ACAD");
  for (const QvResBuf* item = chain.get(); item; item = item->nextInChain()) {
    out << item->restype();
    if (item->restype() == 1000 || item->restype() == 1001)
      out << ":" << item->getString().toUtf8();
    out << " ";
  }
  return out.str();
}

MTextValues valuesOf(QvDbMText* text)
{
  MTextValues v;
  v.location = text->locationPoint();
  v.normal = text->normalVector();
  v.xDirection = text->xDirectionVector();
  v.textHeight = text->textHeight();
  v.width = text->width();
  v.lineSpacingFactor = text->lineSpacingFactor();
  v.lineSpacingStyle = text->lineSpacingStyle();
  v.attachment = text->attachment();
  v.drawingDirection = text->drawingDirection();
  v.style = symbolTableRecordName(text->textStyle()).toUtf8();
  v.contents = text->contents().toUtf8();
  v.acadXData = xdataText(text);
  return v;
}

// Every MText of every block of the drawing, by handle.
std::map<std::string, MTextValues> mtextsOf(QvDbDatabase* drawing)
{
  std::map<std::string, MTextValues> texts;
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->blockTableId().openObjectOrThrow(kForRead));
  for (const QvDbObjectId& blockId : blocks->recordIds()) {
    if (blockId.wasErased())
      continue;
    const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
      if (const QvSmartPtr<QvDbMText> text = QvDbMText::cast(it->entity(kForWrite).get()))
        texts[text->objectImpl()->objectId().handleOf().toText().toUtf8()] = valuesOf(text.get());
    }
  }
  return texts;
}

// The MText of the handle in the drawing; null when it is something else.
QvSmartPtr<QvDbMText> mtextOfHandle(QvDbDatabase* drawing, const std::string& handle)
{
  const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue(std::stoull(handle, nullptr, 16)));
  return QvDbMText::cast(id.fetchObject(kForWrite).get());
}

void expectNear(const QvGePoint3d& a, const QvGePoint3d& b, double tolerance, const std::string& what)
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class MTextTest : public EntityTest
{
protected:
  QvSmartPtr<QvDbMText> newText(std::uint8_t attachment = 1)
  {
    QvSmartPtr<QvDbMText> text = QvDbMText::makeObject();
    text->putAttachment(attachment);
    text->putTextHeight(2.5);
    text->putWidth(10.0);
    text->putContents(u"abc");
    return text;
  }
};

// The codes of the groups of DXF text, in order.
std::vector<int> groupCodes(const std::string& dxf)
{
  std::vector<int> codes;
  std::istringstream in(dxf);
  std::string code;
  std::string value;
  while (std::getline(in, code) && std::getline(in, value))
    codes.push_back(std::stoi(code));
  return codes;
}

std::vector<std::string> groupValues(const std::string& dxf, int wanted)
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

}

TEST_F(MTextTest, SampleDrawingsAgreeWithTheirTwins)
{
  struct Twin
  {
    const char* dwg;
    const char* dxf;
    std::size_t count;
    // Texts of the DXF twin that the drawing does not hold: the older twins were not
    // saved from one and the same drawing.
    std::size_t onlyInTwin;
  };
  const Twin twins[] = {
      {"example_2000.dwg", "example_2000.dxf", 18, 0}, {"example_2004.dwg", "example_2004.dxf", 18, 0},
      {"example_2007.dwg", "example_2007.dxf", 18, 0}, {"example_r14.dwg", "example_r14.dxf", 19, 1},
      {"example_r13.dwg", "example_r13.dxf", 20, 1},
  };
  for (const Twin& twin : twins) {
    SCOPED_TRACE(twin.dwg);
    const QvSmartPtr<QvDbDatabase> dwg = readSampleDrawing(twin.dwg);
    const QvSmartPtr<QvDbDatabase> dxf = readSampleDrawing(twin.dxf);
    // Dimension texts live in anonymous blocks: the twin's handles find them.
    const auto fromDxf = mtextsOf(dxf.get());
    EXPECT_EQ(fromDxf.size(), twin.count);
    std::size_t missing = 0;
    for (const auto& [handle, b] : fromDxf) {
      SCOPED_TRACE(handle);
      const QvSmartPtr<QvDbMText> text = mtextOfHandle(dwg.get(), handle);
      if (!text) {
        ++missing;
        continue;
      }
      const MTextValues a = valuesOf(text.get());
      expectNear(a.location, b.location, 1e-9, "location");
      expectNear(QvGePoint3d::originPoint + a.normal, QvGePoint3d::originPoint + b.normal, 1e-9, "normal");
      expectNear(QvGePoint3d::originPoint + a.xDirection, QvGePoint3d::originPoint + b.xDirection, 1e-9, "direction");
      EXPECT_NEAR(a.textHeight, b.textHeight, 1e-9);
      EXPECT_NEAR(a.width, b.width, 1e-9);
      EXPECT_DOUBLE_EQ(a.lineSpacingFactor, b.lineSpacingFactor);
      EXPECT_EQ(a.lineSpacingStyle, b.lineSpacingStyle);
      EXPECT_EQ(a.attachment, b.attachment);
      EXPECT_EQ(a.drawingDirection, b.drawingDirection);
      // Older twins name the standard style in capitals.
      EXPECT_EQ(QvString::fromUtf8(a.style).compareNoCase(QvString::fromUtf8(b.style).text()), 0);
      EXPECT_EQ(a.contents, b.contents);
      EXPECT_EQ(a.acadXData, b.acadXData);
      EXPECT_EQ(a.acadXData.find("MTEXTBEGIN"), std::string::npos);
    }
    EXPECT_EQ(missing, twin.onlyInTwin);
  }
}
