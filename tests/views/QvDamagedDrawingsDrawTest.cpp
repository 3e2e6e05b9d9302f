#include "database/core/QvDbAuditInfo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbViewport.h"
#include "DwgFileTestSupport.h"
#include "fileio/dwg/QvDwgR18Container.h"
#include "fileio/dwg/QvDwgR21Container.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "platform/win32/WinGdi.h"
#include "runtime/QvFlatMemStream.h"
#include "views/LayoutOnBitmapSupport.h"
#include "views/QvDbLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

// Damaged drawings that open, plainly or with recovery, draw on the bitmap device
// through the helper of their current layout; those that do not open fail with a result
// code.

namespace {

constexpr int kDrawWidth = 160;
constexpr int kDrawHeight = 120;

class DamagedDrawingsDrawTest : public LayoutOnBitmapTest
{
protected:
  // The drawing of the bytes, read plainly, else with recovery; null with the result
  // code of the recovery when neither opens it.
  QvSmartPtr<QvDbDatabase> open(std::vector<std::uint8_t>& bytes, int& code)
  {
    QvSmartPtr<QvDbDatabase> drawing = host->makeDatabase(false, 0);
    code = errorCodeOf([&] {
      drawing->readFromStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(), false,
                              nullptr, QvString());
    });
    if (code == eOk)
      return drawing;
    drawing = nullptr;
    QvDbAuditInfo audit;
    code = errorCodeOf([&] {
      drawing = host->recoverDrawingStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(),
                                           &audit, QvString());
    });
    return drawing;
  }

  // The pixels the drawing's current layout lights.
  int litPixels(QvDbDatabase* drawing)
  {
    const std::unique_ptr<LayoutOnBitmap> shown = showCurrentLayout(drawing, kDrawWidth, kDrawHeight);
    shown->helper->setOutputRect(GsDeviceRect{0, kDrawHeight, kDrawWidth, 0});
    shown->helper->updateViews();
    int lit = 0;
    for (int y = 0; y < kDrawHeight; ++y)
      for (int x = 0; x < kDrawWidth; ++x)
        lit += GetPixel(shown->bitmap->dibSection().dc(), x, y) != 0 ? 1 : 0;
    return lit;
  }

  // Copies of the sample, each damaged by damage from a generator of the seed: the
  // count that opens. Each copy that opens draws; every other fails with a result code.
  int openedCopies(const char* sample, int copies, unsigned seed,
                   void (*damage)(std::vector<std::uint8_t>&, const std::vector<std::uint64_t>&, std::mt19937&))
  {
    const std::vector<std::uint8_t> original = fileBytes(sampleFile(sample));
    const std::vector<std::uint64_t> pages = pageAddresses(original);
    std::mt19937 random(seed);
    int opened = 0;
    for (int copy = 0; copy < copies; ++copy) {
      std::vector<std::uint8_t> bytes = original;
      damage(bytes, pages, random);
      SCOPED_TRACE(std::string(sample) + " copy " + std::to_string(copy));
      int code = eOk;
      const QvSmartPtr<QvDbDatabase> drawing = open(bytes, code);
      if (!drawing) {
        EXPECT_NE(code, eOk);
        continue;
      }
      ++opened;
      EXPECT_GT(litPixels(drawing.get()), 0);
    }
    return opened;
  }

  // The file addresses of the pages of a 2004 or 2007 file's sections.
  static std::vector<std::uint64_t> pageAddresses(std::vector<std::uint8_t> bytes)
  {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    std::set<std::uint64_t> addresses;
    const std::string release(bytes.begin(), bytes.begin() + 6);
    if (release == "AC1018") {
      QvDwgR18Container container;
      container.open(stream.get());
      for (const QvDwgR18Section& section : container.sections())
        for (const QvDwgR18SectionPage& page : section.pages)
          addresses.insert(container.page(page.pageId).address);
    }
    else if (release == "AC1021") {
      QvDwgR21Container container;
      container.open(stream.get());
      for (const QvDwgR21Section& section : container.sections())
        for (const QvDwgR21SectionPage& page : section.pages)
          addresses.insert(container.page(page.pageId).address);
    }
    return std::vector<std::uint64_t>(addresses.begin(), addresses.end());
  }
};

void oneBitFlipped(std::vector<std::uint8_t>& bytes, const std::vector<std::uint64_t>&, std::mt19937& random)
{
  const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
  bytes[at] ^= std::uint8_t(1u << (random() % 8));
}

// The file ends where one of its pages begins.
void cutAtAPage(std::vector<std::uint8_t>& bytes, const std::vector<std::uint64_t>& pages, std::mt19937& random)
{
  bytes.resize(pages.at(std::uniform_int_distribution<std::size_t>(0, pages.size() - 1)(random)));
}

// One-bit flips open at least as many copies of the 2004 drawing as of its 2000 twin.
TEST_F(DamagedDrawingsDrawTest, OneBitFlipsOpenA2004DrawingAsOftenAsA2000One)
{
  const int copies = 16;
  const int opened2000 = openedCopies("2000/Text.dwg", copies, 66u, &oneBitFlipped);
  const int opened2004 = openedCopies("2004/Text.dwg", copies, 66u, &oneBitFlipped);
  EXPECT_GE(opened2004, opened2000);
  EXPECT_GT(opened2000, copies / 2);
}

// Flips and cuts at a page of the 2004 and 2007 samples: each copy draws or fails with a
// result code.
TEST_F(DamagedDrawingsDrawTest, FlippedAndCutPagedDrawingsDrawOrFail)
{
  for (const char* sample : {"example_2004.dwg", "example_2007.dwg"}) {
    openedCopies(sample, 4, 63u, &oneBitFlipped);
    openedCopies(sample, 3, 64u, &cutAtAPage);
  }
}


// Stored views of the active viewport that cannot draw (a twist beyond any turn, a
// height or centre at the end of the double range, a target that is no number): model
// space is shown in a plan view of its extents and draws.
TEST_F(DamagedDrawingsDrawTest, AnActiveViewThatCannotDrawGivesAPlanViewOfTheExtents)
{
  const double huge = 1e308;
  const struct
  {
    const char* what;
    std::function<void(QvViInfo&)> damage;
  } cases[] = {
      {"twist", [](QvViInfo& view) { view.twistAngle = -3.1e231; }},
      {"height", [=](QvViInfo& view) { view.viewHeight = huge; }},
      {"target", [](QvViInfo& view) { view.viewTarget.x = std::numeric_limits<double>::quiet_NaN(); }},
      {"centre", [=](QvViInfo& view) { view.viewCenter = QvGePoint2d(huge, huge); }},
  };
  const QvSmartPtr<QvDbDatabase> drawing = read("2000/Line.dwg");
  drawing->setCurrentLayout(u"Model");
  const QvSmartPtr<QvDbSymbolTable> table(drawing->viewportTableId().openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbSymbolTableRecord> active = table->getRecordByName(u"*Active", kForWrite);
  ASSERT_TRUE(active);
  auto& view = static_cast<QvViInfo&>(*static_cast<QvDbAbstractViewTableRecordImpl*>(active->objectImpl()));
  const QvViInfo intact = view;
  const int lit = litPixels(drawing.get());
  EXPECT_GT(lit, 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view = intact;
    c.damage(view);
    int damaged = 0;
    ASSERT_EQ(errorCodeOf([&] { damaged = litPixels(drawing.get()); }), eOk);
    EXPECT_GT(damaged, 20);
  }
}

// A paper layout whose lists name an object that is no viewport, and whose floating
// viewport holds a view height at the end of the double range, draws its sheet and the
// viewport in a plan view of model space: more than the sheet with it switched off.
TEST_F(DamagedDrawingsDrawTest, APaperLayoutDrawsWithoutTheViewportsItCannotUse)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  const QvSmartPtr<QvDbLayout> layout(drawing->findLayoutNamed(u"Layout1").openObjectOrThrow(kForRead));
  drawing->setCurrentLayoutById(layout->selfId());
  // A floating viewport over the middle of the sheet, switched off at first.
  QvDbObjectId floatingId;
  {
    const QvSmartPtr<QvDbViewport> floating = QvDbViewport::makeObject();
    const QvSmartPtr<QvDbViewport> overall(layout->firstViewportId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbBlockTableRecord> block(layout->ownedBlockId().openObjectOrThrow(kForWrite));
    block->appendEntity(floating.get());
    floating->setPaperCenter(overall->paperCenter());
    floating->setPaperWidth(overall->paperWidth() / 2);
    floating->setPaperHeight(overall->paperHeight() / 2);
    floating->setModelViewHeight(1.0);
    floating->switchOff();
    floatingId = floating->selfId();
  }
  const int sheetOnly = litPixels(drawing.get());
  {
    const QvSmartPtr<QvDbViewport> floating(floatingId.openObjectOrThrow(kForWrite));
    floating->switchOn();
    floating->setModelViewHeight(1e308);
  }
  layout->layoutImpl()->viewportList.append(drawing->layerTableId());
  layout->layoutImpl()->activityList.append(drawing->layerTableId());
  int lit = 0;
  ASSERT_EQ(errorCodeOf([&] { lit = litPixels(drawing.get()); }), eOk);
  EXPECT_GT(lit, sheetOnly);
}


// R12 drawings whose view size is 0 wherever it is stored (the header, the active
// viewport record) show their extents and draw.
TEST_F(DamagedDrawingsDrawTest, R12DrawingsWithoutAViewSizeShowTheirExtents)
{
  for (const char* name : {"r9/entities.dwg", "r10/entities.dwg"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> intact = read(name);
    const QvSmartPtr<QvDbSymbolTable> table(intact->viewportTableId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbAbstractViewTableRecord> active =
        QvDbAbstractViewTableRecord::cast(table->getRecordByName(u"*Active", kForRead).get());
    ASSERT_TRUE(active);
    const double height = active->viewHeight();
    std::uint8_t stored[8];
    std::memcpy(stored, &height, 8);
    std::vector<std::uint8_t> bytes = fileBytes(sampleFile(name));
    int zeroed = 0;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), stored, stored + 8)) != bytes.end(); ++zeroed)
      std::fill_n(at, 8, 0);
    ASSERT_GT(zeroed, 0);
    int code = eOk;
    const QvSmartPtr<QvDbDatabase> drawing = open(bytes, code);
    ASSERT_TRUE(drawing) << code;
    EXPECT_GT(litPixels(drawing.get()), 20);
  }
}

}
