#pragma once
#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "graphics/gi/QvGiConveyorGeometry.h"
#include "import/dwf/DwfImporter.h"
#include "import/dwf/W3dReader.h"
#include "TempFolder.h"
#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The units of a sheet in millimetres, half a unit to the millimetre, moved by (10, 20).
inline const char* const kUnits = "Units \"Millimeters\" 0.5 0 0 0 0 0.5 0 0 0 0 1 0 10 20 0 1";

// W2D streams written opcode by opcode, in the ASCII or the binary forms; points of the
// binary forms are coded from the last point, as the reader expects.
class W2dStream
{
public:
  explicit W2dStream(bool binary, const char* header = "(W2D V06.00)");

  const std::string& bytes() const { return m_bytes; }
  bool binary() const { return m_binary; }

  W2dStream& polyline(const W2dPoints& points);
  W2dStream& polygon(const W2dPoints& points);
  W2dStream& polytriangle(const W2dPoints& points);
  W2dStream& polymarker(const W2dPoints& points);
  W2dStream& contourSet(const std::vector<std::int32_t>& counts, const W2dPoints& points);
  W2dStream& gouraudPolyline(const W2dPoints& points);
  // Outlined while fill is off, filled while it is on.
  W2dStream& ellipse(W2dPoint centre, std::int32_t major, std::int32_t minor, std::uint16_t start, std::uint16_t end,
                     std::uint16_t tilt);
  W2dStream& colorIndex(int index);
  W2dStream& colorRgba(int red, int green, int blue, int alpha);
  W2dStream& fill(bool on);
  W2dStream& visible(bool on);
  W2dStream& lineWeight(std::int32_t weight);
  // An ASCII extended opcode, "(" text ")", the same in both forms.
  W2dStream& extended(const std::string& text);
  // A binary extended opcode with its payload.
  W2dStream& binaryExtended(std::uint16_t opcode, const std::string& payload);
  // The image's binary opcode with its fields and data.
  W2dStream& image(const W2dImage& image);
  // The run deflated into one compressed-run opcode.
  W2dStream& compressed(const std::string& run);
  W2dStream& raw(const std::string& bytes);

private:
  void points(char ascii, char binary, const W2dPoints& list);
  void count(std::size_t value);
  void relative(W2dPoint point);
  void ascii(const W2dPoints& list);

  bool m_binary;
  std::string m_bytes;
  W2dPoint m_last;
};

std::string deflated(const std::string& bytes);

// W3D streams written opcode by opcode in the reader's binary forms.
class W3dStream
{
public:
  W3dStream();

  const std::string& bytes() const { return m_bytes; }

  W3dStream& open(const std::string& name);
  W3dStream& close();
  W3dStream& reference(const std::string& name);
  W3dStream& color(std::uint8_t mask, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  W3dStream& matrix(const std::array<float, 16>& values);
  W3dStream& line(const W3dPoint& start, const W3dPoint& end);
  W3dStream& circle(char kind, const W3dPoint& start, const W3dPoint& middle, const W3dPoint& end);
  // "e" writes the start and end, "E" none.
  W3dStream& ellipse(char kind, const W3dPoint& centre, const W3dPoint& major, const W3dPoint& minor, float start = 0,
                     float end = 0);
  W3dStream& polypoint(const std::vector<W3dPoint>& points);
  W3dStream& shell(const std::vector<W3dPoint>& points, const std::vector<std::int32_t>& faces,
                   const std::vector<W3dFaceAttribute>& faceAttributes = {});
  W3dStream& nurbsCurve(const W3dNurbsCurve& curve);
  W3dStream& textFont(const W3dTextFont& font);
  // "x" with the encoding, "T" without one.
  W3dStream& text(const W3dPoint& position, const std::string& characters, std::optional<std::uint8_t> encoding = {});
  W3dStream& camera(const W3dCamera& camera);
  W3dStream& raw(const std::string& bytes);

private:
  void int32(std::int32_t value);
  void real(float value);
  void point(const W3dPoint& value);
  void name(const std::string& text);

  std::string m_bytes;
};

struct SheetFixture
{
  std::string sectionName;
  std::string sectionType = "com.example.dwf.ePlot";
  // Empty: the descriptor holds no "Layout Name".
  std::string layoutName;
  std::string layoutNameCategory;
  // Empty: no paper element.
  std::string paper;
  std::vector<std::string> streams;
  // The role of the streams: a model section's are "3d streaming graphics".
  std::string streamRole = "2d streaming graphics";
};

struct PackageEntry
{
  std::string name;
  std::string bytes;
  // Encrypted with the password when not empty.
  std::string password;
  // When set, the entry claims this size whatever its bytes expand to.
  std::optional<std::uint64_t> declaredSize;
};

// The entries of a package of the sheets: manifest, descriptors and streams.
std::vector<PackageEntry> packageEntries(const std::vector<SheetFixture>& sheets, const std::string& password = {});
// The entries of a package with one model section holding the W3D stream.
std::vector<PackageEntry> modelPackageEntries(const std::string& w3d);
// A zip of the entries after the header (none when empty), written with minizip.
void writeZip(const std::string& path, const std::vector<PackageEntry>& entries,
              const std::string& header = "(DWF V06.00)");

// The current layout zoomed to its extents and drawn through its layout helper on a
// bitmap device of the size, as the viewer shows it; with a tap, whatever leaves the
// linetype stage of the layout's view goes to the tap as well.
void drawCurrentLayout(QvDbDatabase* drawing, int width = 320, int height = 240,
                       QvGiConveyorGeometry* linetypeTap = nullptr);
// Every layout of the drawing made current in turn and drawn so; the first layout is
// current again afterwards.
void drawEveryLayout(QvDbDatabase* drawing);

// The toolkit started by the viewer's services, a new drawing per test.
class DwfImportTest : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;
  // A new drawing and a new importer.
  void startAgain();
  // The same as the window takes a DWF: an imperial drawing, and paper of 297 by 210
  // millimetres where the file names none.
  void startAsTheWindow();

  // Imports the file into the test's drawing with the properties set by name.
  int importFile(const std::string& path, std::int32_t layoutNumber = -1, bool preserveColorIndices = true,
                 const std::string& password = {});
  // Imports one W2D stream written to a raw W2D file.
  int importStream(const W2dStream& stream, bool preserveColorIndices = true);
  // A new drawing whose host services keep the warnings they are given in m_warnings.
  void startRecordingWarnings();

  // The layouts other than Model, in dictionary order.
  std::vector<std::string> layoutNames() const;
  // The entities of the block of the named layout ("Model" for model space), without
  // the layout's own viewports.
  std::vector<QvSmartPtr<QvDbEntity>> entitiesOf(const std::string& layout) const;
  std::vector<QvSmartPtr<QvDbEntity>> modelEntities() const { return entitiesOf("Model"); }

  // The "ImportW3d" property that importFile sets.
  bool m_importW3d = false;
  ViewerServices m_services;
  std::vector<std::string> m_warnings;
  QvSmartPtr<QvDbHostAppServices> m_recordingHost;
  QvSmartPtr<QvDbDatabase> m_database;
  QvSmartPtr<QvDwfImport> m_importer;
  TempFolder m_folder;
};
