#include "viewer/CPQDwgCtrl.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbXrefGraph.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsDevice.h"
#include "graphics/gs/QvGsModule.h"
#include "graphics/gs/QvRxDispatchImpl.h"
#include "fileio/QvDrawingFileError.h"
#include "import/dwf/DwfImporter.h"
#include "platform/win32/WinGdi.h"
#include "runtime/QvBackgroundPalette.h"
#include "runtime/QvResult.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"
#include "viewer/BitmapCursor.h"
#include "viewer/CMainFrame.h"
#include "viewer/CQuovelApp.h"
#include "viewer/DrawingReadAhead.h"
#include "viewer/OpenTiming.h"
#include "viewer/QtStrings.h"
#include "viewer/RegistrySettings.h"
#include "viewer/ViewerHostAppServices.h"
#include "viewer/WaitCursor.h"
#include "views/QvGsLayoutHelper.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>

#include <fstream>

#include <algorithm>
#include <array>

namespace {

CPQDwgCtrl* g_activeControl = nullptr;

const QString kMarkupsNotSaved = QStringLiteral("The markups of the drawing shown were not saved.");

QString activeLayoutName(QvDbDatabase& database)
{
  try {
    return toQString(database.findActiveLayoutName(true));
  }
  catch (const QvError&) {
    return QStringLiteral("Model");
  }
}

}

const std::uint32_t* monochromePalette()
{
  static const std::array<std::uint32_t, 256> palette = [] {
    std::array<std::uint32_t, 256> entries{};
    entries[0] = 0xFFFFFF;
    return entries;
  }();
  return palette.data();
}

CPQDwgCtrl::CPQDwgCtrl(QWidget* parent)
    : QWidget(parent)
    , m_window(CreateSurfaceWindow(std::max(1, width()), std::max(1, height())))
    , m_background(loadBackgroundSetting())
    , m_settings(m_background)
    , m_snapEngine([this](const QvGePoint3d& point) { return worldToWindow(point); },
                   [this](double x, double y) { return windowToWorld(x, y); })
{
  setObjectName(QStringLiteral("CPQDwgCtrl"));
  setWindowTitle(QStringLiteral("CPQDwgCtrl"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  const int bitmaps[] = {kEndPointCursor, kMidPointCursor, kCentreCursor};
  for (int i = 0; i < 3; ++i)
    m_snapCursors[i] = createCursorFromBitmap(snapCursorBitmap(bitmaps[i]), qRgb(255, 255, 255), kSnapCursorHotSpot,
                                              kSnapCursorHotSpot);
  m_titleTip.Create(this);
  g_activeControl = this;
}

CPQDwgCtrl::~CPQDwgCtrl()
{
  if (g_activeControl == this)
    g_activeControl = nullptr;
  readPrinterOrientation();
  writeSettingsFile();
  m_printHelper = nullptr;
  m_screenHelper = nullptr;
  m_screenDevice = nullptr;
  m_gdiModule = nullptr;
  saveBackgroundSetting(m_background);
  m_context = nullptr;
  m_database = nullptr;
  DestroyWindow(m_window);
}

CPQDwgCtrl* CPQDwgCtrl::getActiveDwgCtrl()
{
  return g_activeControl;
}

namespace {

// Whether the file starts as a DWF file or a W2D stream does.
bool holdsDwfContent(const QString& path)
{
  std::ifstream file(path.toStdString(), std::ios::binary);
  std::uint8_t header[12];
  return file.read(reinterpret_cast<char*>(header), sizeof header) &&
         classifyDwfHeader(header) != DwfFileKind::Unknown && classifyDwfHeader(header) != DwfFileKind::BareZip;
}

} // namespace

int CPQDwgCtrl::OpenDwg(const QString& path)
{
  return showDrawingRead(path, [this, &path](RecoveryReport& report) {
    ViewerHostAppServices& host = m_services.hostServices();
    try {
      QvSmartPtr<QvDbDatabase> drawing = DrawingReadAhead::take(path, host.progressMeter(), report);
      return drawing ? drawing : openDrawingForWindow(host, path, report);
    }
    catch (const QvError& error) {
      // Only names ending in ".dwf" are imported: one that holds DWF or W2D graphics
      // under another name says so.
      if (error.resultCode() != eInvalidGroupCode || !holdsDwfContent(path))
        throw;
      throw QvError_DrawingFile(
          eInvalidGroupCode,
          error.messageText() +
              toQvString(QCoreApplication::translate(
                  "CPQDwgCtrl", "; W2D streams are imported from names ending in \".dwf\"")));
    }
  });
}

int CPQDwgCtrl::ImportDwf(const QString& path)
{
  return showDrawingRead(path, [this, &path](RecoveryReport&) {
    QvSmartPtr<QvDbDatabase> imported = m_services.hostServices().makeDatabase(true, 0);
    importDwfFile(*imported, toQvString(path));
    return imported;
  });
}

// The drawing is read whole into a database of its own: one that cannot be read leaves
// the drawing shown with its view, layers, layout and markups, and the caller tells why.
int CPQDwgCtrl::showDrawingRead(const QString& path,
                                const std::function<QvSmartPtr<QvDbDatabase>(RecoveryReport&)>& read)
{
  if (m_opening)
    return 0;
  const QScopedValueRollback<bool> opening(m_opening, true);
  m_lastOpenError.clear();
  m_openDeclined = false;
  m_recoveryReport.clear();
  RecoveryReport report;
  QvSmartPtr<QvDbDatabase> drawing;
  try {
    drawing = read(report);
  }
  catch (const QvError& error) {
    m_lastOpenError = toQString(error.messageText());
    return 0;
  }
  if (!dropMarkups()) {
    m_lastOpenError = kMarkupsNotSaved;
    m_openDeclined = true;
    return 0;
  }
  for (const QvString& line : report.lines())
    m_recoveryReport.append(toQString(line));
  // A measurement and the snap marker belong to the drawing that goes.
  endMeasuring();
  resetDefaults(m_settings.dimension);
  m_extentsTime = 0.0;
  m_printHelper = nullptr;
  m_screenHelper = nullptr;
  m_screenDevice = nullptr;
  m_context = nullptr;
  m_database = drawing;
  m_firstPaintPending = 1;
  m_justOpened = 1;
  m_penTableApplied = 0;
  m_drawingPath = path;
  // Markups made before a tab is clicked belong to the layout the drawing opens on.
  m_layoutName = activeLayoutName(*m_database);
  SetupDevice(0);
  recordFirstFrame();
  redrawNow();
  // The outputs propose what belongs to the drawing shown: its display as the window (none
  // while the control has no area), its name for the PDF file.
  try {
    setPrintWindow(windowToWorld(0.0, 0.0), windowToWorld(double(width()), double(height())));
  }
  catch (const QvError&) {
    setPrintWindow(QvGePoint3d(), QvGePoint3d());
  }
  m_pdfRequest.outputPath.clear();
  if (CMainFrame* frame = getMainWindow()) {
    frame->showDrawingTitle(path);
    frame->refreshMarkupList();
    frame->fillLayerCombo(m_database.get());
  }
  m_deviceWidth = width();
  m_deviceHeight = height();
  reportMissingReferences();
  return 1;
}

void CPQDwgCtrl::reportMissingReferences()
{
  constexpr int kFileNotFound = 4;
  QvDbXrefGraph graph;
  try {
    QvDbXrefGraph::buildXrefGraph(m_database.get(), graph);
  } catch (const QvError&) {
    return;
  }
  QStringList lines;
  for (std::size_t index = 1; index < graph.nodeCount(); ++index) {
    const auto* node = static_cast<const QvDbXrefGraphNode*>(graph.nodeAt(index));
    if (node->status() != kFileNotFound)
      continue;
    QString path = toQString(node->nodeName());
    try {
      const QvSmartPtr<QvDbBlockTableRecord> block(node->blockRecordId().openObjectOrThrow(kForRead));
      path = toQString(block->xrefPathName());
    } catch (const QvError&) {
    }
    lines << QStringLiteral("%1 %2 %3").arg(QCoreApplication::translate("CPQDwgCtrl", "外部引用图"), path,
                                            QCoreApplication::translate("CPQDwgCtrl", "没找到"));
  }
  if (!lines.isEmpty())
    showMessageBox(lines.join(QLatin1Char('\n')));
}

void CPQDwgCtrl::recordFirstFrame()
{
  ViewerProgressMeter& meter = m_services.hostServices().progressMeter();
  auto* model = dynamic_cast<QvGsBaseModel*>(m_screenHelper ? m_screenHelper->gsModel() : nullptr);
  meter.start(u"Drawing...");
  meter.setLimit(100);
  int percent = 0;
  if (model) {
    model->setUpdateProgress([&](std::uint32_t done, std::uint32_t count) {
      for (const std::uint32_t reached = std::uint32_t(std::uint64_t(done) * 100 / count); percent < int(reached);
           ++percent)
        meter.step();
    });
  }
  // The model is held: the resize that waited for the frame may rebuild the device, and
  // with it the model, before the progress comes off it.
  struct Done
  {
    CPQDwgCtrl& control;
    ViewerProgressMeter& meter;
    QvSmartPtr<QvGsBaseModel> model;
    ~Done()
    {
      if (model)
        model->setUpdateProgress({});
      control.m_recordingFirstFrame = false;
      meter.stop();
    }
  } done{*this, meter, model};
  m_recordingFirstFrame = true;
  m_resizedWhileRecording = false;
  m_recordingFittedAt.reset();
  const bool fitsWhenRecorded = fitWhenRecorded();
  if (!fitsWhenRecorded)
    fitToExtents();
  updateDeviceSize();
  if (fitsWhenRecorded && !m_recordingFittedAt) {
    // The frame left the view out (the control has no size yet) or found nothing to fit:
    // the fit is measured on its own, as for any other view.
    if (QvGsBaseVectorizeView* view = firstView())
      view->withdrawFit();
    fitToExtents();
  }
  if (m_recordingFittedAt && m_justOpened) {
    // Pans are live when the frame after the fit, a redraw of the recorded drawing, was quick.
    m_extentsTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - *m_recordingFittedAt).count();
    m_justOpened = 0;
  }
  if (m_recordingFittedAt) {
    // The frame drew without the spatial index; it is built once the window is shown
    // and its commands are enabled, before the first pan or pick asks for it.
    QTimer::singleShot(0, this, [this] {
      if (QvGsBaseVectorizeView* view = firstView())
        view->indexRecordedChildren();
    });
  }
  m_recordingFirstFrame = false;
  if (m_resizedWhileRecording)
    resizeEvent(nullptr);
}

QvDbDatabase* CPQDwgCtrl::database() const
{
  return m_database.get();
}

void CPQDwgCtrl::drawingFileRenamed(const QString& path)
{
  m_drawingPath = path;
  if (CMainFrame* frame = getMainWindow())
    frame->showDrawingTitle(path);
}

const QString& CPQDwgCtrl::drawingPath() const
{
  return m_drawingPath;
}

const QString& CPQDwgCtrl::layoutName() const
{
  return m_layoutName;
}

void CPQDwgCtrl::setLayoutName(const QString& name)
{
  m_layoutName = name;
}

QvSmartPtr<QvGsDevice> CPQDwgCtrl::loadGdiModule(bool skip)
{
  if (skip)
    return QvSmartPtr<QvGsDevice>();
  m_gdiModule = nullptr;
  m_gdiModule = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
  auto* module = dynamic_cast<QvGsBaseModule*>(m_gdiModule.get());
  return module ? module->newDevice() : QvSmartPtr<QvGsDevice>();
}

const std::uint32_t* CPQDwgCtrl::currentPalette() const
{
  return m_monochrome ? monochromePalette() : paletteForBackground(m_background);
}

template <class Device>
void CPQDwgCtrl::applyColours(Device& device)
{
  const std::uint32_t shown = m_monochrome ? 0xFFFFFF : m_background;
  if (m_context)
    m_context->setPaletteBackground(shown);
  device.setBackground(shown);
  device.setPalette(currentPalette(), 256);
}

void CPQDwgCtrl::applyColours()
{
  if (m_screenHelper)
    applyColours(*m_screenHelper);
  else if (m_context)
    m_context->setPaletteBackground(m_monochrome ? 0xFFFFFF : m_background);
}

void CPQDwgCtrl::setOutputToClient()
{
  if (m_screenHelper)
    m_screenHelper->setOutputRect(GsDeviceRect{0, height(), width(), 0});
}

void CPQDwgCtrl::SetupDevice(int keepContext)
{
  if (!m_database)
    return;
  try {
    m_screenHelper = nullptr;
    m_screenDevice = nullptr;
    if (!keepContext) {
      m_context = nullptr;
      m_context = QvGiContextForDbDatabase::makeThroughClass();
      m_context->bindDatabase(m_database.get());
      m_context->enableGraphicsCache(true);
    }
    m_screenDevice = loadGdiModule(false);
    auto* device = dynamic_cast<QvGsBaseVectorizeDevice*>(m_screenDevice.get());
    if (!device)
      return;
    if (const QvSmartPtr<QvRxDictionary> properties = device->propertyDictionary()) {
      properties->setItem(QvString(u"WindowHWND"), QvRxPropDesc::int32Value(std::int32_t(m_window)).get());
      for (const char16_t* flag : {u"DoubleBufferEnabled", u"EnableCaching"})
        if (properties->hasName(QvString(flag)))
          properties->setItem(QvString(flag), QvRxPropDesc::boolValue(true).get());
    }
    applyColours(*device);
    m_screenHelper = makeActiveLayoutHelper(device, m_context.get());
    m_deviceWidth = width();
    m_deviceHeight = height();
    setOutputToClient();
  }
  catch (const QvError&) {
    // What was built so far stays, the device without its helper included.
  }
}

void CPQDwgCtrl::rebuildDeviceKeepingView(int keepContext)
{
  if (!m_database || m_rebuildSuppressed)
    return;
  QvGsBaseVectorizeView* view = firstView();
  if (!view) {
    SetupDevice(keepContext);
    return;
  }
  QvGePoint3d corner1;
  QvGePoint3d corner2;
  try {
    const RECT shown = viewWindowRect(view);
    corner1 = windowToWorld(shown.left, shown.bottom);
    corner2 = windowToWorld(shown.right, shown.top);
  }
  catch (const QvError&) {
    SetupDevice(keepContext);
    return;
  }
  SetupDevice(keepContext);
  const POINT a = worldToWindow(corner1);
  const POINT b = worldToWindow(corner2);
  zoomToWindowRect(RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
}

void CPQDwgCtrl::setBackgroundColor(COLORREF colour)
{
  if (!m_database || colour == m_background)
    return;
  rebuildDeviceKeepingView(1);
  m_background = colour;
  applyColours();
  setOutputToClient();
  redrawNow();
}

COLORREF CPQDwgCtrl::getBackgroundColor() const
{
  return m_background;
}

COLORREF CPQDwgCtrl::shownBackground() const
{
  return m_context ? COLORREF(m_context->paletteBackground()) : m_monochrome ? 0xFFFFFF : m_background;
}

void CPQDwgCtrl::toggleMonochrome()
{
  m_monochrome = !m_monochrome;
  rebuildDeviceKeepingView(1);
  applyColours();
  if (CMainFrame* frame = getMainWindow())
    frame->checkCommand(32825, m_monochrome != 0);
  resizeDevice();
  redrawNow();
}

bool CPQDwgCtrl::monochromeDisplay() const
{
  return m_monochrome != 0;
}

void CPQDwgCtrl::resizeDevice()
{
  setOutputToClient();
  invalidate();
}

void CPQDwgCtrl::setDeviceRebuildSuppressed(bool suppressed)
{
  m_rebuildSuppressed = suppressed ? 1 : 0;
}

QvGsDevice* CPQDwgCtrl::screenLayoutHelper() const
{
  return m_screenHelper ? m_screenHelper.get() : m_screenDevice.get();
}

void CPQDwgCtrl::setLayerOnByName(const QString& name, bool on)
{
  if (!m_database)
    return;
  const QvString wanted = toQvString(name);
  const QvSmartPtr<QvDbSymbolTable> table(m_database->layerTableId().openObjectOrThrow(kForRead));
  for (const QvDbObjectId& id : table->recordIds()) {
    const QvSmartPtr<QvDbLayerTableRecord> layer(id.openObjectOrThrow(kForWrite));
    if (layer->getName().compareNoCase(wanted) == 0)
      layer->setIsOff(!on);
  }
  // Layer records are not drawables: the views are redrawn whole.
  if (m_screenHelper)
    m_screenHelper->invalidateAll();
  invalidate();
}

bool CPQDwgCtrl::dialogOpen() const
{
  return m_dialogOpen != 0;
}

void CPQDwgCtrl::setDialogOpen(bool open)
{
  m_dialogOpen = open ? 1 : 0;
}

ViewerServices& CPQDwgCtrl::services()
{
  return m_services;
}

ViewerSettings& CPQDwgCtrl::settings()
{
  return m_settings;
}

void CPQDwgCtrl::readSettingsFile()
{
  ::readSettingsFile(settingsFilePath(), m_settings, m_services.penWidths());
  applyPrinterOrientation();
}

void CPQDwgCtrl::writeSettingsFile() const
{
  ::writeSettingsFile(settingsFolder(), m_settings, m_services.penWidths());
}

void CPQDwgCtrl::invalidate()
{
  // Every open and view change comes here: the snap tolerance follows the zoom, and a
  // measuring command goes on after a zoom or pan.
  updateSnapTolerance();
  if (m_measure.measuring)
    m_services.commandActive = 0;
  m_deviceDirty = true;
  update();
}

void CPQDwgCtrl::redrawNow()
{
  m_deviceDirty = true;
  repaint();
}

void CPQDwgCtrl::showSurface()
{
  m_surfaceOnly = true;
  repaint();
  m_surfaceOnly = false;
}

void CPQDwgCtrl::paintDevice()
{
  // While the first frame records, the window shows its background only.
  const bool updating = m_screenHelper && !m_recordingFirstFrame;
  if (updating && m_firstPaintPending) {
    const WaitCursor wait;
    m_firstPaintPending = 0;
    updateScreen();
  } else if (updating) {
    updateScreen();
  }
  const HDC dc = GetDC(m_window);
  if (!updating) {
    RECT client{};
    GetClientRect(m_window, &client);
    const HGDIOBJ previousPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    FillRect(dc, &client, HBRUSH(GetStockObject(m_background == 0xFFFFFF ? WHITE_BRUSH : BLACK_BRUSH)));
    SelectObject(dc, previousPen);
  }
  if (!m_recordingFirstFrame) {
    drawMarkups(dc, false);
    m_previewImages.draw(dc, *this);
  }
  ReleaseDC(m_window, dc);
  if (updating)
    noteOpenMoment(OpenMoment::FirstFramePainted);
}

void CPQDwgCtrl::paintEvent(QPaintEvent*)
{
  // While a page is drawn the screen's device waits; its surface shows as it is.
  const bool drawn = !m_printing && (m_deviceDirty || !m_surfaceOnly);
  if (drawn) {
    m_deviceDirty = false;
    paintDevice();
    // The device drew over any rubber band and snap marker: the next ones start afresh,
    // the measuring band from where its first point now lies.
    m_services.firstMove = 1;
    m_snapEngine.forgetMarker();
    m_shapeTool.forgetOutline();
    m_pickBandEnd.reset();
    if (m_measure.clickCount) {
      m_measure.firstWindow = worldToWindow(m_measure.firstPoint);
      m_measure.bandEnd = m_measure.firstWindow;
    }
  }
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  int rowBytes = 0;
  const void* bits = surfaceWindowBits(m_window, &surfaceWidth, &surfaceHeight, &rowBytes);
  if (!bits)
    return;
  QPainter painter(this);
  painter.drawImage(0, 0, QImage(static_cast<const uchar*>(bits), surfaceWidth, surfaceHeight, rowBytes,
                                 QImage::Format_RGB32));
  if (drawn)
    notePanPainted();
}

void CPQDwgCtrl::resizeEvent(QResizeEvent* event)
{
  if ((m_recordingFirstFrame || m_printing) && event) {
    m_resizedWhileRecording = true;
    return;
  }
  if (updateDeviceSize())
    redrawNow();
}

bool CPQDwgCtrl::updateDeviceSize()
{
  const int newWidth = width();
  const int newHeight = height();
  RECT surface{};
  GetClientRect(m_window, &surface);
  if (newWidth > 0 && newHeight > 0 && (surface.right != newWidth || surface.bottom != newHeight))
    ResizeSurfaceWindow(m_window, newWidth, newHeight);
  if (!m_screenHelper || newWidth == 0 || newHeight == 0)
    return false;
  if (newWidth > m_deviceWidth || newHeight > m_deviceHeight) {
    rebuildDeviceKeepingView(0);
    m_deviceWidth = newWidth;
    m_deviceHeight = newHeight;
  }
  setOutputToClient();
  updateScreen();
  return true;
}

void CPQDwgCtrl::updateScreen()
{
  try {
    if (m_screenHelper)
      m_screenHelper->updateViews();
  }
  catch (const QvError&) {
    // Not shown; the view command's flag is set as after a failed command.
    m_services.commandActive = -1;
  }
}
