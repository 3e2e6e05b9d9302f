#include "fonts/QvCodePageMapper.h"

#include "runtime/QvError.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

// What the system code page 0 stands for until the user's settings can name another.
constexpr int kSystemDefaultCodePage = 1252;

constexpr std::array<char16_t, 128> makeIdentityTable()
{
  std::array<char16_t, 128> table{};
  for (int i = 0; i < 128; ++i)
    table[i] = static_cast<char16_t>(0x80 + i);
  return table;
}
constexpr std::array<char16_t, 128> kIdentityTable = makeIdentityTable();
constexpr std::array<char16_t, 128> kAllZeroTable{};

constexpr QvLeadByteRange kShiftJisLeadBytes[] = {{0x81, 0x9F}, {0xE0, 0xFC}};
constexpr QvLeadByteRange kEastAsianLeadBytes[] = {{0x81, 0xFE}};

// Slot 43 holds a second "undefined" entry whose id is 0. The byte tables of the
// published single-byte mappings are not carried yet: those code pages rely on the
// platform conversion alone.
constexpr QvCodePageDescriptor kDescriptors[QvCodePageRegistry::kCodePageCount] = {
    {0, u"undefined", 0, kIdentityTable.data(), nullptr, 0},
    {1, u"ascii", 20127, kAllZeroTable.data(), nullptr, 0},
    {2, u"iso8859_1", 28591, nullptr, nullptr, 0},
    {3, u"iso8859_2", 28592, nullptr, nullptr, 0},
    {4, u"iso8859_3", 28593, nullptr, nullptr, 0},
    {5, u"iso8859_4", 28594, nullptr, nullptr, 0},
    {6, u"iso8859_5", 28595, nullptr, nullptr, 0},
    {7, u"iso8859_6", 28596, nullptr, nullptr, 0},
    {8, u"iso8859_7", 28597, nullptr, nullptr, 0},
    {9, u"iso8859_8", 28598, nullptr, nullptr, 0},
    {10, u"iso8859_9", 28599, nullptr, nullptr, 0},
    {11, u"dos437", 437, nullptr, nullptr, 0},
    {12, u"dos850", 850, nullptr, nullptr, 0},
    {13, u"dos852", 852, nullptr, nullptr, 0},
    {14, u"dos855", 855, nullptr, nullptr, 0},
    {15, u"dos857", 857, nullptr, nullptr, 0},
    {16, u"dos860", 860, nullptr, nullptr, 0},
    {17, u"dos861", 861, nullptr, nullptr, 0},
    {18, u"dos863", 863, nullptr, nullptr, 0},
    {19, u"dos864", 864, nullptr, nullptr, 0},
    {20, u"dos865", 865, nullptr, nullptr, 0},
    {21, u"dos869", 869, nullptr, nullptr, 0},
    {22, u"dos932", 932, nullptr, nullptr, 0},
    {23, u"mac_roman", 10000, nullptr, nullptr, 0},
    {24, u"big5", 10002, nullptr, nullptr, 0},
    {25, u"ksc5601", 949, nullptr, nullptr, 0},
    {26, u"johab", 1361, nullptr, nullptr, 0},
    {27, u"dos866", 866, nullptr, nullptr, 0},
    {28, u"ansi_1250", 1250, nullptr, nullptr, 0},
    {29, u"ansi_1251", 1251, nullptr, nullptr, 0},
    {30, u"ansi_1252", 1252, nullptr, nullptr, 0},
    {31, u"gb2312", 20936, nullptr, nullptr, 0},
    {32, u"ansi_1253", 1253, nullptr, nullptr, 0},
    {33, u"ansi_1254", 1254, nullptr, nullptr, 0},
    {34, u"ansi_1255", 1255, nullptr, nullptr, 0},
    {35, u"ansi_1256", 1256, nullptr, nullptr, 0},
    {36, u"ansi_1257", 1257, nullptr, nullptr, 0},
    {37, u"ansi_874", 874, nullptr, nullptr, 0},
    {38, u"ansi_932", 932, nullptr, kShiftJisLeadBytes, 2},
    {39, u"ansi_936", 936, nullptr, kEastAsianLeadBytes, 1},
    {40, u"ansi_949", 949, nullptr, kEastAsianLeadBytes, 1},
    {41, u"ansi_950", 950, nullptr, kEastAsianLeadBytes, 1},
    {42, u"ansi_1361", 1361, nullptr, nullptr, 0},
    {0, u"undefined", 0, nullptr, nullptr, 0},
    {44, u"ansi_1258", 1258, nullptr, nullptr, 0},
};

// The platform code pages of the table and their names in iconv.
struct IconvName
{
  int systemCodePage;
  const char* name;
};
constexpr IconvName kIconvNames[] = {
    {437, "CP437"},        {850, "CP850"},        {852, "CP852"},        {855, "CP855"},
    {857, "CP857"},        {860, "CP860"},        {861, "CP861"},        {863, "CP863"},
    {864, "CP864"},        {865, "CP865"},        {866, "CP866"},        {869, "CP869"},
    {874, "CP874"},        {932, "CP932"},        {936, "CP936"},        {949, "CP949"},
    {950, "CP950"},        {1250, "CP1250"},      {1251, "CP1251"},      {1252, "CP1252"},
    {1253, "CP1253"},      {1254, "CP1254"},      {1255, "CP1255"},      {1256, "CP1256"},
    {1257, "CP1257"},      {1258, "CP1258"},      {1361, "JOHAB"},       {10000, "MACINTOSH"},
    {10002, "BIG5"},       {20127, "ASCII"},      {20936, "GB2312"},     {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
};

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Converters opened on first use, one per code page and direction and per thread,
// since an iconv descriptor keeps state between calls.
class IconvCache
{
public:
  IconvCache() = default;
  IconvCache(const IconvCache&) = delete;
  IconvCache& operator=(const IconvCache&) = delete;
  ~IconvCache()
  {
    for (const Entry& entry : m_entries) {
      if (entry.handle != kNoConverter)
        iconv_close(entry.handle);
    }
  }

  iconv_t converter(int systemCodePage, bool toUnicode)
  {
    const int platformCodePage = systemCodePage == 0 ? kSystemDefaultCodePage : systemCodePage;
    for (const Entry& entry : m_entries) {
      if (entry.systemCodePage == platformCodePage && entry.toUnicode == toUnicode)
        return entry.handle;
    }
    iconv_t handle = kNoConverter;
    for (const IconvName& name : kIconvNames) {
      if (name.systemCodePage == platformCodePage) {
        handle = toUnicode ? iconv_open("UTF-16LE", name.name) : iconv_open(name.name, "UTF-16LE");
        break;
      }
    }
    m_entries.push_back({platformCodePage, toUnicode, handle});
    return handle;
  }

private:
  struct Entry
  {
    int systemCodePage;
    bool toUnicode;
    iconv_t handle;
  };
  std::vector<Entry> m_entries;
};

thread_local IconvCache t_converters;

enum class Decoded
{
  character,
  incomplete,
  failed
};

// One character from one or two bytes through the platform conversion.
Decoded decodeBytes(int systemCodePage, const unsigned char* bytes, std::size_t count, char16_t& out)
{
  iconv_t handle = t_converters.converter(systemCodePage, true);
  if (handle == kNoConverter)
    return Decoded::failed;
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  char input[2] = {static_cast<char>(bytes[0]), count > 1 ? static_cast<char>(bytes[1]) : '\0'};
  char output[8];
  char* in = input;
  char* outCursor = output;
  std::size_t inLeft = count;
  std::size_t outLeft = sizeof(output);
  if (iconv(handle, &in, &inLeft, &outCursor, &outLeft) == static_cast<std::size_t>(-1))
    return errno == EINVAL ? Decoded::incomplete : Decoded::failed;
  // Some converters hold a base character back until they see what follows it.
  if (iconv(handle, nullptr, nullptr, &outCursor, &outLeft) == static_cast<std::size_t>(-1))
    return Decoded::failed;
  if (inLeft != 0 || outCursor - output != 2)
    return Decoded::failed;
  out = static_cast<char16_t>(static_cast<unsigned char>(output[0]) |
                              (static_cast<unsigned char>(output[1]) << 8));
  return Decoded::character;
}

// One character to at most two bytes through the platform conversion.
bool encodeCharacter(int systemCodePage, char16_t ch, std::uint16_t& out)
{
  iconv_t handle = t_converters.converter(systemCodePage, false);
  if (handle == kNoConverter)
    return false;
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  char input[2] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
  char output[2];
  char* in = input;
  char* outCursor = output;
  std::size_t inLeft = sizeof(input);
  std::size_t outLeft = sizeof(output);
  if (iconv(handle, &in, &inLeft, &outCursor, &outLeft) == static_cast<std::size_t>(-1) ||
      iconv(handle, nullptr, nullptr, &outCursor, &outLeft) == static_cast<std::size_t>(-1))
    return false;
  const auto first = static_cast<unsigned char>(output[0]);
  const auto second = static_cast<unsigned char>(output[1]);
  switch (outCursor - output) {
  case 1:
    // A lone question mark is the platform's mark of a character it could not hold.
    if (first == '?')
      return false;
    out = first;
    return true;
  case 2:
    out = static_cast<std::uint16_t>((first << 8) | second);
    return true;
  default:
    return false;
  }
}

// The double-byte ids that name the same code page as a canonical one.
int normalizeCodePageId(int id)
{
  switch (id) {
  case 22: return 38;
  case 24: return 41;
  case 25: return 40;
  case 26: return 42;
  case 31: return 39;
  default: return id;
  }
}

const QvCodePageDescriptor& descriptorOf(int id)
{
  return QvCodePageRegistry::codePageDescriptor(static_cast<unsigned>(id));
}

bool isLeadByteInCodePage(unsigned char byte, int id)
{
  const QvCodePageDescriptor& descriptor = descriptorOf(normalizeCodePageId(id));
  char16_t unused;
  if (decodeBytes(descriptor.systemCodePage, &byte, 1, unused) == Decoded::incomplete)
    return true;
  for (int i = 0; i < descriptor.leadByteRangeCount; ++i) {
    if (byte >= descriptor.leadByteRanges[i].low && byte <= descriptor.leadByteRanges[i].high)
      return true;
  }
  return false;
}

// A code is a single byte or, when its high byte leads a pair, a lead and a trail byte.
bool codePageToUnicode(std::uint16_t code, int id, char16_t& out)
{
  const int canonicalId = normalizeCodePageId(id);
  const QvCodePageDescriptor& descriptor = descriptorOf(canonicalId);
  const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
  const bool pair = bytes[0] != 0 && isLeadByteInCodePage(bytes[0], canonicalId);
  if (decodeBytes(descriptor.systemCodePage, pair ? bytes : bytes + 1, pair ? 2 : 1, out) == Decoded::character)
    return true;
  if (!descriptor.byteTable || code > 0xFF)
    return false;
  out = code < 0x80 ? static_cast<char16_t>(code) : descriptor.byteTable[code - 0x80];
  return true;
}

bool unicodeToCodePage(char16_t ch, int id, std::uint16_t& out)
{
  const QvCodePageDescriptor& descriptor = descriptorOf(normalizeCodePageId(id));
  if (encodeCharacter(descriptor.systemCodePage, ch, out))
    return true;
  if (!descriptor.byteTable || ch < 0x80)
    return false;
  for (int i = 0; i < 128; ++i) {
    if (descriptor.byteTable[i] == ch) {
      out = static_cast<std::uint16_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

bool isDoubleByteId(int id)
{
  switch (id) {
  case 22: case 24: case 25: case 26: case 31:
  case 38: case 39: case 40: case 41: case 42:
    return true;
  default:
    return false;
  }
}

// The code pages that the digits 1 to 5 of the "\M+" escape name.
constexpr int kEscapeCodePages[] = {38, 41, 40, 42, 39};

int codePageOfEscapeDigit(char digit)
{
  return kEscapeCodePages[digit - '1'];
}

// The digit that names a code page in the escape, or 0. Of the other double-byte ids
// only 22 has one; text in 24, 25, 26 and 31 that does not convert becomes '?'.
char escapeDigitOfCodePage(int id)
{
  const int canonicalId = id == 22 ? 38 : id;
  for (int i = 0; i < 5; ++i) {
    if (kEscapeCodePages[i] == canonicalId)
      return static_cast<char>('1' + i);
  }
  return 0;
}

int hexDigitValue(int c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of four hexadecimal digits at p, or -1.
template <class Ch>
int hexRunValue(const Ch* p)
{
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexDigitValue(static_cast<int>(p[i]));
    if (digit < 0)
      return -1;
    value = (value << 4) | digit;
  }
  return value;
}

// The escapes, in narrow and in wide text alike, must lie wholly within what remains:
// "\U+" and four hexadecimal digits, "\M+", a digit 1-5 and four hexadecimal digits.
template <class Ch>
bool isUnicodeEscape(const Ch* p, std::ptrdiff_t remaining)
{
  return remaining >= 7 && p[0] == '\\' && p[1] == 'U' && p[2] == '+' && hexRunValue(p + 3) >= 0;
}

template <class Ch>
bool isMultiByteEscape(const Ch* p, std::ptrdiff_t remaining)
{
  return remaining >= 8 && p[0] == '\\' && p[1] == 'M' && p[2] == '+' && p[3] >= '1' && p[3] <= '5' &&
         hexRunValue(p + 4) >= 0;
}

void checkTextArguments(const void* text, int count)
{
  if (count < 0 || (!text && count > 0))
    throw QvError(eInvalidInput);
}

}

const QvCodePageDescriptor& QvCodePageRegistry::codePageDescriptor(unsigned id)
{
  return kDescriptors[id < kCodePageCount ? id : 0];
}

void convertNarrowToWide(int codePage, const char* text, int byteCount, QvArray<char16_t>& out)
{
  checkTextArguments(text, byteCount);
  const char* p = text;
  const char* end = text + byteCount;
  while (p < end && *p) {
    const std::ptrdiff_t remaining = end - p;
    if (isUnicodeEscape(p, remaining)) {
      out.append(static_cast<char16_t>(hexRunValue(p + 3)));
      p += 7;
      continue;
    }
    if (isMultiByteEscape(p, remaining)) {
      char16_t ch;
      if (codePageToUnicode(static_cast<std::uint16_t>(hexRunValue(p + 4)), codePageOfEscapeDigit(p[3]), ch)) {
        out.append(ch);
      }
      else {
        for (int i = 0; i < 8; ++i)
          out.append(static_cast<char16_t>(static_cast<unsigned char>(p[i])));
      }
      p += 8;
      continue;
    }
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
      out.append(byte);
      ++p;
      continue;
    }
    std::uint16_t code = byte;
    if (isDoubleByteId(codePage) && remaining > 1 && p[1] != 0 && isLeadByteInCodePage(byte, codePage)) {
      code = static_cast<std::uint16_t>((byte << 8) | static_cast<unsigned char>(p[1]));
      p += 2;
    }
    else {
      ++p;
    }
    char16_t ch;
    if (codePageToUnicode(code, codePage, ch)) {
      out.append(ch);
    }
    else if (const char digit = escapeDigitOfCodePage(codePage)) {
      for (const char c : {'\\', 'M', '+', digit, kHexDigits[code >> 12], kHexDigits[(code >> 8) & 0xF],
                           kHexDigits[(code >> 4) & 0xF], kHexDigits[code & 0xF]})
        out.append(static_cast<char16_t>(c));
    }
    else {
      out.append(u'?');
    }
  }
  out.append(0);
}

void convertWideToNarrow(int codePage, const char16_t* text, int charCount, QvArray<char>& out)
{
  checkTextArguments(text, charCount);
  const char16_t* p = text;
  const char16_t* end = text + charCount;
  while (p < end && *p) {
    const std::ptrdiff_t remaining = end - p;
    const int escapeLength = isUnicodeEscape(p, remaining) ? 7 : isMultiByteEscape(p, remaining) ? 8 : 0;
    if (escapeLength) {
      for (int i = 0; i < escapeLength; ++i)
        out.append(static_cast<char>(p[i]));
      p += escapeLength;
      continue;
    }
    const char16_t ch = *p++;
    if (ch < 0x80) {
      out.append(static_cast<char>(ch));
      continue;
    }
    std::uint16_t code;
    if (unicodeToCodePage(ch, codePage, code)) {
      if (code >> 8)
        out.append(static_cast<char>(code >> 8));
      out.append(static_cast<char>(code & 0xFF));
    }
    else {
      for (const char c : {'\\', 'U', '+', kHexDigits[ch >> 12], kHexDigits[(ch >> 8) & 0xF],
                           kHexDigits[(ch >> 4) & 0xF], kHexDigits[ch & 0xF]})
        out.append(c);
    }
  }
  out.append(0);
}
