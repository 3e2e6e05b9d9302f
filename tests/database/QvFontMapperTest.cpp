#include "database/text/QvFontMapper.h"
#include "runtime/QvFlatMemStream.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Loads the bytes of a font-map file into a new mapper.
QvSmartPtr<QvFontMapper> mapperOf(std::string bytes)
{
  QvSmartPtr<QvFontMapper> mapper = QvRxObjectImpl<QvFontMapper>::createObject();
  const QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(
      reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
  mapper->loadFrom(stream.get());
  return mapper;
}

std::string fileBytes(const std::string& name)
{
  std::ifstream file(testDataFile(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::u16string resolved(const QvFontMapper& mapper, const char16_t* name)
{
  return mapper.resolve(QvString(name)).toStdU16();
}

}

TEST(QvFontMapper, LinesOfTheFile)
{
  const QvSmartPtr<QvFontMapper> mapper = mapperOf(fileBytes("fonts/substitutes.fmp"));
  ASSERT_TRUE(mapper->isLoaded());
  EXPECT_EQ(mapper->lookup(QvString(u"Txt")).toStdU16(), u"simplex");
  EXPECT_EQ(mapper->lookup(QvString(u"ARIAL")).toStdU16(), u"arial.ttf");
  EXPECT_TRUE(mapper->lookup(QvString(u"romans.shx")).isEmpty());

  // A last line counts without its line end only when it names both fonts; an empty
  // substitute with a line end is stored and, as the first, wins.
  EXPECT_EQ(mapperOf("a;x\r\narial;arial.ttf")->lookup(QvString(u"arial")).toStdU16(), u"arial.ttf");
  EXPECT_TRUE(mapperOf("a;x\narial;")->lookup(QvString(u"arial")).isEmpty());
  const QvSmartPtr<QvFontMapper> twice = mapperOf("arial;\narial;b.ttf\n;;c;\n no semicolon \n");
  EXPECT_TRUE(twice->lookup(QvString(u"arial")).isEmpty());
  EXPECT_EQ(twice->lookup(QvString()).toStdU16(), u"c");
  EXPECT_TRUE(twice->lookup(QvString(u" NO SEMICOLON ")).isEmpty());
  const QvSmartPtr<QvFontMapper> blanks = mapperOf(" romans ; simplex .shx\n");
  EXPECT_EQ(blanks->lookup(QvString(u" ROMANS ")).toStdU16(), u" simplex .shx");

  const QvSmartPtr<QvFontMapper> empty = QvRxObjectImpl<QvFontMapper>::createObject();
  EXPECT_FALSE(empty->isLoaded());
  EXPECT_TRUE(empty->lookup(QvString(u"txt")).isEmpty());
  EXPECT_TRUE(empty->resolve(QvString(u"txt")).isEmpty());
  EXPECT_EQ(errorCodeOf([&] { empty->loadFrom(nullptr); }), eInvalidInput);
}

TEST(QvFontMapper, ResolvesChainsOfSubstitutes)
{
  const QvSmartPtr<QvFontMapper> mapper = mapperOf(fileBytes("fonts/substitutes.fmp"));
  struct Case
  {
    const char16_t* name;
    const char16_t* substitute;
  };
  const Case cases[] = {
      {u"txt", u"simplex"},
      // romant -> romans.shx -> (ROMANS) -> romanc
      {u"romant", u"romanc"},
      {u"Romans__.shx", u"romanc"},
      {u"arial", u"arial.ttf"},
      {u"gothic_.shx", u"gothicg.shx"},
      {u"unknown", u""},
      {u"unknown.shx", u""},
      // Cycles and a name that begins with '.' end.
      {u"loop1", u"loop2"},
      {u"self", u"self"},
      {u".x", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolved(*mapper, c.name), c.substitute) << QvString(c.name).toUtf8();

  EXPECT_EQ(resolved(*mapperOf("txt;simplex\r\nsimplex;romans\r\n"), u"txt"), u"romans");
  EXPECT_EQ(resolved(*mapperOf("romans.shx;romanc\n"), u"romans"), u"romanc");

  // A long chain stops with a substitute from along it.
  std::string chain;
  for (int i = 0; i < 1000; ++i)
    chain += "f" + std::to_string(i) + ";f" + std::to_string(i + 1) + "\n";
  const std::u16string end = resolved(*mapperOf(chain), u"f0");
  ASSERT_FALSE(end.empty());
  EXPECT_EQ(end.front(), u'f');
}

TEST(QvFontMapper, ProcessWideMapper)
{
  releaseFontMapper();
  EXPECT_FALSE(isFontMapLoaded());
  EXPECT_TRUE(mapFontName(QvString(u"txt"), true).isEmpty());

  std::string first = "txt;simplex\n";
  std::string second = "txt;monotxt\nromant;romans.shx\n";
  loadFontMap(QvFlatMemStream::makeStream(reinterpret_cast<std::uint8_t*>(first.data()),
                                          static_cast<std::uint32_t>(first.size())).get());
  EXPECT_TRUE(isFontMapLoaded());
  loadFontMap(QvFlatMemStream::makeStream(reinterpret_cast<std::uint8_t*>(second.data()),
                                          static_cast<std::uint32_t>(second.size())).get());
  EXPECT_EQ(mapFontName(QvString(u"TXT"), false).toStdU16(), u"simplex");
  EXPECT_EQ(mapFontName(QvString(u"romant"), true).toStdU16(), u"romans.shx");
  EXPECT_TRUE(mapFontName(QvString(u"romant.shx"), false).isEmpty());

  releaseFontMapper();
  EXPECT_FALSE(isFontMapLoaded());
  EXPECT_TRUE(mapFontName(QvString(u"TXT"), false).isEmpty());
}
