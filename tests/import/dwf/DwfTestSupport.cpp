#include "DwfTestSupport.h"

#include "database/dictionaries/QvDbDictionary.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbViewport.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gi/QvGiConveyorEmbranchment.h"
#include "graphics/gi/QvGiLinetyper.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsModule.h"
#include "QvTestSupport.h"
#include "runtime/QvBackgroundPalette.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvVariant.h"
#include "viewer/ViewerHostAppServices.h"
#include "views/QvAbstractViewPE.h"
#include "views/QvDbLayout.h"
#include "views/QvGsLayoutHelper.h"

#include <zip.h>
#include <zlib.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

bool fits16(std::int64_t value)
{
  return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

void little(std::string& bytes, std::uint64_t value, int size)
{
  for (int i = 0; i < size; ++i)
    bytes.push_back(char((value >> (8 * i)) & 0xFF));
}

// One step of the reflected CRC-32 on a running value, bit by bit.
std::uint32_t crc32Byte(std::uint32_t value, std::uint8_t c)
{
  value ^= c;
  for (int i = 0; i < 8; ++i)
    value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
  return value;
}

std::string deflateWith(const std::string& bytes, int windowBits)
{
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, uLong(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = uInt(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The traditional zip encryption of the bytes, after its twelve-byte header whose last
// byte is the check byte.
std::string encrypted(const std::string& bytes, const std::string& password, std::uint8_t check)
{
  std::uint32_t keys[3] = {305419896u, 591751049u, 878082192u};
  const auto update = [&](std::uint8_t c) {
    keys[0] = crc32Byte(keys[0], c);
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
    keys[2] = crc32Byte(keys[2], std::uint8_t(keys[1] >> 24));
  };
  for (const char c : password)
    update(std::uint8_t(c));
  std::string plain = "0123456789";
  plain.push_back(char(check >> 1));
  plain.push_back(char(check));
  plain += bytes;
  std::string out;
  for (const char c : plain) {
    const std::uint32_t temp = (keys[2] & 0xFFFF) | 2;
    out.push_back(char(std::uint8_t(c) ^ ((temp * (temp ^ 1)) >> 8)));
    update(std::uint8_t(c));
  }
  return out;
}

} // namespace

std::string deflated(const std::string& bytes)
{
  return deflateWith(bytes, MAX_WBITS);
}

W2dStream::W2dStream(bool binary, const char* header)
    : m_binary(binary)
    , m_bytes(header)
{
}

void W2dStream::count(std::size_t value)
{
  if (value >= 1 && value <= 255) {
    m_bytes.push_back(char(value));
  } else {
    m_bytes.push_back('\0');
    little(m_bytes, value - 256, 2);
  }
}

void W2dStream::relative(W2dPoint point)
{
  const std::int64_t dx = std::int64_t(point.x) - m_last.x;
  const std::int64_t dy = std::int64_t(point.y) - m_last.y;
  little(m_bytes, std::uint64_t(dx), 4);
  little(m_bytes, std::uint64_t(dy), 4);
  m_last = point;
}

void W2dStream::ascii(const W2dPoints& list)
{
  for (const W2dPoint& point : list)
    m_bytes += " " + std::to_string(point.x) + "," + std::to_string(point.y);
  if (!list.empty())
    m_last = list.back();
}

void W2dStream::points(char asciiOpcode, char binaryOpcode, const W2dPoints& list)
{
  if (!m_binary) {
    m_bytes += asciiOpcode + std::string(" ") + std::to_string(list.size());
    ascii(list);
    return;
  }
  // The short form when every step fits in 16 bits.
  bool narrow = true;
  W2dPoint last = m_last;
  for (const W2dPoint& point : list) {
    narrow = narrow && fits16(std::int64_t(point.x) - last.x) && fits16(std::int64_t(point.y) - last.y);
    last = point;
  }
  const char shortOpcodes[][2] = {{'p', 0x10}, {'y', 0x19}, {'t', 0x14}, {'m', char(0x8D)}};
  char opcode = binaryOpcode;
  if (narrow)
    for (const auto& pair : shortOpcodes)
      if (pair[0] == binaryOpcode)
        opcode = pair[1];
  m_bytes.push_back(opcode);
  count(list.size());
  for (const W2dPoint& point : list) {
    if (opcode == binaryOpcode) {
      relative(point);
    } else {
      little(m_bytes, std::uint64_t(std::int64_t(point.x) - m_last.x), 2);
      little(m_bytes, std::uint64_t(std::int64_t(point.y) - m_last.y), 2);
      m_last = point;
    }
  }
}

W2dStream& W2dStream::polyline(const W2dPoints& list)
{
  points('P', 'p', list);
  return *this;
}

W2dStream& W2dStream::polygon(const W2dPoints& list)
{
  points('Y', 'y', list);
  return *this;
}

W2dStream& W2dStream::polytriangle(const W2dPoints& list)
{
  points('T', 't', list);
  return *this;
}

W2dStream& W2dStream::polymarker(const W2dPoints& list)
{
  points('M', 'm', list);
  return *this;
}

W2dStream& W2dStream::contourSet(const std::vector<std::int32_t>& counts, const W2dPoints& list)
{
  if (!m_binary) {
    m_bytes += "K " + std::to_string(counts.size());
    for (const std::int32_t each : counts)
      m_bytes += " " + std::to_string(each);
    ascii(list);
    return *this;
  }
  m_bytes.push_back('k');
  count(counts.size());
  for (const std::int32_t each : counts)
    count(std::size_t(each));
  for (const W2dPoint& point : list)
    relative(point);
  return *this;
}

W2dStream& W2dStream::gouraudPolyline(const W2dPoints& list)
{
  if (!m_binary) {
    m_bytes += "Q " + std::to_string(list.size());
    for (const W2dPoint& point : list) {
      ascii({point});
      m_bytes += " 4278190335";
    }
    return *this;
  }
  m_bytes.push_back('q');
  count(list.size());
  for (const W2dPoint& point : list) {
    relative(point);
    little(m_bytes, 0xFF0000FFu, 4);
  }
  return *this;
}

W2dStream& W2dStream::ellipse(W2dPoint centre, std::int32_t major, std::int32_t minor, std::uint16_t start,
                              std::uint16_t end, std::uint16_t tilt)
{
  const bool circle = major == minor && tilt == 0;
  if (!m_binary) {
    m_bytes += circle ? "R" : "E";
    ascii({centre});
    m_bytes += " " + std::to_string(major);
    if (!circle)
      m_bytes += "," + std::to_string(minor);
    m_bytes += " " + std::to_string(start) + "," + std::to_string(end);
    if (!circle)
      m_bytes += " " + std::to_string(tilt);
    return *this;
  }
  m_bytes.push_back(circle ? 'r' : 'e');
  relative(centre);
  little(m_bytes, std::uint32_t(major), 4);
  if (!circle)
    little(m_bytes, std::uint32_t(minor), 4);
  little(m_bytes, start, 2);
  little(m_bytes, end, 2);
  if (!circle)
    little(m_bytes, tilt, 2);
  return *this;
}

W2dStream& W2dStream::colorIndex(int index)
{
  if (m_binary) {
    m_bytes.push_back('c');
    m_bytes.push_back(char(index));
  } else {
    m_bytes += "C " + std::to_string(index);
  }
  return *this;
}

W2dStream& W2dStream::colorRgba(int red, int green, int blue, int alpha)
{
  if (m_binary) {
    m_bytes += {char(0x03), char(red), char(green), char(blue), char(alpha)};
  } else {
    m_bytes += "C " + std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue) + "," +
               std::to_string(alpha);
  }
  return *this;
}

W2dStream& W2dStream::fill(bool on)
{
  m_bytes.push_back(on ? 'F' : 'f');
  return *this;
}

W2dStream& W2dStream::visible(bool on)
{
  m_bytes.push_back(on ? 'V' : 'v');
  return *this;
}

W2dStream& W2dStream::lineWeight(std::int32_t weight)
{
  if (m_binary) {
    m_bytes.push_back(0x17);
    little(m_bytes, std::uint32_t(weight), 4);
  } else {
    extended("LineWeight " + std::to_string(weight));
  }
  return *this;
}

W2dStream& W2dStream::extended(const std::string& text)
{
  m_bytes += "(" + text + ")";
  return *this;
}

W2dStream& W2dStream::binaryExtended(std::uint16_t opcode, const std::string& payload)
{
  m_bytes.push_back('{');
  little(m_bytes, payload.size() + 3, 4);
  little(m_bytes, opcode, 2);
  m_bytes += payload;
  m_bytes.push_back('}');
  return *this;
}

W2dStream& W2dStream::image(const W2dImage& image)
{
  std::string payload;
  little(payload, image.columns, 2);
  little(payload, image.rows, 2);
  for (const std::int32_t value :
       {image.minCorner.x, image.minCorner.y, image.maxCorner.x, image.maxCorner.y, image.identifier})
    little(payload, std::uint32_t(value), 4);
  if (image.hasColorMap()) {
    little(payload, image.colorMap.size(), 2);
    for (const std::uint32_t entry : image.colorMap)
      little(payload, entry, 4);
  }
  little(payload, image.data.size(), 4);
  payload.append(image.data.begin(), image.data.end());
  return binaryExtended(image.format, payload);
}

W2dStream& W2dStream::compressed(const std::string& run)
{
  return binaryExtended(W2dReader::kCompressedRunOpcode, deflated(run));
}

W2dStream& W2dStream::raw(const std::string& bytes)
{
  m_bytes += bytes;
  return *this;
}

std::vector<PackageEntry> packageEntries(const std::vector<SheetFixture>& sheets, const std::string& password)
{
  std::vector<PackageEntry> entries;
  std::string manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<dwf:Manifest xmlns:dwf=\"DWF-Manifest:6.0\" version=\"6.0\"><dwf:Sections>\n";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const SheetFixture& sheet = sheets[i];
    const std::string folder = "section" + std::to_string(i) + "/";
    manifest += "<dwf:Section type=\"" + sheet.sectionType + "\" name=\"" + sheet.sectionName + "\" title=\"" +
                sheet.sectionName + "\"><dwf:Resources>\n<dwf:Resource role=\"descriptor\" mime=\"text/xml\" href=\"" +
                folder + "descriptor.xml\"/>\n";
    std::string descriptor = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ePlot:Page xmlns:ePlot=\"DWF-ePlot:6.0\" "
                             "xmlns:dwf=\"DWF-Manifest:6.0\">";
    if (!sheet.paper.empty())
      descriptor += "<ePlot:Paper " + sheet.paper + "/>";
    if (!sheet.layoutName.empty())
      descriptor += "<dwf:Properties><dwf:Property name=\"Layout Name\" value=\"" + sheet.layoutName +
                    "\" category=\"" + sheet.layoutNameCategory + "\"/></dwf:Properties>";
    descriptor += "</ePlot:Page>\n";
    entries.push_back({folder + "descriptor.xml", descriptor, {}, {}});
    for (std::size_t j = 0; j < sheet.streams.size(); ++j) {
      const std::string name = folder + "graphics" + std::to_string(j) + ".w2d";
      manifest += "<dwf:Resource role=\"" + sheet.streamRole + "\" mime=\"application/x-w2d\" href=\"" + name + "\"/>\n";
      entries.push_back({name, sheet.streams[j], password, {}});
    }
    manifest += "</dwf:Resources></dwf:Section>\n";
  }
  manifest += "</dwf:Sections></dwf:Manifest>\n";
  entries.insert(entries.begin(), {"manifest.xml", manifest, {}, {}});
  return entries;
}

std::vector<PackageEntry> modelPackageEntries(const std::string& w3d)
{
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<dwf:Manifest xmlns:dwf=\"DWF-Manifest:6.0\" version=\"6.0\"><dwf:Sections>\n"
      "<dwf:Section type=\"com.example.dwf.eModel\" name=\"M\" title=\"M\"><dwf:Resources>\n"
      "<dwf:Resource role=\"3d streaming graphics\" mime=\"application/x-w3d\" href=\"model/graphics.w3d\"/>\n"
      "</dwf:Resources></dwf:Section>\n</dwf:Sections></dwf:Manifest>\n";
  return {{"manifest.xml", manifest, {}, {}}, {"model/graphics.w3d", w3d, {}, {}}};
}

W3dStream::W3dStream()
    : m_bytes(";; W3D stream\nI")
{
  int32(0);
}

void W3dStream::int32(std::int32_t value)
{
  for (int shift = 0; shift < 32; shift += 8)
    m_bytes += char(std::uint32_t(value) >> shift & 0xFF);
}

void W3dStream::real(float value)
{
  int32(std::bit_cast<std::int32_t>(value));
}

void W3dStream::point(const W3dPoint& value)
{
  for (const float each : value)
    real(each);
}

void W3dStream::name(const std::string& text)
{
  if (text.size() < 255) {
    m_bytes += char(text.size());
  } else {
    m_bytes += char(255);
    int32(std::int32_t(text.size()));
  }
  m_bytes += text;
}

W3dStream& W3dStream::open(const std::string& text)
{
  m_bytes += '(';
  name(text);
  return *this;
}

W3dStream& W3dStream::close()
{
  m_bytes += ')';
  return *this;
}

W3dStream& W3dStream::reference(const std::string& text)
{
  m_bytes += '<';
  name(text);
  return *this;
}

W3dStream& W3dStream::color(std::uint8_t mask, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
  m_bytes += '~';
  for (const std::uint8_t each : {mask, red, green, blue})
    m_bytes += char(each);
  return *this;
}

W3dStream& W3dStream::matrix(const std::array<float, 16>& values)
{
  m_bytes += '%';
  for (const float each : values)
    int32(std::bit_cast<std::int32_t>(each));
  return *this;
}

W3dStream& W3dStream::line(const W3dPoint& start, const W3dPoint& end)
{
  m_bytes += 'l';
  point(start);
  point(end);
  return *this;
}

W3dStream& W3dStream::circle(char kind, const W3dPoint& start, const W3dPoint& middle, const W3dPoint& end)
{
  m_bytes += kind;
  for (const W3dPoint& each : {start, middle, end})
    point(each);
  return *this;
}

W3dStream& W3dStream::ellipse(char kind, const W3dPoint& centre, const W3dPoint& major, const W3dPoint& minor,
                              float start, float end)
{
  m_bytes += kind;
  for (const W3dPoint& each : {centre, major, minor})
    point(each);
  if (kind == 'e')
    for (const float each : {start, end})
      int32(std::bit_cast<std::int32_t>(each));
  return *this;
}

W3dStream& W3dStream::polypoint(const std::vector<W3dPoint>& points)
{
  m_bytes += 'L';
  int32(std::int32_t(points.size()));
  for (const W3dPoint& each : points)
    point(each);
  return *this;
}

W3dStream& W3dStream::shell(const std::vector<W3dPoint>& points, const std::vector<std::int32_t>& faces,
                            const std::vector<W3dFaceAttribute>& faceAttributes)
{
  m_bytes += 'S';
  int32(std::int32_t(points.size()));
  for (const W3dPoint& each : points)
    point(each);
  int32(std::int32_t(faces.size()));
  for (const std::int32_t each : faces)
    int32(each);
  int32(std::int32_t(faceAttributes.size()));
  for (const W3dFaceAttribute& each : faceAttributes) {
    m_bytes += char(each.flags);
    for (const float channel : each.color)
      real(channel);
  }
  return *this;
}

W3dStream& W3dStream::nurbsCurve(const W3dNurbsCurve& curve)
{
  m_bytes += 'N';
  m_bytes += char(curve.mask);
  m_bytes += char(curve.degree);
  int32(std::int32_t(curve.points.size()));
  for (const W3dPoint& each : curve.points)
    point(each);
  for (const std::vector<float>* values : {&curve.weights, &curve.knots})
    for (const float each : *values)
      real(each);
  return *this;
}

W3dStream& W3dStream::textFont(const W3dTextFont& font)
{
  m_bytes += 'F';
  int32(std::int32_t(font.mask));
  if (font.mask & W3dTextFont::kNames)
    name(font.names);
  const std::pair<std::uint32_t, float> values[] = {{W3dTextFont::kSize, font.size},
                                                    {W3dTextFont::kRotation, font.rotation},
                                                    {W3dTextFont::kWidthScale, font.widthScale},
                                                    {W3dTextFont::kSpacing, font.spacing}};
  for (const auto& [bit, value] : values)
    if (font.mask & bit)
      real(value);
  return *this;
}

W3dStream& W3dStream::text(const W3dPoint& position, const std::string& characters,
                           std::optional<std::uint8_t> encoding)
{
  m_bytes += encoding ? 'x' : 'T';
  point(position);
  if (encoding)
    m_bytes += char(*encoding);
  name(characters);
  return *this;
}

W3dStream& W3dStream::camera(const W3dCamera& camera)
{
  if (camera.name.empty()) {
    m_bytes += '}';
  } else {
    m_bytes += '>';
    name(camera.name);
  }
  for (const W3dPoint& each : {camera.position, camera.target, camera.up})
    point(each);
  for (const float each : {camera.fieldWidth, camera.fieldHeight})
    int32(std::bit_cast<std::int32_t>(each));
  m_bytes += char(camera.perspective ? 1 : 0);
  return *this;
}

W3dStream& W3dStream::raw(const std::string& bytes)
{
  m_bytes += bytes;
  return *this;
}

void writeZip(const std::string& path, const std::vector<PackageEntry>& entries, const std::string& header)
{
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << header;
  }
  // Appended after the header: the archive's offsets count from the start of the file.
  zipFile zip = zipOpen64(path.c_str(), header.empty() ? APPEND_STATUS_CREATE : APPEND_STATUS_CREATEAFTER);
  ASSERT_TRUE(zip) << path;
  for (const PackageEntry& entry : entries) {
    zip_fileinfo info{};
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.data()), uInt(entry.bytes.size()));
    // Deflated here and written as stored bytes, encrypted when the entry has a password.
    std::string payload = deflateWith(entry.bytes, -MAX_WBITS);
    if (!entry.password.empty())
      payload = encrypted(payload, entry.password, std::uint8_t(crc >> 24));
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                      0, 0, entry.password.empty() ? 0 : 1, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, payload.data(), unsigned(payload.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZipRaw64(zip, entry.declaredSize.value_or(entry.bytes.size()), crc), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

namespace {

// The current layout of the context's drawing, drawn as drawCurrentLayout says.
void drawCurrentLayoutIn(QvGiContextForDbDatabase& context, int width, int height, QvGiConveyorGeometry* linetypeTap)
{
  const QvSmartPtr<QvRxModule> gdi = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
  QvSmartPtr<QvGsDevice> device = dynamic_cast<QvGsBaseModule&>(*gdi).newBitmapDevice();
  auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
  bitmap.setPalette(paletteForBackground(0), 256);
  bitmap.setBackground(0);
  bitmap.setOutputRect(GsDeviceRect{0, height, width, 0});
  const QvSmartPtr<QvGsLayoutHelper> helper = makeActiveLayoutHelper(&bitmap, &context);
  const QvSmartPtr<QvGsBaseVectorizeView> view = helper->activeView();
  // The tap branches off between the linetype stage and the stage after it.
  QvGiConveyorOutput& dashes = view->linetyper().outputSide();
  QvGiConveyorGeometry* next = dashes.target();
  QvSmartPtr<QvGiConveyorEmbranchment> branch;
  if (linetypeTap) {
    branch = QvGiConveyorEmbranchment::createObject();
    branch->outputSide().setTarget(*next);
    branch->secondOutputSide().setTarget(*linetypeTap);
    branch->inputSide().attachSource(dashes);
  }
  // Zoomed to the extents, as a drawing opens.
  viewHostAs<QvAbstractViewPE>(view.get())->zoomToExtents(view.get(), nullptr);
  helper->updateViews();
  if (linetypeTap) {
    branch->inputSide().detachSource(dashes);
    dashes.setTarget(*next);
  }
}

} // namespace

void drawCurrentLayout(QvDbDatabase* drawing, int width, int height, QvGiConveyorGeometry* linetypeTap)
{
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing);
  context.enableGraphicsCache(true);
  drawCurrentLayoutIn(context, width, height, linetypeTap);
  context.bindDatabase(nullptr);
}

void drawEveryLayout(QvDbDatabase* drawing)
{
  std::vector<QvDbObjectId> layoutIds;
  {
    const QvSmartPtr<QvDbDictionary> layouts(drawing->layoutDictionaryId(false).openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbDictionaryIterator> it = layouts->makeIterator(false); !it->done(); it->next())
      layoutIds.push_back(it->objectId());
  }
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing);
  context.enableGraphicsCache(true);
  const QvDbObjectId first = drawing->currentLayoutId();
  for (const QvDbObjectId& layoutId : layoutIds) {
    drawing->setCurrentLayoutById(layoutId);
    drawCurrentLayoutIn(context, 320, 240, nullptr);
  }
  drawing->setCurrentLayoutById(first);
  context.bindDatabase(nullptr);
}

void DwfImportTest::SetUp()
{
  startAgain();
}

namespace {

// Host services that keep the warnings in the test's list.
class RecordingHost : public QvDbHostAppServices
{
public:
  void warningText(const QvString& text) const override { warnings->push_back(text.toUtf8()); }
  std::vector<std::string>* warnings = nullptr;
};

} // namespace

void DwfImportTest::startRecordingWarnings()
{
  m_importer = nullptr;
  m_database = nullptr;
  m_warnings.clear();
  const QvSmartPtr<RecordingHost> host = QvRxObjectImpl<RecordingHost>::createObject();
  host->warnings = &m_warnings;
  m_recordingHost = host;
  m_database = host->makeDatabase(true, 1);
  m_importer = createDwfImporter();
}

void DwfImportTest::startAgain()
{
  m_importer = nullptr;
  m_database = m_services.hostServices().makeDatabase(true, 1);
  m_importer = createDwfImporter();
}

void DwfImportTest::startAsTheWindow()
{
  m_importer = nullptr;
  m_database = m_services.hostServices().makeDatabase(true, 0);
  m_importer = createDwfImporter();
  const QvSmartPtr<QvRxDictionary> properties = m_importer->properties();
  for (const auto& [name, millimetres] : {std::pair{u"PaperWidth", 297.0}, std::pair{u"PaperHeight", 210.0}}) {
    const QvSmartPtr<QvRxVariant> value = QvRxObjectImpl<QvRxVariant>::createObject();
    value->storeDouble(millimetres);
    properties->setItem(name, value.get());
  }
}

void DwfImportTest::TearDown()
{
  m_importer = nullptr;
  m_database = nullptr;
  m_recordingHost = nullptr;
}

int DwfImportTest::importFile(const std::string& path, std::int32_t layoutNumber, bool preserveColorIndices,
                              const std::string& password)
{
  const QvSmartPtr<QvRxDictionary> properties = m_importer->properties();
  const auto value = [](auto store) {
    QvSmartPtr<QvRxVariant> made = QvRxObjectImpl<QvRxVariant>::createObject();
    store(*made);
    return made;
  };
  properties->setItem(u"Database", m_database.get());
  properties->setItem(u"DwfPath", value([&](QvVariant& v) { v.storeString(QvString::fromUtf8(path)); }).get());
  properties->setItem(u"Password", value([&](QvVariant& v) { v.storeString(QvString::fromUtf8(password)); }).get());
  properties->setItem(u"LayoutNumber", value([&](QvVariant& v) { v.storeInt32(layoutNumber); }).get());
  properties->setItem(u"ImportW3d", value([&](QvVariant& v) { v.storeBool(m_importW3d); }).get());
  properties->setItem(u"PreserveColorIndices", value([&](QvVariant& v) { v.storeBool(preserveColorIndices); }).get());
  return m_importer->import();
}

int DwfImportTest::importStream(const W2dStream& stream, bool preserveColorIndices)
{
  return importFile(m_folder.write("stream.w2d", stream.bytes()), -1, preserveColorIndices);
}

std::vector<std::string> DwfImportTest::layoutNames() const
{
  std::vector<std::string> names;
  const QvSmartPtr<QvDbDictionary> layouts(m_database->layoutDictionaryId(false).openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbDictionaryIterator> it = layouts->makeIterator(false); !it->done(); it->next()) {
    const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(it->getObject(kForRead).get());
    const std::string name = layout->getLayoutName().toUtf8();
    if (name != "Model")
      names.push_back(name);
  }
  return names;
}

std::vector<QvSmartPtr<QvDbEntity>> DwfImportTest::entitiesOf(const std::string& layoutName) const
{
  const QvSmartPtr<QvDbDictionary> layouts(m_database->layoutDictionaryId(false).openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbLayout> layout(layouts->getAt(QvString::fromUtf8(layoutName)).openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbBlockTableRecord> block(layout->ownedBlockId().openObjectOrThrow(kForRead));
  std::vector<QvSmartPtr<QvDbEntity>> entities;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
    QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    if (!dynamic_cast<QvDbViewport*>(entity.get()))
      entities.push_back(entity);
  }
  return entities;
}
