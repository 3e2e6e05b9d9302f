#pragma once
#include "geometry/QvGePoint3d.h"
#include "platform/win32/WinGdiTypes.h"
#include "runtime/QvRxObject.h"
#include "viewer/DimInputTool.h"
#include "viewer/EntitySnapEngine.h"
#include "viewer/ImageOutput.h"
#include "viewer/MeasureState.h"
#include "viewer/PdfOutput.h"
#include "viewer/PreviewImageSet.h"
#include "viewer/SettingsFile.h"
#include "viewer/CPQTitleTip.h"
#include "viewer/ViewerServices.h"
#include "viewer/markups/MarkupList.h"
#include "viewer/markups/PickPointTool.h"
#include "viewer/markups/RedLineTool.h"

#include <QCursor>
#include <QPointer>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CInplaceEdit;
class CMarkupListCtrl;
class COutputDoneDlg;
class CPQMarker;
class CPQMeasureMark;
class QMenu;
class QPrinter;
class QvDbDatabase;
class QvGiContextForDbDatabase;
class QvGsBaseVectorizeView;
class QvGsDevice;
class QvGsLayoutHelper;
class QvGsView;
class QvRxModule;
class RecoveryReport;

// Black on white: index 0 white, every other index black.
const std::uint32_t* monochromePalette();
// The lineweight (hundredths of a millimetre) of a pen width of exactly one of the
// standard lineweights in millimetres; 0 for any other width.
std::int16_t lineWeightFromMillimetres(double millimetres);

// The child window that owns one open drawing: its database, the drawing context over
// it, the screen device with the layout helper that shows the active layout, and the
// state of the view commands. The device renders into a surface window; painting shows
// that surface.
class CPQDwgCtrl : public QWidget
{
public:
  static constexpr int kControlId = 1235;

  explicit CPQDwgCtrl(QWidget* parent = nullptr);
  ~CPQDwgCtrl() override;

  // The control created last; null before any.
  static CPQDwgCtrl* getActiveDwgCtrl();

  // Opening: 1 when a drawing was read, else 0. The markups go with the previous drawing;
  // a drawing that cannot be read, or changed markups that were to be saved and could not
  // be, leave the drawing shown, its markups and its view as they were.
  // A drawing that the plain read finds damaged is read again with recovery; when that
  // fails too the plain read's reason stands. While a read lets events through, another
  // open or import is refused: it returns 0 and changes nothing.
  int OpenDwg(const QString& path);
  // A DWF package, single-stream DWF file or W2D stream: each plot sheet a layout. One
  // that fails leaves the drawing shown, its markups and its view as they were.
  int ImportDwf(const QString& path);
  bool isOpening() const { return m_opening; }
  // Why the last open or import failed, for the caller to tell the user; empty after a
  // success.
  const QString& lastOpenError() const { return m_lastOpenError; }
  // The last open was declined at the question about unsaved markups: the user chose to
  // stay, so there is nothing to tell.
  bool openDeclined() const { return m_openDeclined; }
  // The audit report of the last open when it recovered a damaged drawing, its summary
  // first; else empty.
  const QStringList& recoveryReport() const { return m_recoveryReport; }

  QvDbDatabase* database() const;
  const QString& drawingPath() const;
  // The file of the drawing shown was renamed to the path: the drawing and the title follow.
  void drawingFileRenamed(const QString& path);
  // The layout shown; markups are filtered by it.
  const QString& layoutName() const;
  void setLayoutName(const QString& name);
  // Makes the named layout current and shows it.
  void switchLayout(const QString& name);
  // The user shows another layout: the markup command chosen on the one before ends.
  void showChosenLayout(const QString& name);

  // Device set-up and painting.
  void SetupDevice(int keepContext);
  void rebuildDeviceKeepingView(int keepContext);
  void setBackgroundColor(COLORREF colour);
  COLORREF getBackgroundColor() const;
  // The colour behind the markups: the page's while printing, else the screen's (white
  // in monochrome).
  COLORREF shownBackground() const;
  void toggleMonochrome();
  bool monochromeDisplay() const;
  void resizeDevice();
  // While set, rebuildDeviceKeepingView does nothing.
  void setDeviceRebuildSuppressed(bool suppressed);
  // The screen layout helper, or null without a drawing.
  QvGsDevice* screenLayoutHelper() const;
  // The layout helper drawn: the page's while printing, else the screen's; null without a
  // drawing.
  QvGsLayoutHelper* layoutHelper() const;
  // The pictures stored for the layouts, drawn after the markups.
  PreviewImageSet& previewImages() { return m_previewImages; }

  // The print settings dialog: 1 to print now; 0 when cancelled, or when the preview
  // (previewRequested set) or the window pick was asked for instead.
  int showPrintSettings(bool& previewRequested);
  // The print command: the settings, then the printer's dialog (or, printing to a file, the
  // file's name), then one page. A preview asked for in the settings prints by its own
  // Print button; closed without printing, it brings the settings back.
  void printDrawing();
  // The print preview of the page as printDrawing would print it: one page, so its next
  // page and page mode buttons are off. True when it printed by its Print button.
  void printPreview();
  bool showPrintPreview();
  // The printer's page set-up (command 57606).
  void printSetup();
  // Runs an output under the output-done dialog: work writes, giving the path written
  // and the failure (empty when done); the dialog stays until closed. With mailWritten,
  // a file written is mailed before the dialog waits to be closed.
  void runOutput(const std::function<QString(COutputDoneDlg& done, QString& path)>& work, bool mailWritten = false);
  // The printer the print commands print on, kept with what its set-up chose; made with
  // the page orientation of the settings' Print_Portrait.
  QPrinter& pagePrinter();
  // The settings' Print_Portrait as the printer's page orientation (portrait or
  // landscape), when the printer is made.
  void applyPrinterOrientation();
  // The printer's page orientation, as its set-up left it, back into Print_Portrait;
  // written with the settings file.
  void readPrinterOrientation();
  // One page on the printer by the print settings; false when nothing was printed.
  bool printOnPrinter(QPrinter& printer);
  // The image output dialog, then the image written and the outcome told.
  void publishImage();
  // The PDF output wizard, then the layouts written while the wait dialog shows each, and
  // the outcome told with View and Mail to.
  void publishPdf();
  // Before the pages: the pen widths applied once per drawing, lineweights shown.
  void beginPrinting();
  // Sets every entity's lineweight from the pen width of its colour (see
  // lineWeightFromMillimetres): the entities of every block, the attributes of block
  // references, and through a reference the entities of its block (not further); not
  // dimensions.
  void applyPenTable();
  // Printing one page into a page's DC (a PDF file, a printer, the print preview) by the
  // print settings: the area, fitted or at the scale (a drawing unit is 1/scale mm), in
  // black and white when chosen, then the markups when chosen. False, with nothing
  // printed, without a drawing, on an empty page or window, or at a scale not above 0.
  bool printToDc(HDC dc, const RECT& drawRect);
  // What renderToDc draws: the print settings' fields, and the page's background.
  struct PrintOptions
  {
    int fitToPaper = 1;
    double scale = 0.18;
    int area = 1;
    int markups = 1;
    int blackAndWhite = 1;
    COLORREF background = 0xFFFFFF;
  };
  // printToDc by the options rather than the print settings (images are drawn so too).
  bool renderToDc(HDC dc, const RECT& drawRect, const PrintOptions& options);
  // Releases the print device, gives the drawing its screen background again and stops
  // showing lineweights.
  void endPrinting();
  // The window printed when the print area is 2, in drawing points.
  void setPrintWindow(const QvGePoint3d& corner1, const QvGePoint3d& corner2);
  // Picking the print window: the next two left clicks on the drawing give its corners,
  // then the print settings (kPickForPrint) or the image output dialog (kPickForImage)
  // shows again with them and that window chosen. Escape or a right click cancels.
  enum WindowPickFor
  {
    kPickNone,
    kPickForPrint,
    kPickForImage
  };
  void startWindowPick(int forWhat);
  // kPickNone when no window is being picked.
  int windowPickPending() const { return m_windowPick; }

  // View commands.
  void zoomExtents();
  void zoomIn();
  void zoomOut();
  void startPan();
  void startZoomWindow();
  // The rotate command: turns the view by the angle the rotate dialog gives.
  void rotateView();
  // Rolls the view by the degrees about its line of sight (the drawing turns clockwise on
  // the screen) and redraws at once. Every markup stays on what it marks as the drawing
  // turns; a note's frame shows upright at its size, its text wrapped as before.
  void rotateViewBy(double degrees);
  void toggleFullScreen();
  int fitToExtents();
  // The next frame fits the model layout's view as it records the drawing, measuring what
  // the recording draws instead of walking the drawing once more before it, and notes the
  // moment of the fit. False where the view cannot: the separate fit is wanted.
  bool fitWhenRecorded();
  int zoomToWindowRect(const RECT& rect);
  void panByPixels(int dx, int dy);
  void zoomByWheel(int screenX, int screenY, int delta);
  void dragPanStep();
  // Whether a wheel zoom is running; wheel messages meanwhile are dropped.
  bool wheelBusy() const;
  // The first view of the screen layout helper, or null.
  QvGsView* activeView() const;
  RECT viewWindowRect(QvGsView* view) const;
  QvGePoint3d windowToWorld(double x, double y) const;
  POINT worldToWindow(const QvGePoint3d& point) const;

  // Snapping to the entities under the pointer. A snap found moves the marker there and
  // becomes the snap state; without one the state is left as it was. Nothing is found
  // without a drawing.
  int snapAtCursor(int x, int y);
  // A click that snaps is moved onto the snap's window point.
  int snapClickPoint(POINT& point);
  // The drawing length of 3 pixels at the current zoom.
  void updateSnapTolerance();
  const SnapState& snapState() const { return m_snap; }
  // The marker now on screen: -1 none, 0 segment, 1 circle, 2 arc.
  int snapMarkerKind() const { return m_snapEngine.markerKind(); }
  // The end-point, centre or mid-point cursor by the snap kind; the measuring cursor
  // without a snap.
  void setSnapCursor();

  // Measuring. The distance command takes two points and shows their distance in the
  // measure dialog; the area command takes vertices until a right click and shows the
  // polygon's area and perimeter in a message. A click that snaps takes the snap point.
  // Either command disarms the view command; a zoom or pan meanwhile keeps the command
  // and starts the rubber band again from its first point.
  void startDistanceMeasure();
  void startAreaMeasure();
  const MeasureState& measureState() const { return m_measure; }
  void setMeasureScale(double scale) { m_measure.scale = scale; }
  void setMeasureUnitText(const QString& text) { m_measure.unitText = text; }
  void setMeasureDecimals(int decimals) { m_measure.decimals = decimals; }
  // The dimension settings dialog in its settings form: OK takes its geometry page into
  // the defaults of new dimensions and its scale page into measuring.
  void editDimensionSettings();
  // Dimensions by clicks: command 32854 an aligned one, 32865 a horizontal or vertical
  // one. Two clicks take the measured points (a click that snaps takes the snap point),
  // a third places the dimension line. Command 32856 an angular one: two clicks pick
  // lines, a third places the arc; parallel lines cancel it with a message. Command
  // 32857 a radius: a click picks a circle or arc, a second places the label. The
  // prompts go to the status bar. A start ends measuring, red lines, a grip edit and an
  // unfinished dimension; they end it in turn.
  void beginAlignedDimension();
  void beginLinearDimension();
  void beginAngularDimension();
  void beginRadiusDimension();
  // From a start until the dimension is added or cancelled.
  bool dimensionPending() const { return m_dimension.placing(); }
  // Takes the preview off the window, drops the unfinished dimension and the prompt; a
  // grip edit ends with its markup kept.
  void cancelDimension();
  // The dimension markup under grip edit (mode 4 linear, 5 angular, 6 radius), selected
  // by a click on it; null when none.
  CPQMeasureMark* editedDimension() const { return m_dimension.edited; }
  // The dimension being placed or under grip edit; null when none.
  CPQMeasureMark* dimensionMarkup() const { return m_dimension.target(); }
  int dimensionMode() const { return m_dimension.mode; }
  // The first live dimension markup of the layout shown within 5 pixels of the window
  // point; null while measuring.
  CPQMeasureMark* pickDimensionMarkupAt(int x, int y);
  // The line (1) or the circle or arc (1) under the window point for the angular and the
  // radius dimension; 0 when there is none. A picked line's marker is drawn.
  int pickLineAt(int x, int y, QvGePoint3d& start, QvGePoint3d& end);
  int pickCircleOrArcAt(int x, int y, CircleTarget& target);
  // The single form of the dimension settings dialog for the markup: OK gives it the
  // text, font and sizes, and the defaults of new dimensions too when saved to global.
  void editDimensionProperties(CPQMeasureMark& markup);
  // The markup manager's rows: notes give title, layout and author, dimension markups
  // their text and layout; red lines no row. The number of rows added; 0 without a list.
  int fillMarkupList(CMarkupListCtrl* list) const;
  // The properties of the markup of the id: a note's through the markup properties dialog
  // (its saved defaults go to the settings), a dimension markup's through its own dialog.
  // A note's OK gives the markup manager's current row (when asked from the list) its
  // title and author anew, keeping the row selected; else the manager is refilled.
  void editMarkupProperties(int id, CMarkupListCtrl* list = nullptr);
  // Shows the layout (when named and not the current one, without regard to case) and
  // zooms to the markup's screen box grown by its own size on every side.
  void goToMarkup(int id, const QString& layout);
  // Deletes the first markup of the id and takes it off the window.
  void deleteMarkupById(int id);
  // Context menu 233 of the dimension markup: 32858 its properties, 32859 its deletion.
  std::unique_ptr<QMenu> dimensionMenu(CPQMeasureMark& markup);
  // The right button's menu at the point, with a drawing only: 180 "红线终点" while a red line
  // is drawn, 233 over a dimension markup, 171 over a note or while a red line is selected
  // (no "特性" then), else 211 of the view commands as the frame enables them.
  std::unique_ptr<QMenu> contextMenuAt(POINT at);
  // The id of the note the last context menu was opened on; -1 none.
  int contextMarkerId() const { return m_contextMarkerId; }
  // The name of the drawing's insertion units; empty without a drawing.
  QString drawingUnitsName() const;

  // Every layer of the name (without regard to case) switched on or off.
  void setLayerOnByName(const QString& name, bool on);

  // Set while a modal dialog of the program runs: the keyboard shortcuts and the wheel
  // leave the drawing alone.
  bool dialogOpen() const;
  void setDialogOpen(bool open);

  // Markups, drawn over the drawing on every paint: those of the layout shown.
  MarkupList& markups() { return m_markups; }
  const MarkupList& markups() const { return m_markups; }
  void drawMarkups(HDC dc, bool black);
  // Command 32804: every drag draws a red line on the layout shown, until command 32808
  // or a view command.
  void startRedLine();
  void OnRedLineEnd();
  // Commands 32798 to 32801 and 32834: the next drag on the layout shown makes a
  // rectangle, rounded rectangle, ellipse or cloud note, a click a text box; the outline
  // follows the pointer meanwhile. A view command ends the mode.
  void startRectangleMarkup();
  void startRoundRectMarkup();
  void startEllipseMarkup();
  void startCloudMarkup();
  void startTextBoxMarkup();
  // The markup tool mode (PickPointTool::Mode): kNone while a view command is armed.
  int markupMode() const;
  // Command 32803: the notes drawn whole or collapsed to their icons, deleted ones too;
  // notes read from a file follow the state.
  void toggleMarkupDisplay();
  bool markersCollapsed() const { return m_markups.markersCollapsed(); }
  // Command 32805 and the delete key: every selected markup is deleted; it keeps its id.
  void deleteSelectedMarkups();
  // Escape: ends the running command (a pan or zoom window, with its drag, measuring, a
  // dimension, a red line or note being made, the print window pick) and deselects the
  // markups of the layout shown.
  void deselectAllMarkups();
  // A click in text-box mode: a text box of 220 by 60 pixels whatever the zoom, its
  // top-left corner at the point, with the text-box defaults; its edit opens.
  void createTextBoxMarkup(POINT at);
  // The edit open over a note's text, or null. While it has the focus every key is its.
  CInplaceEdit* inplaceEdit() const;
  // The tip shown while the mouse rests on a note: its title and text.
  const CPQTitleTip& titleTip() const { return m_titleTip; }
  // Commits the open edit's text (with one blank after it) into its note and closes it.
  void finishInplaceEdit();
  // A double click: the edit over the first note of the layout shown whose text box holds
  // the point; 0 when there is none or the notes are collapsed.
  int editTextAt(int x, int y);
  // The grip under the pointer: kDimensionGrip on a grip of the dimension under grip
  // edit, 4 inside a note's box shrunk by 2 pixels, else the index of a grip of a selected
  // note holding the point; -1 none. The cursor follows.
  static constexpr int kDimensionGrip = 5;
  int gripUnderPoint(int x, int y);
  // The grip of the dimension under grip edit at the pointer, drawn hot; kDimensionGrip,
  // or -1 for none.
  int hoverDimensionGrip(int x, int y);
  int hoveredGrip() const { return m_hoveredGrip; }
  // The tool tip of the notes under the point, on any layout, deleted ones too (the last
  // one found wins); false when there is none.
  bool markupTipAt(int x, int y, QString& title, QString& body) const;
  bool drawingRedLine() const { return m_redLineTool.armed() && !m_services.commandActive; }
  // The markup file's text (UTF-8), and markups appended from one: true when it was read
  // whole; a damaged one gives the whole markups before the damage.
  std::string markupsToText() const;
  bool markupsFromText(std::string_view text);
  // Commands 32806 and 32807: the file dialog, then saveMarkupsTo or openMarkupsFrom. A
  // save asks before it replaces a markup file.
  void saveMarkupsToFile();
  void openMarkupFile();
  // True when done; a failure is told in a message box and changes nothing (a save
  // leaves the old file and keeps the markups changed), but for a damaged markup file,
  // whose markups before the damage are loaded and counted in the message, which says the
  // file was opened in part. A save writes to the path with ".mrk" added unless it ends in
  // it, and refuses an existing file that holds no markups.
  bool saveMarkupsTo(const QString& path);
  bool openMarkupsFrom(const QString& path);
  // When markups changed, asks whether to save them (Yes, No or Cancel). False on Cancel
  // and when the user wanted them saved and that failed: what would drop them must not go on.
  bool askSaveMarkups();
  // Writes every markup beside the drawing for the mail command and gives that file's path;
  // empty without markups or when the write fails (the drawing is then mailed alone).
  QString writeMailMarkupFile();

  ViewerServices& services();
  // The settings file: read by the view's initial update, written on destruction.
  ViewerSettings& settings();
  void readSettingsFile();
  void writeSettingsFile() const;

  // The surface window the device draws into; painting shows its pixels.
  HWND surfaceWindow() const { return m_window; }
  // Pending view operation: -1 none, 4 zoom window armed.
  int pendingOperation() const { return m_pendingOperation; }
  // The duration, in seconds, of the first fit to extents after an open or, where the
  // first frame measured the fit as it recorded, of the redraw after that fit: drags pan
  // live only while it lies strictly between 0 and 0.51.
  double extentsTime() const { return m_extentsTime; }
  void setExtentsTime(double seconds) { m_extentsTime = seconds; }
  // Mouse positions of a drag, in window pixels.
  POINT dragStart() const { return m_dragStart; }
  POINT dragEnd() const { return m_dragEnd; }
  void setDragPoints(POINT start, POINT end)
  {
    m_dragStart = start;
    m_dragEnd = end;
  }
  // The device size stored at the last set-up or growth.
  int deviceWidth() const { return m_deviceWidth; }
  int deviceHeight() const { return m_deviceHeight; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  // A press while picking the print window, and a move after its first corner, which
  // shows the rectangle to the pointer; whether it was taken.
  bool windowPickPress(Qt::MouseButton button, POINT at);
  bool windowPickMove(POINT at);
  void endWindowPick();
  QvSmartPtr<QvGsDevice> loadGdiModule(bool skip);
  const std::uint32_t* currentPalette() const;
  // The print window's corners on the print view, ordered; false when it has no area.
  bool printWindowOnPage(RECT& window) const;
  // The print window picked at the two window pixels.
  void setPickedWindow(POINT corner1, POINT corner2);
  // Printing at a scale: the page rectangle, from its top left corner, sized to the
  // extents of the active layout's block at the scale (units per millimetre of paper)
  // and then to the page's shape; gives the extents' upper left corner. Without extents
  // or a view the page stays and nothing is given.
  std::optional<QvGePoint3d> scalePrintRect(RECT& page, double pixelsPerMillimetre, double unitsPerMillimetre);
  // The rectangle of the window pick from its first corner to the pointer, shown while the
  // second corner is picked; drawn again, it is gone.
  void drawPickBand(POINT to);
  void erasePickBand();
  // Sets the device's background and palette and the context's palette background by
  // the display: monochrome shows black on white, else the background's palette.
  template <class Device>
  void applyColours(Device& device);
  void applyColours();
  void setOutputToClient();
  // Fits the surface and the device to the control's size and updates the views into
  // the device's frame, which the next paint shows; false without a device or an area.
  bool updateDeviceSize();
  // Updates the screen layout helper; a toolkit error is not shown and leaves the view
  // command's flag at -1.
  void updateScreen();
  // Marks the drawing for the next paint and repaints at once.
  void invalidate();
  void redrawNow();
  // Fits the new drawing's extents and records its first frame, the progress bar
  // moving through the entities recorded.
  void recordFirstFrame();
  // Shows the surface as it is, without updating the device (rubber bands).
  void showSurface();
  void paintDevice();
  void finishZoomPan();
  // Ends the view command that moved the view during a dimension or measuring input.
  void handViewBackToInput();
  void zoomByFactor(double factor);
  // The pan cursor while panning, the zoom-window cursor while zooming to a window, else
  // the window's own.
  void updateCursor();
  QvGsBaseVectorizeView* firstView() const;
  void measureMove(POINT at);
  // A left click while measuring: the first point, or the second of a distance, or the
  // next area vertex.
  void measureClick(POINT at);
  // The rubber band starts at the point.
  void startMeasureBand(POINT window, const QvGePoint3d& point);
  void showDistance();
  // Draws the edge from the last vertex to the new one, where the band starts again.
  void fixAreaEdge();
  // Ends the area command: the closed outline shows with the result message, then goes.
  void finishArea();
  // Takes the rubber band and the snap marker off the window and ends the command.
  void endMeasuring();
  // The unit text, else the insertion units' name.
  QString measureLabel() const;
  QPoint clientPoint(QMouseEvent* event) const;
  // Before another drawing: the save question, then an empty list counting from 0; false
  // when the markups could not be saved as the user wanted.
  bool dropMarkups();
  // Shows the drawing that `read` gives in place of the one shown (1); when it throws, the
  // drawing shown stays (0).
  int showDrawingRead(const QString& path, const std::function<QvSmartPtr<QvDbDatabase>(RecoveryReport&)>& read);
  // Every external reference of the drawing whose file cannot be found, one line each,
  // in one message box; nothing when all are found.
  void reportMissingReferences();
  void startDimension(int mode);
  void dimensionClick(POINT at);
  void linearClick(POINT at);
  void angularClick(POINT at);
  void radiusClick(POINT at);
  void dimensionMove(POINT at);
  void linearMove(POINT at);
  // Takes the band or the old preview off the window, lets the markup move and draws its
  // preview.
  void movePreview(const std::function<void(CPQMeasureMark&)>& place);
  // The last placing step, then the markup joins the list and the tool is idle.
  void finishDimension(const std::function<void(CPQMeasureMark&)>& place);
  // A left button on a placed dimension: grabs a grip of the one under edit, else
  // selects the one under the point for grip edit (or ends the edit). Whether the click
  // was taken.
  bool dimensionPress(POINT at);
  bool dimensionGripMove(POINT at);
  bool dimensionGripRelease(POINT at);
  // Takes the snap marker off the window.
  void clearSnapMarker();
  // The active layout's id, null without a drawing.
  QvDbObjectId activeLayoutId() const;
  // The dimension line through the window point, on the tool's axis for a horizontal
  // or vertical dimension.
  void placeDimension(POINT at);
  void showPrompt(const QString& text);
  // Red-line drags; each answers whether it took the event.
  bool redLinePress(POINT at);
  bool redLineMove(POINT at);
  bool redLineRelease();
  void startShapeMarkup(int mode);
  // Whether a markup tool (red line or shape) takes the mouse.
  bool markupToolArmed() const;
  // Shape drags; each answers whether it took the event.
  bool shapePress(POINT at);
  bool shapeMove(POINT at);
  bool shapeRelease(POINT at);
  // The note of the dragged box with the note defaults, its edit open.
  void finishMarkupCreation();
  // Gives the note the next id, appends and draws it, and opens its edit.
  void addNote(std::unique_ptr<CPQMarker> note);
  void openInplaceEdit(CPQMarker& note);
  // A left button down that takes a grip of a selected note; whether one was taken.
  bool startGripDrag(POINT at);
  bool finishGripDrag();
  // A left button down with no tool: notes and red lines under the point are selected.
  void selectMarkupsAt(POINT at);
  // Every left button up: the notes under the point selected, the others not.
  void updateSelectionAt(POINT at);
  void showMarkupTip(POINT at);

  // Destroyed last: every toolkit object below is gone before the toolkit stops.
  ViewerServices m_services;
  QvSmartPtr<QvDbDatabase> m_database;
  QvSmartPtr<QvGiContextForDbDatabase> m_context;
  QvSmartPtr<QvGsLayoutHelper> m_screenHelper;
  // The screen device, held from the moment it is made: a set-up that fails before the
  // layout helper wraps it keeps it.
  QvSmartPtr<QvGsDevice> m_screenDevice;
  // The layout helper of the page being printed; while m_printing is set the view
  // commands and conversions work on its view, and a paint shows the surface as it is.
  QvSmartPtr<QvGsLayoutHelper> m_printHelper;
  int m_printing = 0;
  // Set while an output runs under its dialog: called as the page's drawing goes on, it
  // lets the events through.
  std::function<void()> m_outputPump;
  int m_penTableApplied = 0;
  int m_printToFile = 0;
  std::shared_ptr<QPrinter> m_printer;
  QvGePoint3d m_printCorners[2];
  // The print window's corners on the screen when they were set.
  POINT m_printPixels[2]{};
  // The window pick: what it is for, the corners clicked so far and the first of them,
  // and the end of its rectangle on the screen, if shown.
  int m_windowPick = kPickNone;
  int m_pickClicks = 0;
  POINT m_pickFirst{};
  std::optional<POINT> m_pickBandEnd;
  // The last image output's choices, offered again.
  ImageOutputRequest m_imageRequest;
  PdfOutputRequest m_pdfRequest;
  QvSmartPtr<QvRxModule> m_gdiModule;
  HWND m_window = 0;
  QString m_drawingPath;
  QString m_lastOpenError;
  bool m_openDeclined = false;
  QStringList m_recoveryReport;
  QString m_layoutName;
  COLORREF m_background = 0;
  int m_monochrome = 0;
  int m_rebuildSuppressed = 0;
  int m_deviceWidth = 0;
  int m_deviceHeight = 0;
  int m_justOpened = 0;
  double m_extentsTime = 0.0;
  // When the last fit made while recording set the view.
  std::optional<std::chrono::steady_clock::time_point> m_recordingFittedAt;
  int m_firstPaintPending = 1;
  int m_pendingOperation = -1;
  int m_wheelBusy = 0;
  int m_dialogOpen = 0;
  POINT m_dragStart = {};
  POINT m_dragEnd = {};
  // Set by invalidate: the next paint updates the device.
  bool m_deviceDirty = true;
  // Set while a paint is to show the surface only.
  bool m_surfaceOnly = false;
  // Set while a drawing is opened or imported.
  bool m_opening = false;
  // While the first frame of a drawing records, the progress meter's pump may let a
  // paint or resize through: a paint shows the background, a resize waits for the end.
  // While an output draws a page, a resize waits for it likewise.
  bool m_recordingFirstFrame = false;
  bool m_resizedWhileRecording = false;
  ViewerSettings m_settings;
  SnapState m_snap;
  EntitySnapEngine m_snapEngine;
  // End point, mid point, centre.
  std::optional<QCursor> m_snapCursors[3];
  MeasureState m_measure;
  MarkupList m_markups;
  PreviewImageSet m_previewImages;
  RedLineTool m_redLineTool;
  PickPointTool m_shapeTool;
  int m_hoveredGrip = -1;
  int m_contextMarkerId = -1;
  QPointer<CInplaceEdit> m_inplaceEdit;
  CPQTitleTip m_titleTip;
  DimensionInput m_dimension;
};
