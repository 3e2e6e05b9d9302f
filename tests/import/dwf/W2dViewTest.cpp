#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "DwfTestSupport.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbViewport.h"
#include "entities/block/QvDbBlockReference.h"
#include "objects/filters/QvDbFilter.h"
#include "objects/filters/QvDbSpatialFilter.h"
#include "views/QvDbLayout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Named views, the initial view and viewports: a viewport with a contour opens a block
// "Viewport<n>" inserted at the origin and clipped along its first contour. The units
// transform maps (x, y) to (x / 2 + 10, y / 2 + 20).

namespace {

std::string pointText(double x, double y)
{
  char text[64];
  std::snprintf(text, sizeof text, "(%g,%g)", x, y);
  return text;
}

std::string blockName(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbBlockTableRecord> block(id.openObjectOrThrow(kForRead));
  return block->getName().toUtf8();
}

std::vector<std::string> polylinesOf(const QvDbObjectId& blockId)
{
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead));
  std::vector<std::string> found;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
    if (const auto polyline = QvDbPolyline::cast(it->entity(kForRead).get()))
      found.push_back(pointText(polyline->pointAt2d(0).x, polyline->pointAt2d(0).y));
  return found;
}

// The clip boundary of a reference's spatial filter, empty without one.
std::string clipOf(const QvDbBlockReference& reference)
{
  if (reference.extensionDictionaryId().isNullId())
    return {};
  const QvSmartPtr<QvDbDictionary> extension(reference.extensionDictionaryId().openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbDictionary> filters(extension->getAt(kFilterDictionaryName).openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbSpatialFilter> filter =
      QvDbSpatialFilter::cast(filters->getAt(u"SPATIAL").openObjectOrThrow(kForRead).get());
  std::string text = filter->isEnabled() ? "on" : "off";
  for (const QvGePoint2d& corner : filter->boundaryPoints())
    text += pointText(corner.x, corner.y);
  return text;
}

class W2dViewTest : public DwfImportTest
{
protected:
  int importOpcodes(const std::function<void(W2dStream&)>& write)
  {
    W2dStream stream(true);
    stream.extended(kUnits);
    write(stream);
    return importStream(stream);
  }
};

TEST_F(W2dViewTest, ViewportsOpenClippedBlocksInsertedAtTheOrigin)
{
  ASSERT_EQ(importOpcodes([](W2dStream& s) {
              s.polyline({{0, 0}, {10, 10}});
              s.extended("Viewport \"A\" (Contour 1 5 0,0 200,0 200,100 0,100 0,0)");
              s.polyline({{2, 2}, {10, 10}});
              s.extended("Viewport \"B\" (Contour 2 2 3 0,0 40,40 0,0 10,0 0,10)");
              s.polyline({{4, 4}, {10, 10}});
              s.extended("Viewport \"C\"");
              s.polyline({{6, 6}, {10, 10}});
            }),
            0);
  std::vector<std::string> model;
  std::vector<std::string> inserted;
  for (const auto& entity : modelEntities()) {
    if (const auto polyline = QvDbPolyline::cast(entity.get())) {
      model.push_back(pointText(polyline->pointAt2d(0).x, polyline->pointAt2d(0).y));
      continue;
    }
    const auto reference = QvDbBlockReference::cast(entity.get());
    ASSERT_TRUE(reference);
    EXPECT_EQ(pointText(reference->position().x, reference->position().y), "(0,0)");
    EXPECT_EQ(reference->position().z, 0.0);
    EXPECT_EQ(reference->scaleFactors().sx, 1.0);
    EXPECT_EQ(reference->colorIndex(), 7);
    EXPECT_EQ(reference->visibility(), 0);
    const QvDbObjectId block = reference->blockTableRecord();
    inserted.push_back(blockName(block) + " " + clipOf(*reference));
    for (const std::string& first : polylinesOf(block))
      inserted.push_back("  " + first);
  }
  EXPECT_EQ(model, (std::vector<std::string>{"(10,20)", "(13,23)"}));
  EXPECT_EQ(inserted, (std::vector<std::string>{"Viewport1 on(10,20)(110,20)(110,70)(10,70)", "  (11,21)",
                                                "Viewport2 on(10,20)(30,40)", "  (12,22)"}));
}

TEST_F(W2dViewTest, NamedViewsBecomeViewRecords)
{
  {
    const QvSmartPtr<QvDbSymbolTable> views(m_database->viewTableId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbViewTableRecord> old = QvDbViewTableRecord::makeObject();
    old->setName(u"Front");
    old->setViewHeight(1.0);
    views->add(old.get());
  }
  ASSERT_EQ(importOpcodes([](W2dStream& s) {
              s.polyline({{0, 0}, {10, 10}});
              s.extended("NamedView 0,0 200,100 \"Front\"");
              s.extended("NamedView 100,100 0,0 \"Top view\"");
              s.extended("NamedView 0,0 1,1 \"\"");
            }),
            0);
  const QvSmartPtr<QvDbSymbolTable> views(m_database->viewTableId().openObjectOrThrow(kForRead));
  std::vector<std::string> found;
  for (QvSmartPtr<QvDbSymbolTableIterator> it = views->makeIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbViewTableRecord> view(it->getRecordId().openObjectOrThrow(kForRead));
    char text[160];
    std::snprintf(text, sizeof text, "%s %g x %g at %g,%g lens %g %s", view->getName().toUtf8().c_str(),
                  view->viewWidth(), view->viewHeight(), view->viewCenter().x, view->viewCenter().y, view->cameraLens(),
                  view->isPaperspaceView() ? "paper" : "model");
    found.push_back(text);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"Front 100 x 50 at 60,45 lens 50 paper",
                                             "Top view 50 x 50 at 35,45 lens 50 paper"}));
}

TEST_F(W2dViewTest, TheViewSetsTheActiveViewOfItsLayout)
{
  // Model space: the active viewport record, also after a viewport block took the
  // geometry.
  ASSERT_EQ(importOpcodes([](W2dStream& s) {
              s.extended("Viewport \"A\" (Contour 1 4 0,0 200,0 200,100 0,100)");
              s.polyline({{0, 0}, {10, 10}});
              s.extended("View 0,0 200,100");
            }),
            0);
  {
    const QvSmartPtr<QvDbViewportTable> table(m_database->viewportTableId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbViewportTableRecord> active(table->findActiveRecordId().openObjectOrThrow(kForRead));
    EXPECT_DOUBLE_EQ(active->viewHeight(), 50.0);
    EXPECT_EQ(pointText(active->viewCenter().x, active->viewCenter().y), "(60,45)");
  }
  // A paper layout without viewports gets one.
  startAgain();
  m_database->updateTILEMODE(false);
  ASSERT_EQ(importOpcodes([](W2dStream& s) {
              s.polyline({{0, 0}, {10, 10}});
              s.extended("View 0,0 200,100");
            }),
            0);
  const QvSmartPtr<QvDbDictionary> layouts(m_database->layoutDictionaryId().openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbLayout> layout(layouts->getAt(u"Layout1").openObjectOrThrow(kForRead));
  ASSERT_FALSE(layout->firstViewportId().isNullId());
  const QvSmartPtr<QvDbViewport> viewport = openViewportOrThrow(layout->firstViewportId(), kForRead);
  EXPECT_DOUBLE_EQ(viewport->paperWidth(), 100.0);
  EXPECT_DOUBLE_EQ(viewport->paperHeight(), 50.0);
  EXPECT_EQ(pointText(viewport->modelViewCenter().x, viewport->modelViewCenter().y), "(60,45)");
  EXPECT_EQ(layout->lastActiveViewportId(), layout->firstViewportId());
}

TEST_F(W2dViewTest, ViewportContoursThatDoNotHoldTheirCountsEndTheStream)
{
  for (const char* contour : {"(Contour 1 9 0,0 10,0 10,10)", "(Contour 2 3 0,0 10,0 10,10)", "(Contour 1 -3 0,0)",
                              "(Contour 0)", "(Contour 1 2 0,0 10)"}) {
    SCOPED_TRACE(contour);
    startAgain();
    ASSERT_EQ(importOpcodes([&](W2dStream& s) {
                s.polyline({{0, 0}, {10, 10}});
                s.extended(std::string("Viewport \"A\" ") + contour);
                s.polyline({{2, 2}, {10, 10}});
              }),
              0);
    EXPECT_EQ(modelEntities().size(), 1u);
    const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForRead));
    EXPECT_FALSE(blocks->has(u"Viewport1"));
  }
}

} // namespace
