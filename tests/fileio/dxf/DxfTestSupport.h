#pragma once
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbFilerController.h"
#include "database/drawing/QvDbDatabase.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvStreamBuf.h"

#include <string>
#include <vector>

// The bytes of a sample file.
std::string sampleBytes(const std::string& name);
// The bytes of a file of the shared hostile fixtures.
std::string hostileFixtureBytes(const std::string& name);
// The text with the first occurrence of from replaced by to; from must occur.
std::string replaced(std::string text, const std::string& from, const std::string& to);

// Runs each test with the runtime, the database and the classes the DXF filers use.
class DxfFilerTest : public RuntimeTest
{
protected:
  void SetUp() override;
  void TearDown() override;

  // A memory stream holding the bytes, at its start.
  static QvSmartPtr<QvStreamBuf> streamOf(const std::string& bytes);
  // A stream of a file holding the bytes, read whole into one block when it opens, at
  // its start: readers scan it in place.
  static QvSmartPtr<QvStreamBuf> inPlaceStreamOf(const std::string& bytes);
  static std::string bytesOf(QvStreamBuf* stream);
  // A controller over the stream that reports the version and the database.
  static QvSmartPtr<QvDbFilerController> controllerFor(QvStreamBuf* stream, int version,
                                                       QvDbDatabase* database = nullptr);
  static QvSmartPtr<QvDbDatabase> makeDatabase() { return QvDbDatabase::makeThroughClass(); }

private:
  std::vector<void (*)()> m_unregister;
};

// A filer of the type over a controller of its own: the filer does not hold its
// controller, so both are kept here.
template <class Filer>
struct FilerOnStream
{
  FilerOnStream(QvSmartPtr<QvDbFilerController> filerController, QvSmartPtr<Filer> dxfFiler)
      : controller(std::move(filerController)), filer(std::move(dxfFiler))
  {
    filer->setController(controller.get());
  }
  Filer* operator->() const { return filer.get(); }

  QvSmartPtr<QvDbFilerController> controller;
  QvSmartPtr<Filer> filer;
};

// Keeps what a recovering load reports, each as "item|value|validation|action".
class CountingAudit : public QvDbAuditInfo
{
public:
  void printError(const QvString& name, const QvString& value, const QvString& validation,
                  const QvString& action) override
  {
    reports.push_back(name.toUtf8() + "|" + value.toUtf8() + "|" + validation.toUtf8() + "|" + action.toUtf8());
  }
  std::vector<std::string> reports;
};
