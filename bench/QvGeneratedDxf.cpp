#include "QvGeneratedDxf.h"

#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDwgVersion.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "fileio/dxf/QvDbBinaryDxfFilerImpl.h"
#include "QvTestSupport.h"
#include "runtime/QvMemoryStream.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr char kSkeleton[] = "2007/Line.dxf";
// Above every handle of the skeleton.
constexpr std::uint64_t kFirstHandle = 0x10000;
constexpr std::uint32_t kGridWidth = 1000;
constexpr double kSpacing = 10.0;

struct FilerOn
{
  QvSmartPtr<QvDbFilerController> controller;
  QvSmartPtr<QvDbDxfFiler> filer;
};

// The filers write groups as they come; the database only answers their questions.
FilerOn filerOn(QvStreamBuf* stream, QvSmartPtr<QvDbDxfFiler> filer, QvDbDatabase* database)
{
  FilerOn made{QvRxObjectImpl<QvDbFilerController>::createObject(), std::move(filer)};
  made.controller->setStream(stream);
  made.controller->setFileVersion(kDwgVersionAC1021, 0);
  made.controller->setDatabase(database);
  made.filer->setController(made.controller.get());
  return made;
}

void writeEntityStart(QvDbDxfFiler* out, const char16_t* dxfName, std::uint64_t handle,
                      const QvDbHandleValue& owner, const QvString& layer, const char16_t* subclass)
{
  out->writeString(0, dxfName);
  out->writeHandle(5, QvDbHandleValue(handle));
  out->writeHandle(330, owner);
  out->writeSubclassMarker(u"AcDbEntity");
  out->writeName(8, layer);
  out->writeSubclassMarker(subclass);
}

// One generated entity's place: its handle, owner and layer, and the corner of its cell
// of the grid.
struct Cell
{
  std::uint64_t handle;
  const QvDbHandleValue& owner;
  const QvString& layer;
  double x;
  double y;
};

void writeStart(QvDbDxfFiler* out, const Cell& cell, const char16_t* dxfName, const char16_t* subclass)
{
  writeEntityStart(out, dxfName, cell.handle, cell.owner, cell.layer, subclass);
}

void writeLine(QvDbDxfFiler* out, const Cell& cell)
{
  writeStart(out, cell, u"LINE", u"AcDbLine");
  out->writePoint3d(10, QvGePoint3d(cell.x, cell.y, 0.0));
  out->writePoint3d(11, QvGePoint3d(cell.x + 8.0, cell.y + 6.0, 0.0));
}

void writeArc(QvDbDxfFiler* out, const Cell& cell)
{
  writeStart(out, cell, u"ARC", u"AcDbCircle");
  out->writePoint3d(10, QvGePoint3d(cell.x + 5.0, cell.y + 5.0, 0.0));
  out->writeDouble(40, 4.0);
  out->writeSubclassMarker(u"AcDbArc");
  out->writeDouble(50, 30.0);
  out->writeDouble(51, 300.0);
}

// The plain kind's third and fourth: a closed polyline, a point.
void writePlainEntity(QvDbDxfFiler* out, const Cell& cell, std::uint32_t kind)
{
  const double x = cell.x;
  const double y = cell.y;
  switch (kind) {
  case 2:
    writeStart(out, cell, u"LWPOLYLINE", u"AcDbPolyline");
    out->writeInt32(90, 4);
    out->writeInt16(70, 1);
    for (const auto& [dx, dy] : {std::pair{1.0, 1.0}, {9.0, 1.0}, {9.0, 9.0}, {1.0, 9.0}})
      out->writePoint2d(10, QvGePoint2d(x + dx, y + dy));
    break;
  default:
    writeStart(out, cell, u"POINT", u"AcDbPoint");
    out->writePoint3d(10, QvGePoint3d(x + 5.0, y + 5.0, 0.0));
    break;
  }
}

// The mixed kind's layers beside layer 0, and the block its references show.
constexpr int kMixedLayers = 20;
constexpr char16_t kMixedBlock[] = u"MARK";

QvString mixedLayer(int index)
{
  return index == 0 ? QvString(u"0") : QvString::format(u"L%d", index);
}

// Handles after the generated entities': the layers, then the block's record, its begin,
// its two entities and its end.
struct MixedHandles
{
  explicit MixedHandles(std::uint32_t entities) : first(kFirstHandle + entities) {}
  std::uint64_t layer(int index) const { return first + std::uint64_t(index - 1); }
  std::uint64_t blockRecord() const { return first + kMixedLayers - 1; }
  std::uint64_t seed() const { return blockRecord() + 5; }
  std::uint64_t first;
};

void writeMixedLayers(QvDbDxfFiler* out, const QvDbHandleValue& table, const MixedHandles& handles)
{
  for (int i = 1; i < kMixedLayers; ++i) {
    out->writeString(0, u"LAYER");
    out->writeHandle(5, QvDbHandleValue(handles.layer(i)));
    out->writeHandle(330, table);
    out->writeSubclassMarker(u"AcDbSymbolTableRecord");
    out->writeSubclassMarker(u"AcDbLayerTableRecord");
    out->writeName(2, mixedLayer(i));
    out->writeInt16(70, 0);
    out->writeInt16(62, std::int16_t(1 + i % 7));
    out->writeName(6, u"Continuous");
  }
}

void writeMixedBlockRecord(QvDbDxfFiler* out, const QvDbHandleValue& table, const MixedHandles& handles)
{
  out->writeString(0, u"BLOCK_RECORD");
  out->writeHandle(5, QvDbHandleValue(handles.blockRecord()));
  out->writeHandle(330, table);
  out->writeSubclassMarker(u"AcDbSymbolTableRecord");
  out->writeSubclassMarker(u"AcDbBlockTableRecord");
  out->writeName(2, kMixedBlock);
}

// A block of a line and a circle 6 units across, its base at its lower left corner.
void writeMixedBlock(QvDbDxfFiler* out, const MixedHandles& handles)
{
  const QvDbHandleValue record(handles.blockRecord());
  const QvString layer(u"0");
  writeEntityStart(out, u"BLOCK", handles.blockRecord() + 1, record, layer, u"AcDbBlockBegin");
  out->writeName(2, kMixedBlock);
  out->writeInt16(70, 0);
  out->writePoint3d(10, QvGePoint3d(0.0, 0.0, 0.0));
  out->writeName(3, kMixedBlock);
  out->writeString(1, u"");
  writeEntityStart(out, u"LINE", handles.blockRecord() + 2, record, layer, u"AcDbLine");
  out->writePoint3d(10, QvGePoint3d(0.0, 0.0, 0.0));
  out->writePoint3d(11, QvGePoint3d(6.0, 6.0, 0.0));
  writeEntityStart(out, u"CIRCLE", handles.blockRecord() + 3, record, layer, u"AcDbCircle");
  out->writePoint3d(10, QvGePoint3d(3.0, 3.0, 0.0));
  out->writeDouble(40, 3.0);
  writeEntityStart(out, u"ENDBLK", handles.blockRecord() + 4, record, layer, u"AcDbBlockEnd");
}

// The mixed kind's third to sixth: a circle, a polyline with a bulge, a text (of the
// entity's index) and a reference to the block.
void writeMixedEntity(QvDbDxfFiler* out, const Cell& cell, std::uint32_t kind, std::uint32_t index)
{
  const double x = cell.x;
  const double y = cell.y;
  switch (kind) {
  case 2:
    writeStart(out, cell, u"CIRCLE", u"AcDbCircle");
    out->writePoint3d(10, QvGePoint3d(x + 5.0, y + 5.0, 0.0));
    out->writeDouble(40, 3.0);
    break;
  case 3:
    writeStart(out, cell, u"LWPOLYLINE", u"AcDbPolyline");
    out->writeInt32(90, 3);
    out->writeInt16(70, 0);
    out->writePoint2d(10, QvGePoint2d(x + 1.0, y + 1.0));
    out->writeDouble(42, 0.5);
    out->writePoint2d(10, QvGePoint2d(x + 9.0, y + 1.0));
    out->writePoint2d(10, QvGePoint2d(x + 9.0, y + 9.0));
    break;
  case 4:
    writeStart(out, cell, u"TEXT", u"AcDbText");
    out->writePoint3d(10, QvGePoint3d(x + 1.0, y + 4.0, 0.0));
    out->writeDouble(40, 1.5);
    out->writeString(1, QvString::format(u"T%u", index));
    out->writeName(7, u"Standard");
    out->writeSubclassMarker(u"AcDbText");
    break;
  default:
    writeStart(out, cell, u"INSERT", u"AcDbBlockReference");
    out->writeName(2, kMixedBlock);
    out->writePoint3d(10, QvGePoint3d(x + 2.0, y + 2.0, 0.0));
    break;
  }
}

// The entities of the kind in turn, lines and arcs first, on a grid; the mixed kind's spread
// over its layers in turn.
void writeEntities(QvDbDxfFiler* out, const QvDbHandleValue& owner, std::uint32_t count, GeneratedKind kind)
{
  const bool mixed = kind == GeneratedKind::Mixed;
  QvString layers[kMixedLayers];
  for (int i = 0; i < kMixedLayers; ++i)
    layers[i] = mixedLayer(i);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Cell cell{kFirstHandle + i, owner, layers[mixed ? i % kMixedLayers : 0],
                    double(i % kGridWidth) * kSpacing, double(i / kGridWidth) * kSpacing};
    const std::uint32_t kind = i % (mixed ? 6 : 4);
    if (kind == 0)
      writeLine(out, cell);
    else if (kind == 1)
      writeArc(out, cell);
    else if (mixed)
      writeMixedEntity(out, cell, kind, i);
    else
      writePlainEntity(out, cell, kind);
  }
}

std::string fileBytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}

void writeGeneratedDxf(const std::filesystem::path& path, std::uint32_t entities, bool binary, GeneratedKind kind)
{
  const std::string skeleton = fileBytes(sampleFile(kSkeleton));
  QvSmartPtr<QvMemoryStream> source = QvMemoryStream::makeStream();
  source->writeBlock(skeleton.data(), std::uint32_t(skeleton.size()));
  source->toStart();
  const QvSmartPtr<QvDbDatabase> database = QvDbDatabase::makeThroughClass();
  const FilerOn in = filerOn(source.get(), QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject(), database.get());

  QvSmartPtr<QvMemoryStream> target = QvMemoryStream::makeStream(1u << 20);
  QvSmartPtr<QvDbDxfFiler> writer;
  if (binary) {
    QvDbBinaryDxfFilerImpl::writeSentinel(target.get());
    writer = QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(2);
  }
  else {
    writer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  }
  const FilerOn out = filerOn(target.get(), writer, database.get());
  const bool mixed = kind == GeneratedKind::Mixed;
  const MixedHandles handles(entities);

  // The skeleton's groups go through unchanged but for the handle seed; the generated
  // entities close its ENTITIES section, owned by the block its own entity names; the
  // mixed kind's layers and block record close their tables and its block the BLOCKS section.
  bool sectionStart = false;
  bool tableStart = false;
  QvString section;
  QvString table;
  QvDbHandleValue tableHandle;
  QvDbHandleValue owner;
  for (;;) {
    const QvSmartPtr<QvResBuf> item = in.filer->readItem();
    const int code = item->restype();
    if (code == 9 && item->getString() == u"$HANDSEED") {
      out.filer->writeItem(item.get());
      in.filer->readItem();
      out.filer->writeHandle(5, QvDbHandleValue(mixed ? handles.seed() : kFirstHandle + entities));
      continue;
    }
    if (code == 2 && sectionStart)
      section = item->getString();
    if (code == 2 && tableStart)
      table = item->getString();
    if (code == 5 && !table.isEmpty() && tableHandle.isNull())
      tableHandle = item->getHandle();
    if (code == 330 && section == u"ENTITIES" && owner.isNull())
      owner = item->getHandle();
    const bool end = code == 0 && item->getString() == u"ENDSEC";
    if (code == 0 && item->getString() == u"ENDTAB") {
      if (mixed && table == u"LAYER")
        writeMixedLayers(out.filer.get(), tableHandle, handles);
      if (mixed && table == u"BLOCK_RECORD")
        writeMixedBlockRecord(out.filer.get(), tableHandle, handles);
      table = QvString();
      tableHandle = QvDbHandleValue();
    }
    if (end && mixed && section == u"BLOCKS")
      writeMixedBlock(out.filer.get(), handles);
    if (end && section == u"ENTITIES")
      writeEntities(out.filer.get(), owner, entities, kind);
    out.filer->writeItem(item.get());
    if (code == 0 && item->getString() == u"EOF")
      break;
    sectionStart = code == 0 && item->getString() == u"SECTION";
    tableStart = code == 0 && item->getString() == u"TABLE";
  }

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::vector<char> chunk(1u << 20);
  target->toStart();
  for (std::uint32_t left = target->size(); left > 0;) {
    const std::uint32_t size = std::min<std::uint32_t>(left, std::uint32_t(chunk.size()));
    target->readBlock(chunk.data(), size);
    file.write(chunk.data(), size);
    left -= size;
  }
}
