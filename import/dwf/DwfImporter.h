#pragma once
#include "database/core/QvCmColor.h"
#include "database/dictionaries/QvDbGroup.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/ids/QvDbObjectId.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "import/dwf/DwfProperties.h"
#include "geometry/QvGeMatrix4x4.h"
#include "import/dwf/W2dReader.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"
#include "views/QvDbLayout.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QvDbEntity;
class QvDbHatch;
class QvGePoint3d;
class DwfImporter;

// The importer of DWF packages, single-stream DWF files and raw W2D streams into a
// drawing database. Its caller fills the properties, then imports once.
class QvDwfImport : public QvRxObject
{
public:
  // 0 read, 1 the package could not be opened or a plot section is none, 3 no path or a
  // file of no supported kind, 4 no database. Errors of the database and the package
  // (a wrong password, a damaged entry) are thrown.
  virtual int import() = 0;
  virtual QvSmartPtr<QvRxDictionary> properties() = 0;
};

QvSmartPtr<QvDwfImport> createDwfImporter();
QvRxObjectPtr createDwfImporterObject();

// Reads the DWF package, single-stream DWF file or W2D stream into the drawing, on paper
// of 297 by 210 millimetres where the file names none; a result other than 0 throws its
// error.
void importDwfFile(QvDbDatabase& database, const QvString& path);
// The names read through the DWF import rather than as drawings: those ending in ".dwf",
// in any letter case.
bool isDwfFileName(const QvString& path);

// The kinds of file told by their first 12 bytes.
enum class DwfFileKind
{
  Package,
  RawW2d,
  SingleStream,
  BareZip,
  Unknown,
};
DwfFileKind classifyDwfHeader(const std::uint8_t (&header)[12]);

// Logical W2D coordinates to drawing coordinates: measured over the first pass of a
// stream, fixed between the passes.
class DwfCoordinateMapper
{
public:
  explicit DwfCoordinateMapper(DwfImporter& importer)
      : m_importer(importer)
  {
  }

  void reset();
  QvGePoint3d toDrawingPoint(const W2dPoint& point) const;
  double toDrawingLength(double length) const { return length * scale; }
  void growExtents(const W2dBounds& bounds, const W2dReader& reader);
  void setUpPlotSettings(double width, double height, std::int32_t units);
  void fitToPaper();
  void takeUnits(const W2dUnits& newUnits);
  void takePlotInfo(const W2dPlotInfo& info);

  // 2 not set, 1 millimetres, 0 inches.
  std::int32_t paperUnits = 2;
  double paperWidth = 0.0;
  double paperHeight = 0.0;
  double offsetX = 0.0;
  double offsetY = 0.0;
  double scale = 1.0;
  W2dBounds extentsWindow{};
  W2dUnits units;
  bool unitsKnown = false;
  W2dBounds logicalExtents{};
  bool measuringPass = true;

private:
  bool extentsEmpty() const;
  void centreOnPaper(double printableWidth, double printableHeight, double extentHeight, double extentWidth);

  DwfImporter& m_importer;
};

// Where the entities of a stream go, with the attributes of the rendition.
class DwfBlockWriter
{
public:
  explicit DwfBlockWriter(DwfImporter& importer)
      : m_importer(importer)
  {
  }

  void reset();
  void setLayout(const QvDbObjectId& layoutId);
  void appendEntity(QvDbEntity* entity, const W2dReader& reader);
  // A new hatch in the block with the rendition's fill pattern, for the caller's loops.
  QvSmartPtr<QvDbHatch> makeHatch(const W2dReader& reader);
  void selectLayer(const W2dLayer& layer);
  void selectObjectNode(std::int32_t number, const QvString& name);
  // The block that takes the geometry that follows.
  void setCurrentBlock(const QvDbObjectId& blockId);
  // A new viewport in the block of the current layout.
  QvDbObjectId makeViewport();

  QvSmartPtr<QvDbGroup> currentGroup;
  std::map<std::int32_t, QvSmartPtr<QvDbGroup>> groupsByNode;
  QvSmartPtr<QvDbBlockTableRecord> currentBlock;
  std::map<std::int32_t, QvDbObjectId> layersByNumber;
  QvSmartPtr<QvDbLayout> currentLayout;

private:
  DwfImporter& m_importer;
};

// Line patterns and weights to linetypes and lineweights; builds polylines.
class DwfLineStyleTable
{
public:
  explicit DwfLineStyleTable(DwfImporter& importer)
      : m_importer(importer)
  {
  }

  QvDbObjectId linetypeFor(const W2dReader& reader);
  std::int16_t lineweightFor(const W2dReader& reader) const;
  void addPolyline(const W2dPoints& points, const W2dReader& reader);

  std::map<std::int32_t, QvDbObjectId> linetypesByPattern;

private:
  DwfImporter& m_importer;
};

// One distinct font of the import: the text style made for it and the ratio that turns
// its cell heights into text heights.
struct DwfFontRecord
{
  W2dFont font;
  QvDbObjectId style;
  double heightRatio = 1.0;
};

// The fonts of the import, each a text style "style<n>"; the records live for the whole
// import, so the styles of one sheet serve the next.
class DwfFontTable
{
public:
  explicit DwfFontTable(DwfImporter& importer)
      : m_importer(importer)
  {
  }

  // Makes the font's style the drawing's current one, making the style first when no
  // font of the same name, bold and italic flags and flags word was met.
  void selectFont(const W2dFont& font);
  // A cell height in logical units as a text height in drawing units.
  double textHeight(double height) const;
  const DwfFontRecord* current() const
  {
    return currentFont >= 0 && std::size_t(currentFont) < fonts.size() ? &fonts[std::size_t(currentFont)] : nullptr;
  }

  std::vector<DwfFontRecord> fonts;
  std::int32_t currentFont = -1;

private:
  void computeHeightRatio(DwfFontRecord& record, class QvDbTextStyleTableRecord* style);

  DwfImporter& m_importer;
};

// Image definitions by identifier, for the images of one stream.
class DwfImageTable
{
public:
  explicit DwfImageTable(DwfImporter& importer)
      : m_importer(importer)
  {
  }

  // A raster image entity on the image's rectangle, with the definition of its
  // identifier (made first when new). An image without an identifier has a definition
  // of its own. An image whose data do not hold its pixels, or whose pixels pass the cap,
  // makes nothing (eInvalidInput), and the stream reads on.
  void addImage(const W2dImage& image, const W2dReader& reader);

  std::map<std::int32_t, QvDbObjectId> imagesById;

private:
  DwfImporter& m_importer;
};

// The text of a text opcode in the current font: single-line text, fitted to its bounds
// when the font asks for it, or multiline text when the font's spacing is not normal.
void addDwfText(DwfImporter& importer, const W2dText& text, const W2dReader& reader);

// The view record of the name opened for write, made when the drawing has none.
QvSmartPtr<class QvDbViewTableRecord> openDwfViewRecord(DwfImporter& importer, const QvString& name);
// A named view of the sheet as a view record of its name, replacing one of the same name.
void addDwfNamedView(DwfImporter& importer, const W2dNamedView& view);
// The initial view: the active viewport record of model space, or the overall viewport
// of a paper layout (made when it has none). Nothing when the sheet drew nothing.
void applyDwfView(DwfImporter& importer, const W2dBounds& view);
// Returns the stream to the layout's block; a viewport with a contour then opens a block
// "Viewport<n>", inserted at the origin and clipped along its first contour, which takes
// the geometry up to the next viewport opcode.
void openDwfViewport(DwfImporter& importer, const W2dViewport& viewport, const W2dReader& reader);

// The W2D actions of the import; each reaches its importer through the current one and
// throws eNotInitializedYet when there is none.
class DwfW2dActions : public W2dActions
{
public:
  void polyline(W2dReader& reader, const W2dPoints& points) override;
  void polygon(W2dReader& reader, const W2dPoints& points) override;
  void polytriangle(W2dReader& reader, const W2dPoints& points) override;
  void contourSet(W2dReader& reader, const W2dContourSet& set) override;
  void gouraudPolyline(W2dReader& reader, const W2dPoints& points) override;
  void gouraudPolytriangle(W2dReader& reader, const W2dPoints& points) override;
  void polymarker(W2dReader& reader, const W2dPoints& points) override;
  void outlineEllipse(W2dReader& reader, const W2dEllipse& ellipse) override;
  void filledEllipse(W2dReader& reader, const W2dEllipse& ellipse) override;
  void layer(W2dReader& reader, const W2dLayer& layer) override;
  void objectNode(W2dReader& reader, const W2dObjectNode& node) override;
  void background(W2dReader& reader, std::uint32_t rgba) override;
  void units(W2dReader& reader, const W2dUnits& units) override;
  void plotInfo(W2dReader& reader, const W2dPlotInfo& info) override;
  void summary(W2dReader& reader, W2dSummary kind, const QvString& text) override;
  void font(W2dReader& reader, const W2dFont& font) override;
  void text(W2dReader& reader, const W2dText& text) override;
  void image(W2dReader& reader, const W2dImage& image) override;
  void view(W2dReader& reader, const W2dBounds& box) override;
  void namedView(W2dReader& reader, const W2dNamedView& view) override;
  void viewport(W2dReader& reader, const W2dViewport& viewport) override;
};

// A segment of a W3D stream: opened with its parent's attributes, then changed by its
// own attribute opcodes for what follows in it and in the segments opened inside it.
struct W3dTextFont;

struct W3dSegmentState
{
  W3dSegmentState* parent = nullptr;
  QvGeMatrix4x4 transform;
  QvCmColor color;
  // The geometry kinds the colour applies to: 1 faces, 4 lines and curves, 16 text.
  std::uint32_t colorMask = 0;
  // The entities added while the segment was current, after those its parent held when
  // it was opened.
  QvArray<QvDbObjectId> entityIds;
  // The height of text set by a text font; 0 keeps the text style's.
  double textSize = 0.0;
  std::string path;
  // Model space, or the block of an include-library segment.
  QvDbObjectId blockId;
};

// A W3D colour channel from 0 to 1 as a byte, truncated.
std::uint8_t w3dColorChannel(float channel);
// A W3D text font as the W2D font the font table selects.
W2dFont w3dTextFontToW2dFont(const W3dTextFont& font);

// The importer's state, shared by all its reading code.
class DwfImporter : public QvDwfImport
{
public:
  DwfImporter();
  ~DwfImporter() override;

  int import() override;
  QvSmartPtr<QvRxDictionary> properties() override;

  // The importer whose stream is being read; null when none is alive.
  static DwfImporter* current();

  int importPackage(const QvString& path, const QvString& password);
  int importW2dStream(const std::string& path, double paperWidth, double paperHeight, std::int32_t paperUnits);
  void resetStreamState();
  // Reads a model section's W3D stream into model space and the include-library blocks.
  // An opcode that ends the stream early keeps what came before; the host is warned of
  // it, naming the source, the reason and the opcode's byte.
  void importW3dStream(const std::vector<std::uint8_t>& bytes, const QvString& source);
  // Appends the entity to the current segment's block, in its colour when the mask has
  // the kind, transformed by its matrix unless it already stands where it belongs.
  void addW3dEntity(QvDbEntity* entity, std::uint32_t kind, bool transform = true);
  void setBackground(std::uint32_t color);
  bool preserveColorIndices() const;

  QvSmartPtr<QvDbDatabase> targetDatabase;
  QvSmartPtr<DwfProperties> dwfProperties;
  std::vector<QvString> layoutNames;
  DwfCoordinateMapper mapper{*this};
  DwfBlockWriter blockWriter{*this};
  DwfLineStyleTable lineStyleTable{*this};
  DwfFontTable fontTable{*this};
  DwfImageTable imageTable{*this};
  bool skipSummaryInfo = true;
  // Segments of every W3D stream of the import, by name; a later stream can refer to a
  // segment of an earlier one.
  std::map<std::string, W3dSegmentState> segmentsByPath;
  W3dSegmentState* currentSegment = nullptr;

private:
  void readW2dStream(const std::vector<std::uint8_t>& bytes);
  void importModelSection(class DwfPackage& package, const struct DwfSection& section);
  QvString sheetLayoutName(const struct DwfSection& section, const struct DwfSectionDescriptor& descriptor) const;
  void makeSheetLayout(const QvString& name);
};

// A symbol name from a W2D name: the characters names cannot hold become "_".
QvString symbolNameFromW2d(const QvString& text);
// The prefix and the first number from start up whose name the dictionary lacks.
QvString makeUniqueName(const QvString& prefix, const std::function<bool(const QvString&)>& taken, std::int32_t start);
