#include "fileio/SplitReadTestSupport.h"

#include "database/core/QvDbFilerController.h"
#include "database/host/QvDwgVersion.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "runtime/QvError.h"

#include <cstdio>

namespace {

// The whole object in DWG form, as hexadecimal bytes. (Its DXF form would do as well,
// but writes the time of the write into the ACIS data of solids.)
std::string dwgFormOf(const QvDbObject* object, QvDbDatabase* drawing)
{
  QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
  controller->setFileVersion(kDwgVersionAC1015, 0);
  controller->setDatabase(drawing);
  QvSmartPtr<QvDwgFileStream> writer = QvRxObjectImpl<QvDwgFileStream>::createObject();
  writer->setController(controller.get());
  object->writeDwg(writer.get());
  std::string text;
  char digits[4];
  for (const std::uint8_t byte : writer->bits().buffer()) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    text += digits;
  }
  return text + " " + std::to_string(writer->bits().bitLength());
}

// The handle, the id's state, the object's class and the object in DWG form.
std::string lineOf(QvIdStub* stub, QvDbDatabase* drawing)
{
  char head[64];
  std::snprintf(head, sizeof head, "%llX %X ", static_cast<unsigned long long>(stub->handle.value()),
                unsigned(stub->flags));
  std::string line = head;
  if (const QvSmartPtr<QvDbObject> object = QvDbObjectId(stub).fetchObject(kForRead, true))
    line += object->classOf()->className().toUtf8() + "\n" + dwgFormOf(object.get(), drawing);
  return line;
}

std::vector<QvIdStub*> stubsOf(QvDbDatabase* drawing)
{
  std::vector<QvIdStub*> stubs;
  drawing->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) { stubs.push_back(stub); });
  return stubs;
}

}

SplitReadTest::Read SplitReadTest::readWith(bool split, const Reader& read, bool audited)
{
  splitWork(split);
  ReportKeeper audit;
  Read result;
  try {
    result.drawing = read(audited ? &audit : nullptr);
  } catch (const QvError& error) {
    result.code = error.resultCode();
    result.error = error.messageText().toUtf8();
  }
  result.reports = audit.lines;
  return result;
}

void SplitReadTest::expectSameSplit(const Reader& read, bool loads, bool audited)
{
  const Read single = readWith(false, read, audited);
  const Read split = readWith(true, read, audited);
  EXPECT_EQ(single.code, split.code);
  EXPECT_EQ(single.error, split.error);
  EXPECT_EQ(single.reports, split.reports);
  if (loads)
    EXPECT_EQ(single.code, eOk);
  ASSERT_EQ(single.drawing.get() == nullptr, split.drawing.get() == nullptr);
  if (!single.drawing)
    return;
  const std::vector<QvIdStub*> ones = stubsOf(single.drawing.get());
  const std::vector<QvIdStub*> splits = stubsOf(split.drawing.get());
  ASSERT_EQ(ones.size(), splits.size());
  if (loads)
    EXPECT_GT(ones.size(), 10u);
  for (std::size_t i = 0; i < ones.size(); ++i) {
    std::string one = lineOf(ones[i], single.drawing.get());
    std::string other = lineOf(splits[i], split.drawing.get());
    // The data of solids carries the time of its write, to the second: a pair that
    // straddles a second is written again.
    if (one != other) {
      one = lineOf(ones[i], single.drawing.get());
      other = lineOf(splits[i], split.drawing.get());
    }
    if (one != other) {
      ADD_FAILURE() << "one thread:\n" << one << "\nsplit:\n" << other;
      return;
    }
  }
}
