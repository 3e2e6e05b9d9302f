#include "services/QvHostSystemServices.h"

#include "database/host/FileStreamBase.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvError.h"
#include "runtime/QvRxModule.h"
#include "services/QvStaticModuleTable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>

namespace {

class HostSystemServicesTest : public ::testing::Test
{
protected:
  QvSmartPtr<QvHostSystemServices> m_services = QvRxObjectImpl<QvHostSystemServices>::createObject();
};

TEST_F(HostSystemServicesTest, TheStaticTableHoldsTheFiveModulesInOrder)
{
  const char16_t* names[] = {u"WinGDI", u"QvOleItemHandler", u"RxRasterServices", u"ModelerGeometry",
                             u"WinGDIPDF"};
  EXPECT_EQ(staticModuleMap(), hostStaticModuleTable());
  const QvStaticModuleEntry* entry = hostStaticModuleTable();
  for (const char16_t* name : names) {
    ASSERT_NE(entry->name, nullptr);
    EXPECT_EQ(QvString(entry->name), QvString(name));
    ++entry;
  }
  EXPECT_EQ(entry->name, nullptr);
}

TEST_F(HostSystemServicesTest, ModulesAreFoundByTableNameWithOrWithoutDrx)
{
  for (const char16_t* name : {u"ModelerGeometry", u"ModelerGeometry.drx"}) {
    QvRxModule* module = m_services->findModuleObject(QvString(name), false);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->loadName(), QvString(name));
    EXPECT_EQ(module->referenceCount(), 0);
    m_services->deleteModuleObject(module);
  }
  EXPECT_EQ(m_services->findModuleObject(QvString(u"modelergeometry"), true), nullptr);
  EXPECT_EQ(m_services->findModuleObject(QvString(u"ModelerGeometry.DRX"), true), nullptr);
  EXPECT_THROW(m_services->findModuleObject(QvString(u"QV_Ave"), false), QvError_FileNotFound);
}

TEST_F(HostSystemServicesTest, ServicesOnTheDrawingTableHaveNoDeviceModules)
{
  QvStaticRxObject<QvHostSystemServices> services(drawingStaticModuleTable());
  EXPECT_EQ(staticModuleMap(), drawingStaticModuleTable());
  for (const char16_t* name : {u"QvOleItemHandler", u"ModelerGeometry"}) {
    QvRxModule* module = services.findModuleObject(QvString(name), false);
    ASSERT_NE(module, nullptr) << QvString(name).toUtf8();
    services.deleteModuleObject(module);
  }
  for (const char16_t* name : {u"WinGDI", u"RxRasterServices", u"WinGDIPDF"})
    EXPECT_THROW(services.findModuleObject(QvString(name), false), QvError_FileNotFound) << QvString(name).toUtf8();
}

TEST_F(HostSystemServicesTest, ModuleNamesOfApplicationsLoseOuterBlanksOnly)
{
  const struct
  {
    const char16_t* application;
    const char16_t* module;
  } cases[] = {
      {u"  Raster Services  ", u"Raster Services.drx"},
      {u"", u".drx"},
      {u"\tTab", u"\tTab.drx"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(m_services->moduleNameForApp(QvString(c.application)), QvString(c.module));
}

TEST_F(HostSystemServicesTest, GuidTextsAreFreshRegistryForms)
{
  const QvString first = m_services->newGuidText();
  const QvString second = m_services->newGuidText();
  ASSERT_EQ(first.length(), 38);
  EXPECT_EQ(first[0], u'{');
  EXPECT_EQ(first[37], u'}');
  for (int dash : {9, 14, 19, 24})
    EXPECT_EQ(first[dash], u'-');
  for (int i = 1; i < 37; ++i) {
    if (first[i] != u'-') {
      EXPECT_TRUE(std::isxdigit(first[i]) && !std::islower(first[i])) << i;
    }
  }
  EXPECT_NE(first, second);
}


TEST_F(HostSystemServicesTest, FilesReportSizesTimesAndAccess)
{
  TempFolder folder;
  const QvString name = QvString::fromUtf8(folder.write("sizes.shx", std::string(1234, 'x')));
  const QvString missing = QvString::fromUtf8(folder.file("none.shx"));
  EXPECT_EQ(m_services->fileSize(name), 1234);
  EXPECT_EQ(m_services->fileSize(missing), -1);
  EXPECT_EQ(m_services->fileSize(QvString::fromUtf8(folder.path())), -1);
  const std::int64_t now = std::int64_t(std::time(nullptr));
  EXPECT_LE(std::abs(m_services->modificationTime(name) - now), 60);
  EXPECT_EQ(m_services->modificationTime(missing), -1);
  EXPECT_TRUE(m_services->canAccessFile(name, GENERIC_READ));
  EXPECT_TRUE(m_services->canAccessFile(name, GENERIC_READ | GENERIC_WRITE));
  EXPECT_FALSE(m_services->canAccessFile(missing, GENERIC_READ));
  EXPECT_FALSE(m_services->canAccessFile(QvString(), GENERIC_READ));
  QvSmartPtr<QvStreamBuf> stream = m_services->openFileStream(name, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
  EXPECT_EQ(stream->size(), 1234u);
}

TEST_F(HostSystemServicesTest, SystemCodePageIsTheAnsiEntryOfTheAnsiCodePage)
{
  EXPECT_EQ(m_services->systemCodePage(), 30);
  m_services->setAnsiCodePage(932);
  EXPECT_EQ(m_services->systemCodePage(), 38);
  m_services->setAnsiCodePage(437);
  EXPECT_EQ(m_services->systemCodePage(), 0);
}

}
