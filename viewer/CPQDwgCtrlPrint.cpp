#include "viewer/CPQDwgCtrl.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/dimension/QvDbDimension.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGePoint3d.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsDevice.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvRxDispatchImpl.h"
#include "platform/win32/WinGdi.h"
#include "runtime/QvBackgroundPalette.h"
#include "runtime/QvResult.h"
#include "viewer/CImageOutputDlg.h"
#include "viewer/COutputDoneDlg.h"
#include "viewer/ColorIndexValues.h"
#include "viewer/CQuovelApp.h"
#include "viewer/ImageOutput.h"
#include "views/QvGsLayoutHelper.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace {

// A printer's pixels per millimetre at its resolution, as the print scale reckons them.
double printerPixelsPerMillimetre(int dotsPerInch)
{
  return dotsPerInch / 25.416666667;
}

// The page rectangle, from its top left corner, lowered or narrowed to the shape of the
// control's client area.
RECT fitRectToWindowAspect(RECT page, int clientWidth, int clientHeight)
{
  const double aspect = double(clientWidth) / double(clientHeight);
  const double width = double(page.right) - page.left, height = double(page.bottom) - page.top;
  if (aspect > width / height)
    page.bottom = LONG(page.top + std::trunc(width / aspect + 0.5));
  else
    page.right -= 2 * LONG(std::trunc((width - std::trunc(aspect * height)) / 2.0));
  return page;
}

// The page rectangle, from its top left corner, lowered or narrowed to the shape of the
// picked window. A window with no height or no width keeps the page: it has no shape.
RECT fitRectToPickedAspect(RECT page, POINT corner1, POINT corner2)
{
  const double across = std::abs(double(corner1.x) - corner2.x), down = std::abs(double(corner1.y) - corner2.y);
  if (down < 0.001 || across < 0.001)
    return page;
  const double aspect = across / down;
  const double width = double(page.right) - page.left, height = double(page.bottom) - page.top;
  if (aspect > width / height)
    page.bottom = LONG(page.top + std::trunc(width / aspect));
  else
    page.right = LONG(page.left + std::trunc(aspect * height));
  return page;
}

} // namespace

std::int16_t lineWeightFromMillimetres(double millimetres)
{
  static constexpr std::int16_t kWeights[] = {5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50, 53,
                                              60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  for (const std::int16_t weight : kWeights)
    if (millimetres == weight / 100.0)
      return weight;
  return 0;
}

namespace {

// The entity's width by its colour (its layer's for a colour by layer), set as its
// lineweight; dimensions keep theirs.
void applyPenWidth(QvDbEntity& entity, const ColorIndexValues& widths)
{
  if (dynamic_cast<QvDbDimension*>(&entity))
    return;
  int colour = entity.colorIndex();
  if (colour > 255) {
    const QvSmartPtr<QvDbLayerTableRecord> layer(entity.getLayerId().fetchObject(kForRead));
    if (!layer)
      return;
    colour = layer->colorIndex();
    if (colour > 255)
      return;
  }
  entity.setLineWeight(lineWeightFromMillimetres(widths.value(colour)));
}

} // namespace

void CPQDwgCtrl::applyPenTable()
{
  if (!m_database)
    return;
  const ColorIndexValues& widths = m_services.penWidths();
  QvSmartPtr<QvDbSymbolTable> blocks;
  try {
    blocks = m_database->blockTableId().openObjectOrThrow(kForRead);
  } catch (const QvError&) {
    return;
  }
  // An entity or block that cannot be opened keeps its lineweights; the others go on.
  const auto eachEntity = [](const QvDbObjectId& blockId, const std::function<void(QvDbEntity&)>& visit) {
    const QvSmartPtr<QvDbBlockTableRecord> block(blockId.fetchObject(kForRead));
    if (!block)
      return;
    for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
      try {
        if (const QvSmartPtr<QvDbEntity> entity = it->entity(kForWrite))
          visit(*entity);
      } catch (const QvError&) {
      }
    }
  };
  for (const QvDbObjectId& id : blocks->recordIds())
    eachEntity(id, [&](QvDbEntity& entity) {
      auto* reference = dynamic_cast<QvDbBlockReference*>(&entity);
      if (!reference) {
        applyPenWidth(entity, widths);
        return;
      }
      // A reference passes the widths to its block's entities, not on through the
      // references among them.
      eachEntity(reference->blockTableRecord(), [&](QvDbEntity& inner) {
        if (!dynamic_cast<QvDbBlockReference*>(&inner))
          applyPenWidth(inner, widths);
      });
      for (QvSmartPtr<QvDbObjectIterator> attributes = reference->attributeIterator(); !attributes->done();
           attributes->step())
        if (const QvSmartPtr<QvDbEntity> attribute = attributes->entity(kForWrite))
          applyPenWidth(*attribute, widths);
    });
  m_penTableApplied = 1;
}

void CPQDwgCtrl::beginPrinting()
{
  if (!m_database)
    return;
  if (!m_penTableApplied)
    applyPenTable();
  m_database->updateLWDISPLAY(true);
}

void CPQDwgCtrl::setPrintWindow(const QvGePoint3d& corner1, const QvGePoint3d& corner2)
{
  m_printCorners[0] = corner1;
  m_printCorners[1] = corner2;
  m_printPixels[0] = worldToWindow(corner1);
  m_printPixels[1] = worldToWindow(corner2);
}

void CPQDwgCtrl::setPickedWindow(POINT corner1, POINT corner2)
{
  setPrintWindow(windowToWorld(corner1.x, corner1.y), windowToWorld(corner2.x, corner2.y));
  m_printPixels[0] = corner1;
  m_printPixels[1] = corner2;
}

std::optional<QvGePoint3d> CPQDwgCtrl::scalePrintRect(RECT& page, double pixelsPerMillimetre,
                                                      double unitsPerMillimetre)
{
  const double shape = (double(page.right) - page.left) / (double(page.bottom) - page.top);
  QvGeExtents3d extents;
  try {
    const QvSmartPtr<QvDbBlockTableRecord> block(m_database->activeLayoutBlockId().openObjectOrThrow(kForRead));
    if (block->geometricExtents(extents) != eOk)
      return std::nullopt;
  } catch (const QvError&) {
    return std::nullopt;
  }
  const QvGsBaseVectorizeView* view = firstView();
  if (!view)
    return std::nullopt;
  const QvGePoint3d upperLeft(extents.minPoint().x, extents.maxPoint().y, extents.minPoint().z);
  extents.transformByMatrix(view->worldToEyeMatrix());
  double across = pixelsPerMillimetre / unitsPerMillimetre * (extents.maxPoint().x - extents.minPoint().x);
  double down = pixelsPerMillimetre / unitsPerMillimetre * (extents.maxPoint().y - extents.minPoint().y);
  // Extents without width or height have no shape to print at a scale: the page stays.
  if (!(across > 0 && down > 0 && std::isfinite(across) && std::isfinite(down)))
    return std::nullopt;
  if (shape > across / down)
    down = across / shape;
  else
    across = down * shape;
  page = RECT{page.left, page.top, LONG(page.left + std::trunc(across + 0.5)), LONG(page.top + std::trunc(down + 0.5))};
  return upperLeft;
}

bool CPQDwgCtrl::printWindowOnPage(RECT& window) const
{
  const POINT a = worldToWindow(m_printCorners[0]);
  const POINT b = worldToWindow(m_printCorners[1]);
  window = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return window.right > window.left && window.bottom > window.top;
}

bool CPQDwgCtrl::printToDc(HDC dc, const RECT& drawRect)
{
  PrintOptions options;
  options.fitToPaper = m_settings.printFitToPaper;
  options.scale = m_settings.printScale;
  options.area = m_settings.printArea;
  options.markups = m_settings.printMarkups;
  options.blackAndWhite = m_settings.printBlackAndWhite;
  return renderToDc(dc, drawRect, options);
}

bool CPQDwgCtrl::renderToDc(HDC dc, const RECT& drawRect, const PrintOptions& settings)
{
  m_services.mode = ViewerServices::kModeNone;
  const int dotsPerInch = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
  const RECT page{std::min(drawRect.left, drawRect.right), std::min(drawRect.top, drawRect.bottom),
                  std::max(drawRect.left, drawRect.right), std::max(drawRect.top, drawRect.bottom)};
  // Nothing to print on, or no scale to print at: refused, nothing drawn.
  if (!m_database || !m_context || dotsPerInch <= 0 || page.right <= page.left || page.bottom <= page.top ||
      (!settings.fitToPaper && !(settings.scale > 0 && std::isfinite(settings.scale))))
    return false;
  if (settings.area == 0) {
    // The window on the screen, its shape kept on the page.
    if (width() <= 0 || height() <= 0)
      return false;
    setPrintWindow(windowToWorld(0.0, 0.0), windowToWorld(double(width()), double(height())));
  }
  // The screen's camera, taken before the conversions turn to the page's view.
  const QvGsBaseVectorizeView* shown = firstView();
  m_printHelper = nullptr;
  bool drawn = true;
  try {
    const QvSmartPtr<QvGsDevice> made = loadGdiModule(false);
    auto* device = dynamic_cast<QvGsBaseVectorizeDevice*>(made.get());
    if (!device)
      return false;
    m_context->setPaletteBackground(settings.background);
    device->setBackground(settings.background);
    device->setPalette(settings.blackAndWhite ? monochromePalette() : paletteForBackground(settings.background), 256);
    // Straight into the page's DC: a back buffer would reach the page as one picture.
    if (const QvSmartPtr<QvRxDictionary> properties = device->propertyDictionary()) {
      properties->setItem(QvString(u"WindowHDC"), QvRxPropDesc::int32Value(std::int32_t(dc)).get());
      if (properties->hasName(QvString(u"DoubleBufferEnabled")))
        properties->setItem(QvString(u"DoubleBufferEnabled"), QvRxPropDesc::boolValue(false).get());
    }
    m_printHelper = makeActiveLayoutHelper(device, m_context.get());
    m_printing = 1;
    const auto output = [this](const RECT& r) {
      m_printHelper->setOutputRect(GsDeviceRect{r.left, r.bottom, r.right, r.top});
    };
    QvGsBaseVectorizeView* view = firstView();
    if (!view) {
      m_printing = 0;
      return false;
    }
    // The page looks at the drawing as the screen does, turned by the same roll; the fits
    // below keep that direction and size the field.
    if (shown)
      view->setCamera(shown->cameraPosition(), shown->cameraTarget(), shown->cameraUp(), shown->viewFieldWidth(),
                      shown->viewFieldHeight(), view->usesPerspective() ? 1 : 0);
    // The page takes the shape of the window printed; the rest of it stays empty.
    RECT area = page;
    if (settings.area == 0)
      area = fitRectToWindowAspect(page, width(), height());
    else if (settings.area == 2)
      area = fitRectToPickedAspect(page, m_printPixels[0], m_printPixels[1]);
    const std::optional<QvGePoint3d> upperLeft =
        settings.fitToPaper ? std::nullopt
                            : scalePrintRect(area, printerPixelsPerMillimetre(dotsPerInch), settings.scale);
    output(area);
    fitToExtents();
    if (upperLeft) {
      // The fit left a margin beside the extents on one side: the rectangle grows by it, so
      // that the extents fill it at the scale from the page's corner.
      const QvGePoint3d corner = QvGePoint3d(*upperLeft).applyMatrix(view->worldToDeviceMatrix());
      area.bottom += LONG(std::trunc(2.0 * (corner.x - area.left) + 0.5));
      area.right += LONG(std::trunc(2.0 * (corner.y - area.top) + 0.5));
      output(area);
      fitToExtents();
    }
    RECT window{};
    if (settings.area != 1 && printWindowOnPage(window))
      zoomToWindowRect(window);
    {
      // Under an output's dialog the events go on as the page's entities are drawn.
      auto* model = m_outputPump ? dynamic_cast<QvGsBaseModel*>(m_printHelper->gsModel()) : nullptr;
      if (model)
        model->setUpdateProgress([this](std::uint32_t, std::uint32_t) { m_outputPump(); });
      const struct Unset
      {
        QvGsBaseModel* model;
        ~Unset()
        {
          if (model)
            model->setUpdateProgress({});
        }
      } unset{model};
      m_printHelper->updateViews();
    }
    // The markups and the layouts' pictures go on the page only when chosen, cut where the
    // drawing is, at the rectangle printed: a note beside the window printed would reach
    // past it, and past the paper.
    if (settings.markups) {
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
      drawMarkups(dc, settings.blackAndWhite != 0);
      m_previewImages.draw(dc, *this);
      RestoreDC(dc, saved);
    }
  } catch (const QvError&) {
    drawn = false;
  }
  m_printing = 0;
  if (std::exchange(m_resizedWhileRecording, false))
    resizeEvent(nullptr);
  return drawn;
}

void CPQDwgCtrl::endPrinting()
{
  if (!m_printHelper)
    return;
  m_printHelper = nullptr;
  if (m_context)
    m_context->setPaletteBackground(m_monochrome ? 0xFFFFFF : m_background);
  if (m_database)
    m_database->updateLWDISPLAY(false);
}

void CPQDwgCtrl::publishImage()
{
  if (!m_database)
    return;
  CImageOutputDlg dialog(m_imageRequest, this);
  dialog.window = {m_printCorners[0].x, m_printCorners[0].y, m_printCorners[1].x, m_printCorners[1].y};
  {
    const DialogOpenScope dialogOpen;
    if (dialog.exec() != QDialog::Accepted)
      return;
  }
  m_imageRequest = dialog.request;
  if (dialog.pickAreaRequested) {
    startWindowPick(kPickForImage);
    return;
  }
  runOutput(
      [this](COutputDoneDlg& done, QString& path) {
        done.step(QDir::toNativeSeparators(m_imageRequest.path));
        path = m_imageRequest.path;
        return writeDrawingImage(*this, m_imageRequest,
                                 [&done](const std::function<void()>& work) { done.runAside(work); });
      },
      m_imageRequest.mailAfterOutput != 0);
}
