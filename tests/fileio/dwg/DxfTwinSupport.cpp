#include "DxfTwinSupport.h"

#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "runtime/QvMemoryStream.h"

#include <fstream>
#include <iterator>

const QvResBuf* DxfTwinRecord::find(int code) const
{
  for (const QvSmartPtr<QvResBuf>& item : items)
    if (item->restype() == code)
      return item.get();
  return nullptr;
}

std::string DxfTwinRecord::text(int code) const
{
  const QvResBuf* item = find(code);
  return item ? item->getString().toUtf8() : std::string();
}

DxfTwin readDxfTwin(const std::filesystem::path& path)
{
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  stream->toStart();
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setStream(stream.get());
  controller->setFileVersion(23, 0);
  // References are read as handles of a drawing of their own.
  const QvSmartPtr<QvDbDatabase> handles = QvDbDatabase::makeThroughClass();
  controller->setDatabase(handles.get());
  QvSmartPtr<QvDbAsciiDxfFilerImpl> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  filer->setController(controller.get());

  DxfTwin twin;
  std::string section;
  bool sectionStarts = false;
  std::vector<QvSmartPtr<QvResBuf>>* variable = nullptr;
  for (;;) {
    QvSmartPtr<QvResBuf> item = filer->readItem();
    const int code = item->restype();
    if (code == 0) {
      const std::string type = item->getString().toUtf8();
      variable = nullptr;
      sectionStarts = type == "SECTION";
      if (type == "EOF")
        break;
      if (type == "ENDSEC")
        section.clear();
      else if (!sectionStarts)
        twin.records.push_back(DxfTwinRecord{section, type, {}});
      continue;
    }
    if (sectionStarts) {
      section = item->getString().toUtf8();
      sectionStarts = false;
      continue;
    }
    if (section == "HEADER") {
      if (code == 9)
        variable = &twin.header[item->getString().toUtf8().substr(1)];
      else if (variable)
        variable->push_back(item);
    }
    else if (!twin.records.empty()) {
      twin.records.back().items.push_back(item);
    }
  }
  return twin;
}
