#include "runtime/QvRxDictionaryImpl.h"

#include "QvRuntimeFixture.h"

#include <thread>
#include <vector>

namespace {

class Entry : public QvRxObject
{
};

QvRxObjectPtr newEntry()
{
  return QvRxObjectPtr::attachRaw(QvRxObjectImpl<Entry>::createRaw());
}

using DictionaryMaker = QvSmartPtr<QvRxDictionary> (*)();

struct DictionaryKind
{
  const char* name;
  DictionaryMaker make;
  bool comparesCase;
};

const DictionaryKind kKinds[] = {
    {"locked", &makeLockedDictionary, true},
    {"plain", &makePlainDictionary, true},
    {"caseInsensitive", &makeCaseInsensitiveDictionary, false},
};

std::vector<QvString> walk(const QvRxDictionary& dictionary, int order)
{
  std::vector<QvString> names;
  for (QvSmartPtr<QvRxDictionaryIterator> it = dictionary.makeIterator(order); !it->atEnd(); it->advance())
    names.push_back(it->currentName());
  return names;
}

std::vector<QvString> names(std::initializer_list<const char16_t*> list)
{
  return std::vector<QvString>(list.begin(), list.end());
}

class RxDictionaryTest : public ::testing::TestWithParam<DictionaryKind>
{
protected:
  // Entries b, a and c, inserted in that order: ids 0, 1 and 2.
  void SetUp() override
  {
    m_dictionary = GetParam().make();
    for (const char16_t* name : {u"b", u"a", u"c"})
      m_dictionary->setItem(QvString(name), newEntry().get());
  }

  QvSmartPtr<QvRxDictionary> m_dictionary;
};

TEST_P(RxDictionaryTest, IdsFollowInsertionAndIteratorsWalkEachOrder)
{
  EXPECT_EQ(m_dictionary->indexOf(QvString(u"a")), 1);
  EXPECT_EQ(m_dictionary->indexOf(QvString(u"b")), 0);
  EXPECT_EQ(m_dictionary->indexOf(QvString(u"c")), 2);
  EXPECT_EQ(m_dictionary->indexOf(QvString(u"d")), -1);
  EXPECT_EQ(walk(*m_dictionary, 0), names({u"a", u"b", u"c"}));
  EXPECT_EQ(walk(*m_dictionary, 1), names({u"b", u"a", u"c"}));
  EXPECT_EQ(walk(*m_dictionary, 2), names({u"c", u"a", u"b"}));
  EXPECT_TRUE(m_dictionary->makeIterator(3).isNull());
  EXPECT_EQ(m_dictionary->comparesCase(), GetParam().comparesCase);
}

TEST_P(RxDictionaryTest, ReplacingByNameKeepsIdCountAndStoredName)
{
  QvRxObjectPtr old = m_dictionary->itemByName(QvString(u"a"));
  QvRxObjectPtr replacement = newEntry();
  std::uint32_t id = 99;
  const QvString name = GetParam().comparesCase ? QvString(u"a") : QvString(u"A");
  EXPECT_EQ(m_dictionary->setItem(name, replacement.get(), &id).get(), old.get());
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(m_dictionary->count(), 3u);
  EXPECT_EQ(m_dictionary->nameAt(1), QvString(u"a"));
  EXPECT_EQ(m_dictionary->itemAt(1).get(), replacement.get());
  EXPECT_EQ(old->referenceCount(), 1);
  EXPECT_EQ(replacement->referenceCount(), 2);
}

TEST_P(RxDictionaryTest, RemovedIdsAreReusedAndTheLastRecordShrinks)
{
  QvRxObjectPtr removed = m_dictionary->removeAt(1);
  ASSERT_FALSE(removed.isNull());
  EXPECT_EQ(removed->referenceCount(), 1);
  EXPECT_FALSE(m_dictionary->hasIndex(1));
  EXPECT_TRUE(m_dictionary->itemAt(1).isNull());
  EXPECT_TRUE(m_dictionary->removeAt(1).isNull());
  EXPECT_EQ(m_dictionary->count(), 2u);
  EXPECT_EQ(walk(*m_dictionary, 1), names({u"b", u"c"}));
  EXPECT_EQ(walk(*m_dictionary, 2), names({u"c", u"b"}));

  std::uint32_t id = 0;
  m_dictionary->setItem(QvString(u"d"), newEntry().get(), &id);
  EXPECT_EQ(id, 1u);

  EXPECT_FALSE(m_dictionary->removeByName(QvString(u"c")).isNull());
  m_dictionary->setItem(QvString(u"e"), newEntry().get(), &id);
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(walk(*m_dictionary, 0), names({u"b", u"d", u"e"}));
}

TEST_P(RxDictionaryTest, RenamedEntryIsFoundUnderItsNewName)
{
  QvRxObjectPtr entry = m_dictionary->itemAt(0);
  EXPECT_TRUE(m_dictionary->renameAt(0, QvString(u"z")));
  EXPECT_FALSE(m_dictionary->renameAt(7, QvString(u"y")));
  EXPECT_EQ(m_dictionary->itemByName(QvString(u"z")).get(), entry.get());
  EXPECT_FALSE(m_dictionary->hasName(QvString(u"b")));
  EXPECT_EQ(walk(*m_dictionary, 0), names({u"a", u"c", u"z"}));

  // Two entries of one name: removing by id takes the entry with that id.
  m_dictionary->renameAt(2, QvString(u"a"));
  QvRxObjectPtr third = m_dictionary->itemAt(2);
  EXPECT_EQ(m_dictionary->removeAt(2).get(), third.get());
  EXPECT_TRUE(m_dictionary->hasIndex(1));
}

TEST_P(RxDictionaryTest, OutOfRangeIdsAnswerNullOrThrow)
{
  EXPECT_TRUE(m_dictionary->itemAt(3).isNull());
  EXPECT_FALSE(m_dictionary->hasIndex(3));
  EXPECT_EQ(errorCodeOf([&] { m_dictionary->setItemAt(3, newEntry().get()); }), eKeyNotFound);
  EXPECT_EQ(errorCodeOf([&] { m_dictionary->nameAt(3); }), eInvalidIndex);

  QvSmartPtr<QvRxDictionaryIterator> it = m_dictionary->makeIterator(1);
  while (it->advance()) {
  }
  EXPECT_TRUE(it->atEnd());
  EXPECT_FALSE(it->advance());
  EXPECT_EQ(errorCodeOf([&] { it->currentObject(); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { it->currentName(); }), eInvalidIndex);
}

TEST_P(RxDictionaryTest, SetItemAtReplacesTheObjectOfALiveId)
{
  QvRxObjectPtr replacement = newEntry();
  QvRxObjectPtr old = m_dictionary->itemAt(2);
  EXPECT_EQ(m_dictionary->setItemAt(2, replacement.get()).get(), old.get());
  EXPECT_EQ(m_dictionary->itemByName(QvString(u"c")).get(), replacement.get());
  m_dictionary->removeAt(1);
  EXPECT_EQ(errorCodeOf([&] { m_dictionary->setItemAt(1, replacement.get()); }), eKeyNotFound);
}

TEST_P(RxDictionaryTest, DictionaryReleasesItsObjectsWhenItDies)
{
  QvRxObjectPtr entry = m_dictionary->itemAt(0);
  EXPECT_EQ(entry->referenceCount(), 2);
  m_dictionary.release();
  EXPECT_EQ(entry->referenceCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RxDictionaryTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RxDictionaryCaseTest, CaseInsensitiveNamesMeetCaseSensitiveOnesDoNot)
{
  QvSmartPtr<QvRxDictionary> plain = makePlainDictionary();
  QvSmartPtr<QvRxDictionary> folded = makeCaseInsensitiveDictionary();
  for (QvRxDictionary* dictionary : {plain.get(), folded.get()}) {
    dictionary->setItem(QvString(u"Line"), newEntry().get());
    dictionary->setItem(QvString(u"LINE"), newEntry().get());
  }
  EXPECT_EQ(plain->count(), 2u);
  EXPECT_EQ(folded->count(), 1u);
  EXPECT_TRUE(folded->hasName(QvString(u"line")));
  EXPECT_FALSE(plain->hasName(QvString(u"line")));
}

TEST(RxDictionaryLockTest, IteratorHoldsTheLockUntilItDies)
{
  QvSmartPtr<QvRxDictionary> dictionary = makeLockedDictionary();
  dictionary->setItem(QvString(u"a"), newEntry().get());
  {
    QvSmartPtr<QvRxDictionaryIterator> it = dictionary->makeIterator(0);
    // The lock is recursive: the iterating thread may still change the dictionary.
    dictionary->setItem(QvString(u"b"), newEntry().get());
    EXPECT_EQ(it->currentName(), QvString(u"a"));
  }
  std::thread other([&] { dictionary->setItem(QvString(u"c"), newEntry().get()); });
  other.join();
  EXPECT_EQ(dictionary->count(), 3u);
}

class RxDictionaryClassTest : public RuntimeTest
{
};

// Both factories of the class make through its descriptor.
using DictionaryFactory = QvSmartPtr<QvRxDictionary> (*)();
constexpr DictionaryFactory kClassFactories[] = {&QvRxDictionary::makeThroughClass,
                                                 &QvRxDictionary::makeDictionary};

TEST_F(RxDictionaryClassTest, TheClassMakesPlainCaseSensitiveDictionaries)
{
  for (const DictionaryFactory make : kClassFactories) {
    QvSmartPtr<QvRxDictionary> dictionary = make();
    ASSERT_FALSE(dictionary.isNull());
    EXPECT_TRUE(dictionary->comparesCase());
    EXPECT_EQ(dictionary->count(), 0u);
    EXPECT_EQ(dictionary->classOf(), QvRxDictionary::classDescriptor());
  }
}

TEST(RxDictionaryClassDownTest, MakingThroughTheClassNeedsTheRuntime)
{
  for (const DictionaryFactory make : kClassFactories)
    EXPECT_EQ(errorCodeOf([make] { make(); }), eNotInitializedYet);
}

}
