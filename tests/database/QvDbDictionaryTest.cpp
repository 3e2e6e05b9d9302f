#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "SymbolTableTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class QvDbDictionaryTest : public SymbolTableTest
{
protected:
  void SetUp() override
  {
    SymbolTableTest::SetUp();
    database = makeDatabaseWithTables();
    dictionary = QvDbDictionary::makeObject();
    dictionaryId = database->addObject(dictionary.get());
  }
  void TearDown() override
  {
    dictionary = nullptr;
    database = nullptr;
    SymbolTableTest::TearDown();
  }

  QvDbObjectId put(const char16_t* name, const std::string& tag)
  {
    QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
    marker->setTag(tag);
    return dictionary->putEntry(name, marker.get());
  }
  std::vector<std::string> names(bool itemOrder) const
  {
    std::vector<std::string> result;
    for (auto it = dictionary->makeIterator(itemOrder); !it->done(); it->next())
      result.push_back(it->name().toUtf8());
    return result;
  }

  QvSmartPtr<QvDbDatabase> database;
  QvSmartPtr<QvDbDictionary> dictionary;
  QvDbObjectId dictionaryId;
};

// A copy filer that reports another filer kind.
class KindFiler : public QvDbDwgCopyFiler
{
public:
  KindFiler(QvDbDatabase* database, int kind)
      : QvDbDwgCopyFiler(database), m_kind(kind)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int filerKind() const override { return m_kind; }

private:
  int m_kind;
};

}

TEST_F(QvDbDictionaryTest, LookupIgnoresCaseAndReplacingKeepsTheStoredName)
{
  const QvDbObjectId first = put(u"ABC", "first");
  int status = -1;
  EXPECT_EQ(dictionary->findEntryId(u"abc", &status), first);
  EXPECT_EQ(status, eOk);
  dictionary->findEntryId(u"abd", &status);
  EXPECT_EQ(status, eKeyNotFound);
  EXPECT_TRUE(dictionary->openEntry(u"missing", kForRead).isNull());

  const QvDbObjectId second = put(u"abc", "second");
  EXPECT_EQ(dictionary->findEntryId(u"ABC"), second);
  EXPECT_EQ(names(true), (std::vector<std::string>{"ABC"}));
  EXPECT_TRUE(first.wasErased());
  QvSmartPtr<TestMarker> replacement = open<TestMarker>(second, kForRead);
  EXPECT_EQ(replacement->ownerIdChecked(), dictionary->selfId());
  EXPECT_TRUE(replacement->hasPersistentReactor(dictionary->selfId()));
}

TEST_F(QvDbDictionaryTest, NameOrderFoldsToLowerCaseAndItemOrderKeepsAdditions)
{
  put(u"AB", "1");
  put(u"b", "2");
  put(u"A_B", "3");
  EXPECT_EQ(names(false), (std::vector<std::string>{"A_B", "AB", "b"}));
  EXPECT_EQ(names(true), (std::vector<std::string>{"AB", "b", "A_B"}));
}

TEST_F(QvDbDictionaryTest, AnonymousNamesCountEntriesAndMayRepeatAfterRemoval)
{
  put(u"*", "a1");
  put(u"*Anything", "a2");
  EXPECT_EQ(names(true), (std::vector<std::string>{"*A1", "*A2"}));
  dictionary->dropEntryByName(u"*A1");
  put(u"*", "again");
  EXPECT_EQ(names(true), (std::vector<std::string>{"*A2", "*A2"}));
  EXPECT_FALSE(dictionary->findEntryId(u"*a2").isNullId());
}

TEST_F(QvDbDictionaryTest, RemovalLeavesHolesThatIterationSkips)
{
  put(u"one", "1");
  const QvDbObjectId two = put(u"two", "2");
  put(u"three", "3");
  EXPECT_EQ(dictionary->dropEntryByName(u"TWO"), two);
  EXPECT_TRUE(dictionary->dropEntryByName(u"two").isNullId());
  EXPECT_EQ(dictionary->entryCount(), 2u);
  EXPECT_EQ(dictionary->entries().length(), 3u);
  EXPECT_EQ(names(true), (std::vector<std::string>{"one", "three"}));
  EXPECT_FALSE(two.wasErased());
  EXPECT_FALSE(dictionary->hasEntryId(two));

  // Two entries of one object: removal by id takes the first in name order only.
  QvSmartPtr<TestMarker> shared = open<TestMarker>(put(u"zeta", "z"), kForWrite);
  dictionary->putEntry(u"alpha", shared.get());
  dictionary->dropEntryById(shared->selfId());
  EXPECT_EQ(names(false), (std::vector<std::string>{"one", "three", "zeta"}));
  EXPECT_EQ(dictionary->entryNameOf(shared->selfId()), QvString(u"zeta"));
}

TEST_F(QvDbDictionaryTest, RenamingChecksTheNewNameWithoutTheEntryItself)
{
  put(u"Old", "old");
  put(u"B", "b");
  put(u"a", "a");
  EXPECT_TRUE(dictionary->renameEntry(u"Old", u"old"));
  EXPECT_FALSE(dictionary->renameEntry(u"a", u"b"));
  EXPECT_FALSE(dictionary->findEntryId(u"a").isNullId());
  EXPECT_FALSE(dictionary->renameEntry(u"missing", u"c"));
  EXPECT_TRUE(dictionary->renameEntry(u"a", u"c"));
  EXPECT_EQ(names(false), (std::vector<std::string>{"B", "c", "old"}));
}

TEST_F(QvDbDictionaryTest, ErasingAnEntryObjectRemovesTheEntryForGood)
{
  const QvDbObjectId id = put(u"gone", "g");
  dictionary = nullptr;
  open<TestMarker>(id, kForWrite)->setErased(true);
  dictionary = open<QvDbDictionary>(dictionaryId, kForWrite);
  EXPECT_TRUE(dictionary->findEntryId(u"gone").isNullId());
  dictionary = nullptr;
  QvSmartPtr<TestMarker>(id.openObjectOrThrow(kForWrite, true))->setErased(false);
  dictionary = open<QvDbDictionary>(dictionaryId, kForRead);
  EXPECT_EQ(dictionary->entryCount(), 0u);
  auto it = dictionary->makeIterator();
  EXPECT_TRUE(it->done());
  EXPECT_FALSE(it->next());
}

TEST_F(QvDbDictionaryTest, AccessChecksGuardEveryOperation)
{
  dictionary = nullptr;
  dictionary = open<QvDbDictionary>(dictionaryId, kForRead);
  QvSmartPtr<TestMarker> marker = TestMarker::makeObject();
  EXPECT_EQ(errorCodeOf([&] { dictionary->putEntry(u"x", marker.get()); }), eNotOpenForWrite);
  EXPECT_EQ(errorCodeOf([&] { dictionary->dropEntryByName(u"x"); }), eNotOpenForWrite);
  EXPECT_EQ(errorCodeOf([&] { dictionary->renameEntry(u"x", u"y"); }), eNotOpenForWrite);
  EXPECT_EQ(errorCodeOf([&] { dictionary->setTreatAsHard(true); }), eNotOpenForWrite);
}

TEST_F(QvDbDictionaryTest, CopyFilerCarriesLiveEntriesOwnershipAndMergeStyle)
{
  put(u"keep", "k");
  put(u"drop", "d");
  put(u"last", "l");
  dictionary->dropEntryByName(u"drop");
  dictionary->setTreatAsHard(true);
  dictionary->setMergeStyle(3);

  QvSmartPtr<QvDbDictionary> copy = copyThroughFiler(dictionary.get());
  EXPECT_EQ(copy->entries().length(), 2u);
  EXPECT_TRUE(copy->treatsAsHard());
  EXPECT_EQ(copy->cloningMergeStyle(), 3);
  EXPECT_EQ(copy->findEntryId(u"LAST"), dictionary->findEntryId(u"last"));

  // R14 has no merge style and AC1012 no ownership flag.
  QvSmartPtr<QvDbDictionary> r14 = copyThroughFiler(dictionary.get(), kDwgR14);
  EXPECT_EQ(r14->cloningMergeStyle(), 1);
  EXPECT_TRUE(r14->treatsAsHard());
  EXPECT_FALSE(copyThroughFiler(dictionary.get(), kDwgAC1012)->treatsAsHard());
}

TEST_F(QvDbDictionaryTest, UndoKeepsHolesAndWblockDropsSoftEntries)
{
  put(u"a", "a");
  put(u"b", "b");
  dictionary->dropEntryByName(u"a");
  for (const bool hard : {false, true}) {
    dictionary->setTreatAsHard(hard);
    for (const int kind : {int(kUndoFiler), int(kWblockCloneFiler)}) {
      KindFiler filer(database.get(), kind);
      dictionary->writeDwg(&filer);
      filer.rewind();
      QvSmartPtr<QvDbDictionary> copy = QvDbDictionary::makeObject();
      database->addObject(copy.get());
      copy->readDwg(&filer);
      const std::uint32_t expected = kind == kUndoFiler ? 2u : (hard ? 1u : 0u);
      EXPECT_EQ(copy->entries().length(), expected) << "kind " << kind << " hard " << hard;
    }
  }
}

// The round trip of older releases: the full names of shortened entries come back from
// the "EXTNAMES" group of the round-trip xrecord, which goes with the data it held and
// the extension dictionary with it; R13's "TREAT_AS_HARD" becomes the hard-owner flag.
TEST_F(QvDbDictionaryTest, RoundTripDataOfOlderReleasesComesBack)
{
  put(u"SHORT_NAME", "s");
  put(u"Other", "o");
  database->registerApplicationName(u"ACAD");
  dictionary->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1)
      ->setDataChain(buildResBufChain({newResBufString(102, u"EXTNAMES"), newResBufString(1, u"SHORT_NAME"),
                                       newResBufString(2, u"A name longer than thirty-one characters")})
                         .get());
  dictionary->setXData(buildResBufChain({newResBufString(1001, u"ACAD"), newResBufString(1000, u"TREAT_AS_HARD"),
                                          newResBufInt16(1070, 1)})
                           .get());
  QvDbDictionaryImpl* d = dictionary->dictionaryImpl();
  d->readRoundTripData(dictionary.get(), 0, kDwgAC1012);
  EXPECT_EQ(names(false), (std::vector<std::string>{"A name longer than thirty-one characters", "Other"}));
  EXPECT_TRUE(dictionary->extensionDictionaryId().isNullId());
  EXPECT_TRUE(d->treatAsHard);
  EXPECT_FALSE(d->hasXDataText(u"ACAD", u"TREAT_AS_HARD"));
  // A short name without its full one is damaged data.
  dictionary->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1)
      ->setDataChain(buildResBufChain({newResBufString(102, u"EXTNAMES"), newResBufString(1, u"Other")}).get());
  EXPECT_EQ(errorCodeOf([&] { d->readRoundTripData(dictionary.get(), 0, kDwgR14); }), eInvalidResBuf);
}
