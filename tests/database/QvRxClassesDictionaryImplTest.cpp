#include "database/drawing/QvRxClassesDictionaryImpl.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxIterator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ClassesDictionaryTest : public RuntimeTest
{
protected:
  // Three entries; any descriptor will do as their object.
  void fill()
  {
    for (const char16_t* name : {u"Alpha", u"alpha", u"Beta"})
      m_classes.setItem(QvString(name), m_entry);
  }

  std::u16string namesInOrder(int order) const
  {
    std::u16string names;
    for (QvSmartPtr<QvRxDictionaryIterator> it = m_classes.makeIterator(order); !it->atEnd(); it->advance())
      names += it->currentName().toStdU16() + u" ";
    return names;
  }

  QvRxClass* m_entry = QvRxObject::classDescriptor();
  QvStaticRxObject<QvRxClassesDictionaryImpl> m_classes;
};

TEST_F(ClassesDictionaryTest, NamesDifferingInCaseAreTwoEntries)
{
  fill();
  EXPECT_EQ(m_classes.count(), 3u);
  EXPECT_EQ(m_classes.indexOf(QvString(u"alpha")), 1);
  EXPECT_EQ(namesInOrder(0), u"Alpha Beta alpha ");
  EXPECT_EQ(namesInOrder(2), u"Beta alpha Alpha ");
}

TEST_F(ClassesDictionaryTest, RemovalNeverGivesAPositionToAnotherClass)
{
  fill();
  EXPECT_EQ(m_classes.removeByName(QvString(u"alpha")).get(), m_entry);
  EXPECT_EQ(m_classes.count(), 3u);
  EXPECT_FALSE(m_classes.hasIndex(1));
  EXPECT_FALSE(m_classes.hasName(QvString(u"alpha")));
  EXPECT_EQ(m_classes.itemByName(QvString(u"alpha")), nullptr);
  EXPECT_EQ(m_classes.removeAt(1), nullptr);
  EXPECT_EQ(namesInOrder(1), u"Alpha Beta ");

  std::uint32_t id = 0;
  m_classes.setItem(QvString(u"Gamma"), m_entry, &id);
  EXPECT_EQ(id, 3u);

  // The last entry goes with its position.
  m_classes.removeAt(3);
  EXPECT_EQ(m_classes.count(), 3u);
  EXPECT_EQ(errorCodeOf([&] { m_classes.removeAt(3); }), eInvalidIndex);
}

TEST_F(ClassesDictionaryTest, AppendingAgainMovesTheNameToTheNewPosition)
{
  fill();
  EXPECT_EQ(m_classes.appendAgain(QvString(u"Alpha"), m_entry), 3u);
  m_classes.appendFiller(QvString(u"Beta"), m_entry);
  EXPECT_EQ(m_classes.indexOf(QvString(u"Alpha")), 3);
  EXPECT_EQ(m_classes.indexOf(QvString(u"Beta")), 2);
  EXPECT_EQ(m_classes.count(), 5u);
  EXPECT_EQ(namesInOrder(0), u"Alpha Beta alpha ");
}

}
