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
                      const QvDbHandleValue& owner, const char16_t* subclass)
{
  out->writeString(0, dxfName);
  out->writeHandle(5, QvDbHandleValue(handle));
  out->writeHandle(330, owner);
  out->writeSubclassMarker(u"AcDbEntity");
  out->writeName(8, u"0");
  out->writeSubclassMarker(subclass);
}

void writeEntities(QvDbDxfFiler* out, const QvDbHandleValue& owner, std::uint32_t count)
{
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t handle = kFirstHandle + i;
    const double x = double(i % kGridWidth) * kSpacing;
    const double y = double(i / kGridWidth) * kSpacing;
    switch (i % 4) {
    case 0:
      writeEntityStart(out, u"LINE", handle, owner, u"AcDbLine");
      out->writePoint3d(10, QvGePoint3d(x, y, 0.0));
      out->writePoint3d(11, QvGePoint3d(x + 8.0, y + 6.0, 0.0));
      break;
    case 1:
      writeEntityStart(out, u"ARC", handle, owner, u"AcDbCircle");
      out->writePoint3d(10, QvGePoint3d(x + 5.0, y + 5.0, 0.0));
      out->writeDouble(40, 4.0);
      out->writeSubclassMarker(u"AcDbArc");
      out->writeDouble(50, 30.0);
      out->writeDouble(51, 300.0);
      break;
    case 2:
      writeEntityStart(out, u"LWPOLYLINE", handle, owner, u"AcDbPolyline");
      out->writeInt32(90, 4);
      out->writeInt16(70, 1);
      for (const auto& [dx, dy] : {std::pair{1.0, 1.0}, {9.0, 1.0}, {9.0, 9.0}, {1.0, 9.0}})
        out->writePoint2d(10, QvGePoint2d(x + dx, y + dy));
      break;
    default:
      writeEntityStart(out, u"POINT", handle, owner, u"AcDbPoint");
      out->writePoint3d(10, QvGePoint3d(x + 5.0, y + 5.0, 0.0));
      break;
    }
  }
}

std::string fileBytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}

void writeGeneratedDxf(const std::filesystem::path& path, std::uint32_t entities, bool binary)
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

  // The skeleton's groups go through unchanged but for the handle seed; the generated
  // entities close its ENTITIES section, owned by the block its own entity names.
  bool sectionStart = false;
  QvString section;
  QvDbHandleValue owner;
  for (;;) {
    const QvSmartPtr<QvResBuf> item = in.filer->readItem();
    const int code = item->restype();
    if (code == 9 && item->getString() == u"$HANDSEED") {
      out.filer->writeItem(item.get());
      in.filer->readItem();
      out.filer->writeHandle(5, QvDbHandleValue(kFirstHandle + entities));
      continue;
    }
    if (code == 2 && sectionStart)
      section = item->getString();
    if (code == 330 && section == u"ENTITIES" && owner.isNull())
      owner = item->getHandle();
    if (code == 0 && item->getString() == u"ENDSEC" && section == u"ENTITIES")
      writeEntities(out.filer.get(), owner, entities);
    out.filer->writeItem(item.get());
    if (code == 0 && item->getString() == u"EOF")
      break;
    sectionStart = code == 0 && item->getString() == u"SECTION";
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
