#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "QvTestSupport.h"
#include "SymbolTableTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

// The drawing context over a database: the settings it answers from the drawing and
// its host, the viewports' circle zoom, its hold on the database and its flags and
// canvas colour.

namespace {

// The value of the group code that first follows the marker line in the twin.
std::string twinValue(const std::string& name, const std::string& marker, int code)
{
  const std::vector<std::string> lines = sampleLines(name);
  bool seen = false;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    seen = seen || lines[i] == marker;
    if (seen && (i % 2) == 0 && std::stoi(lines[i]) == code)
      return lines[i + 1];
  }
  throw std::runtime_error("no group " + std::to_string(code) + " after " + marker + " in " + name);
}

// Host services that keep the warnings they are given.
class WarnedHost : public QvDbHostAppServices
{
public:
  void warningText(const QvString& text) const override { warnings.push_back(text); }
  mutable std::vector<QvString> warnings;
};

class DrawingContextTest : public SymbolTableTest
{
protected:
  QvSmartPtr<QvDbDatabase> readSample(const std::string& name)
  {
    return m_host->readFile(QvString::fromUtf8(sampleFile(name).string()), kShareDenyWrite, false, QvString());
  }
  static QvDbObjectId activeViewportId(QvDbDatabase* database)
  {
    return open<QvDbSymbolTable>(database->databaseImpl()->viewportTableId, kForRead)->getAt(u"*Active");
  }

  // The context as the graphics interface sees it.
  const QvGiContext& asGiContext() const { return m_context; }

  QvSmartPtr<WarnedHost> m_host = QvRxObjectImpl<WarnedHost>::createObject();
  QvStaticRxObject<QvGiContextForDbDatabase> m_context;
};

TEST_F(DrawingContextTest, SamplesGiveTheirLinetypeScaleAndCircleZoom)
{
  struct Case
  {
    const char* drawing;
    const char* twin;
    // The active viewport's record: the twin's first line of it.
    const char* activeViewport;
  };
  const Case cases[] = {
      {"example_2000.dwg", "example_2000.dxf", "*Active"},
      {"sample_2000.dxf", "sample_2000.dxf", "*Active"},
      // Its linetype scale is 0.25.
      {"r13/v.dxf", "r13/v.dxf", "*ACTIVE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawing);
    const QvSmartPtr<QvDbDatabase> drawing = readSample(c.drawing);
    m_context.bindDatabase(drawing.get());
    EXPECT_EQ(m_context.database(), drawing.get());
    EXPECT_DOUBLE_EQ(m_context.linetypeScale(), std::stod(twinValue(c.twin, "$LTSCALE", 40)));
    EXPECT_DOUBLE_EQ(asGiContext().globalLinetypeScale(), m_context.linetypeScale());
    EXPECT_EQ(m_context.circleZoomPercent(activeViewportId(drawing.get())),
              std::stoi(twinValue(c.twin, c.activeViewport, 72)));
    EXPECT_EQ(m_context.isolineCount(), drawing->databaseImpl()->header().ISOLINES);
    EXPECT_EQ(m_context.defaultLineweight(), 25);
    EXPECT_TRUE(m_context.fillTextSetting());
  }
}

TEST_F(DrawingContextTest, SettingsComeFromTheHostAndTheDrawing)
{
  // Unbound, the base answers.
  EXPECT_EQ(m_context.database(), nullptr);
  EXPECT_EQ(m_context.defaultLineweight(), 0);
  EXPECT_TRUE(m_context.fillTextSetting());
  EXPECT_DOUBLE_EQ(m_context.linetypeScale(), 1.0);
  EXPECT_DOUBLE_EQ(asGiContext().globalLinetypeScale(), 1.0);
  EXPECT_EQ(m_context.isolineCount(), 4);
  EXPECT_FALSE(m_context.isPlotGeneration());

  const QvSmartPtr<QvDbDatabase> drawing = m_host->makeDatabase(true, 1);
  m_context.bindDatabase(drawing.get());
  m_host->setLWDEFAULT(30);
  m_host->setTEXTFILL(false);
  drawing->databaseImpl()->header().ISOLINES = 12;
  drawing->databaseImpl()->header().LTSCALE = 2.5;
  EXPECT_EQ(m_context.defaultLineweight(), 30);
  EXPECT_FALSE(m_context.fillTextSetting());
  EXPECT_EQ(m_context.isolineCount(), 12);
  EXPECT_DOUBLE_EQ(m_context.linetypeScale(), 2.5);
  EXPECT_DOUBLE_EQ(asGiContext().globalLinetypeScale(), 2.5);

  // No plot-style table: kind 0 and the default style.
  EXPECT_EQ(m_context.plotStyleKind(), 0);
  QvPlotStyleData data;
  data.lineweight = 7.0;
  m_context.plotStyleByColorIndex(3, data);
  EXPECT_EQ(data.lineweight, -1.0);
  EXPECT_EQ(data.color, 0xC2FFFFFFu);
  const std::int16_t settings[] = {100, -1, -1, 31, 73, 4, 5};
  EXPECT_TRUE(std::equal(std::begin(settings), std::end(settings), std::begin(data.settings)));
  m_context.bindDatabase(nullptr);
}

TEST_F(DrawingContextTest, CircleZoomOfMissingAndForeignObjects)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host->makeDatabase(true, 0);
  m_context.bindDatabase(drawing.get());
  EXPECT_EQ(m_context.circleZoomPercent(QvDbObjectId()), 100);

  QvSmartPtr<QvDbViewportTableRecord> spare =
      addRecord<QvDbViewportTableRecord>(drawing->databaseImpl()->viewportTableId, u"Spare");
  spare->setCircleSides(500);
  const QvDbObjectId spareId = spare->objectImpl()->objectId();
  spare = nullptr;
  EXPECT_EQ(m_context.circleZoomPercent(spareId), 500);
  ASSERT_EQ(open<QvDbObject>(spareId, kForWrite)->setErased(true), eOk);
  EXPECT_EQ(m_context.circleZoomPercent(spareId), 100);

  // A layer is no viewport.
  const QvDbObjectId layerZero = drawing->layerZeroId();
  ASSERT_FALSE(layerZero.isNullId());
  EXPECT_EQ(errorCodeOf([&] { m_context.circleZoomPercent(layerZero); }), eNotThatKindOfClass);
  EXPECT_EQ(m_context.openDrawable(layerZero)->drawableId(), layerZero);
  EXPECT_EQ(m_context.openDrawable(spareId), nullptr);
  m_context.bindDatabase(nullptr);
}

TEST_F(DrawingContextTest, DrawingFailuresWarnTheHostNamingTheObject)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSample("2000/Line.dwg");
  m_context.bindDatabase(drawing.get());
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(
      drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
  const QvDbObjectId line = modelSpace->makeEntityIterator()->objectId();
  asGiContext().reportDrawingFailure(line, QvError(eInvalidIndex));
  asGiContext().reportDrawingFailure(QvDbObjectId(), QvError(eDegenerateGeometry));
  const QvString invalidIndex = QvError(eInvalidIndex).messageText();
  EXPECT_EQ(m_host->warnings, (std::vector<QvString>{u"AcDbLine(" + line.handleOf().toText() + u"): " + invalidIndex,
                                                      QvError(eDegenerateGeometry).messageText()}));
  m_context.bindDatabase(nullptr);
}

TEST_F(DrawingContextTest, HoldsTheDatabaseUntilItGoesAway)
{
  QvSmartPtr<QvDbDatabase> first = m_host->makeDatabase(true, 0);
  QvSmartPtr<QvDbDatabase> second = m_host->makeDatabase(true, 0);
  m_context.bindDatabase(first.get());
  // The context holds no reference: the database goes when its holders let go.
  m_context.bindDatabase(second.get());
  first = nullptr;
  EXPECT_EQ(m_context.database(), second.get());
  second = nullptr;
  EXPECT_EQ(m_context.database(), nullptr);

  // A context bound when it dies leaves no reactor behind.
  QvSmartPtr<QvDbDatabase> third = m_host->makeDatabase(true, 0);
  {
    QvStaticRxObject<QvGiContextForDbDatabase> shortLived;
    shortLived.bindDatabase(third.get());
  }
  third = nullptr;
}

TEST_F(DrawingContextTest, FlagsAndCanvasColour)
{
  EXPECT_EQ(m_context.canvasColor(), 0u);
  EXPECT_FALSE(m_context.graphicsCacheEnabled());
  m_context.enableGraphicsCache(true);
  EXPECT_EQ(&m_context.setCanvasColor(0xFFFFFF), &m_context);
  m_context.setCanvasColor(0xFFFFFF);
  EXPECT_EQ(m_context.canvasColor(), 0xFFFFFFu);
  EXPECT_EQ(m_context.paletteBackground(), 0xFFFFFFu);
  // The colour changes no flag, and the flags no colour.
  EXPECT_TRUE(m_context.graphicsCacheEnabled());
  EXPECT_FALSE(m_context.isPlotGeneration());
  m_context.enableGraphicsCache(false);
  EXPECT_FALSE(m_context.graphicsCacheEnabled());
  EXPECT_EQ(m_context.canvasColor(), 0xFFFFFFu);
  // Black again when black-and-white drawing ends on a black background.
  m_context.setCanvasColor(0);
  EXPECT_EQ(m_context.canvasColor(), 0u);

  // A context made by name is counted and starts the same.
  const QvSmartPtr<QvGiContextForDbDatabase> made = QvGiContextForDbDatabase::makeThroughClass();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->canvasColor(), 0u);
  EXPECT_EQ(made->database(), nullptr);
}

} // namespace
