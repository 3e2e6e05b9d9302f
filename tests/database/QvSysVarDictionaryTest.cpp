#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/variables/QvSysVarDictionary.h"
#include "database/variables/QvSysvarErrors.h"
#include "DbTestSupport.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"

#include <gtest/gtest.h>

namespace {

// The number a buffer of a flag, byte or integer form holds.
std::int32_t numberOf(const QvResBuf* buffer)
{
  switch (buffer->restype()) {
  case 290:
    return buffer->getBool();
  case 280:
    return std::uint8_t(buffer->getInt8());
  default:
    return buffer->getInt32();
  }
}

class SysVarDictionaryTest : public DatabaseTest
{
protected:
  void SetUp() override
  {
    DatabaseTest::SetUp();
    m_registersResBuf = !QvResBuf::classDescriptor();
    if (m_registersResBuf)
      QvResBuf::registerClass();
    registerDimSysVars();
    m_database = makeDatabase();
    m_database->databaseImpl()->setHostServices(m_host.get());
  }
  void TearDown() override
  {
    m_database = nullptr;
    unregisterSysVarDictionaries();
    if (m_registersResBuf)
      QvResBuf::unregisterClass();
    DatabaseTest::TearDown();
  }

  QvSmartPtr<QvResBuf> get(const char16_t* name) { return getSysVar(m_database.get(), name); }
  void set(const char16_t* name, const QvSmartPtr<QvResBuf>& value) { setSysVar(m_database.get(), name, value.get()); }
  int setCode(const char16_t* name, const QvSmartPtr<QvResBuf>& value)
  {
    return errorCodeOf([&] { set(name, value); });
  }

  bool m_registersResBuf = false;
  QvSmartPtr<QvDbHostAppServices> m_host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
  QvSmartPtr<QvDbDatabase> m_database;
};

TEST_F(SysVarDictionaryTest, BothDictionariesLiveInTheRegistryWhileRegistered)
{
  // Filled from the start: 73 dimension variables, 139 header entries and 31 host
  // settings, whoever looks.
  const QvRxObjectPtr registered = registryRoot()->itemByName(kSysVarDictionaryKey);
  ASSERT_TRUE(registered);
  EXPECT_EQ(static_cast<QvRxDictionary*>(registered.get())->count(), 243u);
  QvRxDictionary* dictionary = sysVarDictionary();
  EXPECT_EQ(registered.get(), dictionary);
  QvRxObjectPtr setVars = registryRoot()->itemByName(kSetVarDictionaryKey);
  ASSERT_TRUE(setVars);
  EXPECT_EQ(static_cast<QvRxDictionary*>(setVars.get())->count(), 0u);

  unregisterSysVarDictionaries();
  EXPECT_EQ(sysVarDictionary(), nullptr);
  EXPECT_FALSE(registryRoot()->hasName(kSysVarDictionaryKey));
  EXPECT_FALSE(registryRoot()->hasName(kSetVarDictionaryKey));
  EXPECT_EQ(errorCodeOf([&] { get(u"LTSCALE"); }), eNotInitializedYet);
  registerDimSysVars();
}

TEST_F(SysVarDictionaryTest, EveryValueKindIsReadAndWrittenByName)
{
  const struct
  {
    const char16_t* name;
    QvSmartPtr<QvResBuf> value;
    int storedRestype;
  } cases[] = {
      // A switch reads as 0 or 1 and takes any 16-bit value.
      {u"ORTHOMODE", newResBufInt16(5003, 7), 5003},
      {u"lwdisplay", newResBufInt16(5003, 1), 290},
      {u"LUNITS", newResBufInt16(5003, 4), 5003},
      {u"CELWEIGHT", newResBufInt16(5003, 211), 5003},
      {u"DRAWORDERCTL", newResBufInt8(280, 1), 280},
      {u"LTSCALE", newResBufDouble(5001, 2.5), 5001},
      {u"ANGBASE", newResBufDouble(5008, 0.5), 5008},
      {u"HYPERLINKBASE", newResBufString(5005, u"http://x"), 5005},
      {u"HPORIGIN", newResBufPoint(5002, QvGePoint3d(1, 2, 0)), 5002},
      {u"DimAsz", newResBufDouble(5001, -1.0), 5001},
      {u"DIMJOGANG", newResBufDouble(5008, 0.5), 5008},
      {u"DIMTOL", newResBufInt16(5003, 1), 290},
      {u"DIMZIN", newResBufInt8(280, 12), 280},
      {u"DIMDSEP", newResBufInt16(5003, u','), 5003},
      {u"DIMPOST", newResBufString(5005, u"<>mm"), 5005},
      {u"PREVIEW_WIDTH", newResBufInt32(5010, 512), 5010},
      {u"r12savedeviation", newResBufDouble(5001, 0.25), 5001},
      {u"FONTALT", newResBufString(5005, u"txt.shx"), 5005},
      {u"SAVEROUNDTRIP", newResBufInt16(5003, 0), 290},
  };
  for (const auto& c : cases) {
    const std::string name(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    set(c.name, c.value);
    QvSmartPtr<QvResBuf> stored = get(c.name);
    EXPECT_EQ(stored->restype(), c.storedRestype) << name;
    if (c.storedRestype == 290 || c.name == std::u16string_view(u"ORTHOMODE"))
      EXPECT_EQ(numberOf(stored.get()), numberOf(c.value.get()) != 0) << name;
    else if (c.storedRestype == 5003 || c.storedRestype == 280 || c.storedRestype == 5010)
      EXPECT_EQ(numberOf(stored.get()), numberOf(c.value.get())) << name;
    if (c.storedRestype == 5001 || c.storedRestype == 5008)
      EXPECT_EQ(stored->getDouble(), c.value->getDouble()) << name;
    if (c.storedRestype == 5005)
      EXPECT_TRUE(stored->getString() == c.value->getString()) << name;
  }
  EXPECT_TRUE(m_database->currentORTHOMODE());
  EXPECT_EQ(m_database->currentDRAWORDERCTL(), 1);
  EXPECT_EQ(m_database->currentDIMZIN(), 12);
  EXPECT_EQ(m_host->getPREVIEW_WIDTH(), 512);
  EXPECT_FALSE(m_host->getSAVEROUNDTRIP());
  EXPECT_EQ(m_database->currentHPORIGIN().y, 2.0);
}

TEST_F(SysVarDictionaryTest, ReadersConvertOrRefuseTheBuffersTheyAreGiven)
{
  // The low byte of a 16-bit value; a 16-bit value widened.
  set(u"LOFTPARAM", newResBufInt16(5003, 258));
  EXPECT_EQ(m_database->currentLOFTPARAM(), 2);
  set(u"PREVIEW_HEIGHT", newResBufInt16(5003, 300));
  EXPECT_EQ(m_host->getPREVIEW_HEIGHT(), 300);
  // A point keeps x and y.
  set(u"HPORIGIN", newResBufPoint(5002, QvGePoint3d(3, 4, 5)));
  EXPECT_TRUE(m_database->currentHPORIGIN().coincides(QvGePoint2d(3, 4)));
  EXPECT_EQ(get(u"HPORIGIN")->getPoint().z, 0.0);
  // A colour by index from a 16-bit group, or copied whole.
  set(u"CECOLOR", newResBufInt16(62, 1));
  EXPECT_EQ(m_database->currentCECOLOR().colorIndex(), 1);
  QvCmColor named;
  named.setRGB(10, 20, 30);
  named.setNames(u"Sand", u"Book");
  QvSmartPtr<QvResBuf> colour = QvResBuf::newResBuf(5011);
  colour->setColor(named);
  set(u"DIMCLRD", colour);
  EXPECT_TRUE(m_database->currentDIMCLRD() == named);
  EXPECT_TRUE(get(u"DIMCLRD")->getColor() == named);
  set(u"DIMCLRE", newResBufInt16(5003, 256));
  EXPECT_TRUE(m_database->currentDIMCLRE().isByLayer());
  // An id from the handle of an object of the database.
  const QvDbObjectId markerId = addMarker(m_database.get(), "m")->selfId();
  QvSmartPtr<QvResBuf> id = QvResBuf::newResBuf(330);
  id->setObjectId(markerId);
  set(u"CLAYER", id);
  EXPECT_TRUE(m_database->currentCLAYER() == markerId);
  EXPECT_TRUE(get(u"CLAYER")->getObjectId(m_database.get()) == markerId);

  // Wrong kinds leave the value as it was.
  EXPECT_EQ(setCode(u"LTSCALE", newResBufString(5005, u"2")), eInvalidResBuf);
  EXPECT_EQ(m_database->currentLTSCALE(), 1.0);
  EXPECT_EQ(setCode(u"CLAYER", newResBufString(5005, u"0")), eInvalidResBuf);
  EXPECT_EQ(setCode(u"PREVIEW_WIDTH", newResBufDouble(5001, 2.0)), eInvalidResBuf);
  EXPECT_EQ(setCode(u"CECOLOR", newResBufDouble(5001, 2.0)), eInvalidResBuf);
  // Ranges are the setters'.
  EXPECT_EQ(setCode(u"SHADEDGE", newResBufInt16(5003, 4)), eInvalidInput);
  EXPECT_EQ(m_database->currentSHADEDGE(), 3);
}

TEST_F(SysVarDictionaryTest, NamesAreFoundWhateverTheirCaseAndReadOnlyEntriesRefuseToBeSet)
{
  for (const char16_t* name : {u"dimadec", u"DIMADEC", u"DimAdec"})
    EXPECT_EQ(get(name)->getInt16(), 0);
  // Through the dictionary -1 means as many places as DIMDEC.
  m_database->updateDIMDEC(3);
  set(u"dimadec", newResBufInt16(5003, -1));
  EXPECT_EQ(m_database->currentDIMADEC(), 3);
  EXPECT_EQ(setCode(u"DIMADEC", newResBufInt16(5003, 9)), eInvalidInput);

  for (const char16_t* name : {u"TDCREATE", u"TDUPDATE", u"TDUCREATE", u"TDINDWG", u"DWGCODEPAGE", u"DIMSTYLE",
                               u"PSTYLEMODE"}) {
    EXPECT_TRUE(get(name));
    EXPECT_EQ(setCode(name, newResBufInt16(5003, 0)), eNotApplicable);
  }
  // Unnamed header variables have no entry.
  for (const char16_t* name : {u"EXTMIN", u"INSBASE", u"STYLESHEET", u"UCSORTHOVIEW", u"NOSUCHVAR"}) {
    EXPECT_EQ(errorCodeOf([&] { get(name); }), eInvalidInput);
    EXPECT_EQ(setCode(name, newResBufInt16(5003, 0)), eInvalidInput);
  }
  // A time stamp reads as its julian date.
  m_database->databaseImpl()->header().TDUCREATE.set(2451545, 43200000);
  EXPECT_EQ(get(u"TDUCREATE")->getDouble(), 2451545.5);
  EXPECT_EQ(get(u"DWGCODEPAGE")->getInt16(), 0);
}

}
