#include "viewer/CPQDwgCtrl.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/dimension/QvDbDimension.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "geometry/QvGePoint3d.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsDevice.h"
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
#include <functional>
#include <cmath>

namespace {

// Pixels per millimetre at the page's resolution.
double pixelsPerMillimetre(int dotsPerInch)
{
  return dotsPerInch / 25.4;
}

// The page narrowed or lowered from its top left corner to the width-to-height aspect.
RECT fitRectToAspect(const RECT& page, double aspect)
{
  const double width = double(page.right) - page.left, height = double(page.bottom) - page.top;
  if (!(aspect > 0) || !std::isfinite(aspect) || width <= 0 || height <= 0)
    return RECT{};
  RECT fitted = page;
  if (aspect > width / height)
    fitted.bottom = LONG(page.top + std::trunc(width / aspect + 0.5));
  else
    fitted.right = LONG(page.left + std::trunc(aspect * height + 0.5));
  return fitted;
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
  RECT area = page;
  if (settings.area == 0) {
    // The window on the screen, its shape kept on the page.
    if (width() <= 0 || height() <= 0)
      return false;
    setPrintWindow(windowToWorld(0.0, 0.0), windowToWorld(double(width()), double(height())));
  }
  // The screen's camera, taken before the conversions turn to the page's view.
  const QvGsBaseVectorizeView* shown = firstView();
  m_printHelper = nullptr;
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
    if (settings.fitToPaper) {
      if (settings.area != 1) {
        // The page takes the window's shape; the rest of it stays empty.
        output(page);
        fitToExtents();
        RECT window{};
        if (!printWindowOnPage(window)) {
          m_printing = 0;
          return false;
        }
        area = fitRectToAspect(page, double(window.right - window.left) / double(window.bottom - window.top));
      }
      output(area);
      fitToExtents();
      RECT window{};
      if (settings.area != 1 && printWindowOnPage(window))
        zoomToWindowRect(window);
    } else {
      // A drawing unit is 1/scale millimetres: the field is the page's size in drawing
      // units, centred on the extents or on the window.
      output(page);
      fitToExtents();
      RECT window{};
      if (settings.area != 1 && printWindowOnPage(window)) {
        const RECT shown = viewWindowRect(view);
        panByPixels(int(std::lround((double(shown.left) + shown.right - window.left - window.right) / 2.0)),
                    int(std::lround((double(shown.top) + shown.bottom - window.top - window.bottom) / 2.0)));
      }
      const double unitsPerPixel = settings.scale / pixelsPerMillimetre(dotsPerInch);
      view->setCamera(view->cameraPosition(), view->cameraTarget(), view->cameraUp(),
                      double(page.right - page.left) * unitsPerPixel, double(page.bottom - page.top) * unitsPerPixel,
                      view->usesPerspective() ? 1 : 0);
    }
    m_printHelper->updateViews();
    // The markups and the layouts' pictures go on the page only when chosen.
    if (settings.markups) {
      drawMarkups(dc, settings.blackAndWhite != 0);
      m_previewImages.draw(dc, *this);
    }
  } catch (const QvError&) {
    m_printing = 0;
    return false;
  }
  m_printing = 0;
  return true;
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
        return writeDrawingImage(*this, m_imageRequest);
      },
      m_imageRequest.mailAfterOutput != 0);
}
