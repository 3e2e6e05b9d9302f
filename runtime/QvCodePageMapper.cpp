#include "runtime/QvCodePageMapper.h"

#include "runtime/QvCodePageByteTables.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"
#include "runtime/QvWideChar.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <type_traits>
#include <vector>

namespace {

// What the system code page 0 stands for until the user's settings can name another.
constexpr int kSystemDefaultCodePage = 1252;

constexpr std::array<char16_t, 128> kAllZeroTable{};

constexpr QvLeadByteRange kShiftJisLeadBytes[] = {{0x81, 0x9F}, {0xE0, 0xFC}};
constexpr QvLeadByteRange kEastAsianLeadBytes[] = {{0x81, 0xFE}};

const QvCodePageDescriptor kDescriptors[QvCodePageRegistry::kCodePageCount] = {
    // Each byte the character of the same value, which is what ISO 8859-1 maps.
    {0, u"undefined", 0, kIso8859_1Bytes, nullptr, 0},
    {1, u"ascii", 20127, kAllZeroTable.data(), nullptr, 0},
    {2, u"iso8859_1", 28591, kIso8859_1Bytes, nullptr, 0},
    {3, u"iso8859_2", 28592, kIso8859_2Bytes, nullptr, 0},
    {4, u"iso8859_3", 28593, kIso8859_3Bytes, nullptr, 0},
    {5, u"iso8859_4", 28594, kIso8859_4Bytes, nullptr, 0},
    {6, u"iso8859_5", 28595, kIso8859_5Bytes, nullptr, 0},
    {7, u"iso8859_6", 28596, kIso8859_6Bytes, nullptr, 0},
    {8, u"iso8859_7", 28597, kIso8859_7Bytes, nullptr, 0},
    {9, u"iso8859_8", 28598, kIso8859_8Bytes, nullptr, 0},
    {10, u"iso8859_9", 28599, kIso8859_9Bytes, nullptr, 0},
    {11, u"dos437", 437, kCodePage437Bytes, nullptr, 0},
    {12, u"dos850", 850, kCodePage850Bytes, nullptr, 0},
    {13, u"dos852", 852, kCodePage852Bytes, nullptr, 0},
    {14, u"dos855", 855, kCodePage855Bytes, nullptr, 0},
    {15, u"dos857", 857, kCodePage857Bytes, nullptr, 0},
    {16, u"dos860", 860, kCodePage860Bytes, nullptr, 0},
    {17, u"dos861", 861, kCodePage861Bytes, nullptr, 0},
    {18, u"dos863", 863, kCodePage863Bytes, nullptr, 0},
    {19, u"dos864", 864, kCodePage864Bytes, nullptr, 0},
    {20, u"dos865", 865, kCodePage865Bytes, nullptr, 0},
    {21, u"dos869", 869, kCodePage869Bytes, nullptr, 0},
    {22, u"dos932", 932, nullptr, nullptr, 0},
    {23, u"mac_roman", 10000, kMacRomanBytes, nullptr, 0},
    {24, u"big5", 10002, nullptr, nullptr, 0},
    {25, u"ksc5601", 949, nullptr, nullptr, 0},
    {26, u"johab", 1361, nullptr, nullptr, 0},
    {27, u"dos866", 866, kCodePage866Bytes, nullptr, 0},
    {28, u"ansi_1250", 1250, kCodePage1250Bytes, nullptr, 0},
    {29, u"ansi_1251", 1251, kCodePage1251Bytes, nullptr, 0},
    {30, u"ansi_1252", 1252, kCodePage1252Bytes, nullptr, 0},
    {31, u"gb2312", 20936, nullptr, nullptr, 0},
    {32, u"ansi_1253", 1253, kCodePage1253Bytes, nullptr, 0},
    {33, u"ansi_1254", 1254, kCodePage1254Bytes, nullptr, 0},
    {34, u"ansi_1255", 1255, kCodePage1255Bytes, nullptr, 0},
    {35, u"ansi_1256", 1256, kCodePage1256Bytes, nullptr, 0},
    {36, u"ansi_1257", 1257, kCodePage1257Bytes, nullptr, 0},
    {37, u"ansi_874", 874, kCodePage874Bytes, nullptr, 0},
    {38, u"ansi_932", 932, nullptr, kShiftJisLeadBytes, 2},
    {39, u"ansi_936", 936, nullptr, kEastAsianLeadBytes, 1},
    {40, u"ansi_949", 949, nullptr, kEastAsianLeadBytes, 1},
    {41, u"ansi_950", 950, nullptr, kEastAsianLeadBytes, 1},
    {42, u"ansi_1361", 1361, nullptr, nullptr, 0},
    {0, u"undefined", 0, nullptr, nullptr, 0},
    {44, u"ansi_1258", 1258, nullptr, nullptr, 0},
};

// The platform code pages that conversions reach (the ids 22, 24, 25, 26 and 31 are
// normalized away first) and their names in iconv.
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
    {20127, "ASCII"},      {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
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

const QvCodePageDescriptor& descriptorOf(int id)
{
  return QvCodePageRegistry::codePageDescriptor(static_cast<unsigned>(id));
}

bool isInLeadByteRanges(const QvCodePageDescriptor& descriptor, std::uint8_t byte)
{
  for (int i = 0; i < descriptor.leadByteRangeCount; ++i) {
    if (byte >= descriptor.leadByteRanges[i].low && byte <= descriptor.leadByteRanges[i].high)
      return true;
  }
  return false;
}

bool isLeadByteOfNormalized(std::uint8_t byte, int normalizedId)
{
  const QvCodePageDescriptor& descriptor = descriptorOf(normalizedId);
  char16_t unused;
  return decodeBytes(descriptor.systemCodePage, &byte, 1, unused) == Decoded::incomplete ||
         isInLeadByteRanges(descriptor, byte);
}

// One character to at most two bytes through the platform conversion. Two bytes count
// only as a lead and a trail byte: single-byte converters that decompose a letter into
// a base and a combining mark fail here.
bool encodeCharacter(int normalizedId, char16_t ch, std::uint16_t& out)
{
  iconv_t handle = t_converters.converter(descriptorOf(normalizedId).systemCodePage, false);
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
    if (!isLeadByteOfNormalized(first, normalizedId))
      return false;
    out = static_cast<std::uint16_t>((first << 8) | second);
    return true;
  default:
    return false;
  }
}

// The ids whose narrow text may hold lead bytes.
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

int hexDigitValue(char16_t c)
{
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  return -1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

template <class Ch>
int hexRunValueOf(const Ch* p)
{
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexDigitValue(static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(p[i])));
    if (digit < 0)
      return -1;
    value = (value << 4) | digit;
  }
  return value;
}

template <class Ch>
bool isUnicodeEscapeAt(const Ch* p, std::ptrdiff_t available)
{
  return available >= 7 && p[0] == '\\' && p[1] == 'U' && p[2] == '+' && hexRunValueOf(p + 3) >= 0;
}

template <class Ch>
bool isMultiByteEscapeAt(const Ch* p, std::ptrdiff_t available)
{
  return available >= 8 && p[0] == '\\' && p[1] == 'M' && p[2] == '+' && p[3] >= '1' && p[3] <= '5' &&
         hexRunValueOf(p + 4) >= 0;
}

template <class Out>
void appendHexEscape(Out& out, char letter, char digit, unsigned value)
{
  out.append('\\');
  out.append(letter);
  out.append('+');
  if (digit)
    out.append(digit);
  for (int shift = 12; shift >= 0; shift -= 4)
    out.append(kHexDigits[(value >> shift) & 0xF]);
}

void checkTextArguments(const void* text, int length)
{
  if (length < 0 || (!text && length > 0))
    throw QvError(eInvalidInput);
}

struct BigFontName
{
  const char16_t* fileName;
  int kind;
};
constexpr BigFontName kBigFontNames[] = {
    {u"@extfont2.shx", 1}, {u"bigfont.shx", 1},  {u"chineset.shx", 2}, {u"extfont.shx", 1},
    {u"extfont2.shx", 1},  {u"gbcbig.shx", 5},   {u"whgdtxt.shx", 3},  {u"whgtxt.shx", 3},
    {u"whtgtxt.shx", 3},   {u"whtmtxt.shx", 3},
};

struct CharsetCodePage
{
  int charset;
  int codePage;
};
constexpr CharsetCodePage kCharsetCodePages[] = {
    {0, 30},   {128, 38}, {129, 40}, {134, 39}, {136, 41}, {161, 32}, {162, 33},
    {177, 34}, {178, 35}, {186, 36}, {204, 29}, {222, 37}, {238, 28},
};

bool isUtf8Continuation(unsigned char byte)
{
  return (byte & 0xC0) == 0x80;
}

}

const QvCodePageDescriptor& QvCodePageRegistry::codePageDescriptor(unsigned id)
{
  return kDescriptors[id < kCodePageCount ? id : 0];
}

int QvCodePageRegistry::bigFontKind(const QvString& fileName)
{
  for (const BigFontName& entry : kBigFontNames) {
    if (qvStrICmp(fileName.text(), entry.fileName) == 0)
      return entry.kind;
  }
  return -1;
}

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

int windowsCodePageOf(int id)
{
  return descriptorOf(normalizeCodePageId(id)).systemCodePage;
}

bool isCodePageAvailable(int id)
{
  return t_converters.converter(windowsCodePageOf(id), true) != kNoConverter;
}

bool isLeadByteInCodePage(std::uint8_t byte, int id)
{
  return isLeadByteOfNormalized(byte, normalizeCodePageId(id));
}

int codePageToUnicode(std::uint16_t code, int id, char16_t* out)
{
  const int normalizedId = normalizeCodePageId(id);
  const QvCodePageDescriptor& descriptor = descriptorOf(normalizedId);
  const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
  // A high byte that does not lead a pair is dropped.
  const bool pair = bytes[0] != 0 && isLeadByteOfNormalized(bytes[0], normalizedId);
  char16_t ch;
  if (decodeBytes(descriptor.systemCodePage, pair ? bytes : bytes + 1, pair ? 2 : 1, ch) == Decoded::character) {
    *out = ch;
    return eOk;
  }
  if (!descriptor.byteTable || code > 0xFF)
    return eCodepageNotFound;
  *out = code < 0x80 ? static_cast<char16_t>(code) : descriptor.byteTable[code - 0x80];
  return eOk;
}

int unicodeToCodePage(char16_t ch, int id, std::uint16_t* out)
{
  const int normalizedId = normalizeCodePageId(id);
  if (encodeCharacter(normalizedId, ch, *out))
    return eOk;
  const QvCodePageDescriptor& descriptor = descriptorOf(normalizedId);
  if (!descriptor.byteTable)
    return eCodepageNotFound;
  if (ch < 0x80) {
    *out = ch;
    return eCodepageNotFound;
  }
  for (int i = 0; i < 128; ++i) {
    if (descriptor.byteTable[i] == ch) {
      *out = static_cast<std::uint16_t>(0x80 + i);
      return eOk;
    }
  }
  return eCodepageNotFound;
}

void multiByteToUnicode(int id, const char* text, int length, QvArray<char16_t>& out)
{
  checkTextArguments(text, length);
  const char* p = text;
  const char* end = text + length;
  while (p < end && *p) {
    const std::ptrdiff_t available = end - p;
    if (isUnicodeEscapeAt(p, available)) {
      out.append(static_cast<char16_t>(hexRunValueOf(p + 3)));
      p += 7;
      continue;
    }
    if (isMultiByteEscapeAt(p, available)) {
      const auto code = static_cast<std::uint16_t>(hexRunValueOf(p + 4));
      char16_t ch;
      if (codePageToUnicode(code, codePageOfEscapeDigit(p[3]), &ch) == eOk) {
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
    // A lead byte without its trail byte stands alone and fails below.
    std::uint16_t code = byte;
    if (isDoubleByteId(id) && available > 1 && p[1] != 0 && isLeadByteInCodePage(byte, id)) {
      code = static_cast<std::uint16_t>((byte << 8) | static_cast<unsigned char>(p[1]));
      p += 2;
    }
    else {
      ++p;
    }
    // A byte table answers 0 for a byte the code page leaves unassigned; taken as a
    // character, it would end the text there.
    char16_t ch;
    if (codePageToUnicode(code, id, &ch) == eOk && ch != 0) {
      out.append(ch);
    }
    else if (const char16_t digit = escapeDigitOfCodePage(id); digit != u'0') {
      appendHexEscape(out, 'M', static_cast<char>(digit), code);
    }
    else {
      out.append(u'?');
    }
  }
  out.append(0);
}

void unicodeToMultiByte(int id, const char16_t* text, int length, QvArray<char>& out)
{
  checkTextArguments(text, length);
  const char16_t* p = text;
  const char16_t* end = text + length;
  while (p < end && *p) {
    const std::ptrdiff_t available = end - p;
    const int escapeLength = isUnicodeEscapeAt(p, available) ? 7 : isMultiByteEscapeAt(p, available) ? 8 : 0;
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
    if (unicodeToCodePage(ch, id, &code) == eOk) {
      if (code >> 8)
        out.append(static_cast<char>(code >> 8));
      out.append(static_cast<char>(code & 0xFF));
    }
    else {
      appendUnicodeEscape(out, ch);
    }
  }
  out.append(0);
}

int codePageOfCharset(int charset)
{
  const int set = charset & 0xFFFF;
  for (const CharsetCodePage& entry : kCharsetCodePages) {
    if (entry.charset == set)
      return entry.codePage;
  }
  return 0;
}

int codePageOfBigFont(const QvString& fileName)
{
  QvString name = fileName;
  if (name.findFirstChar(u'.') < 0)
    name += u".shx";
  switch (QvCodePageRegistry::bigFontKind(name)) {
  case 1: return 38;
  case 2: return 41;
  case 3: return 40;
  case 5: return 39;
  default: return 0;
  }
}

void decodeUtf8(const char* text, int length, QvArray<char16_t>& out)
{
  checkTextArguments(text, length);
  if (!text) {
    out.append(0);
    return;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // Without a length the terminating zero bounds the text: it is no continuation byte,
  // so no sequence reaches past it.
  const std::ptrdiff_t limit = length > 0 ? length : PTRDIFF_MAX;
  std::ptrdiff_t i = 0;
  while (i < limit && p[i]) {
    const std::ptrdiff_t available = limit - i;
    const unsigned b0 = p[i];
    if (b0 >= 0xF0 && b0 <= 0xF4 && available >= 4 && isUtf8Continuation(p[i + 1]) &&
        isUtf8Continuation(p[i + 2]) && isUtf8Continuation(p[i + 3])) {
      const unsigned value = ((b0 & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
                             (p[i + 3] & 0x3F);
      if (value >= 0x10000 && value <= 0x10FFFF) {
        out.append(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
        out.append(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        i += 4;
        continue;
      }
    }
    if ((b0 & 0xE0) == 0xE0 && available >= 3 && isUtf8Continuation(p[i + 1]) && isUtf8Continuation(p[i + 2])) {
      out.append(static_cast<char16_t>(((b0 & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F)));
      i += 3;
    }
    else if ((b0 & 0xC0) == 0xC0 && available >= 2 && isUtf8Continuation(p[i + 1])) {
      out.append(static_cast<char16_t>(((b0 & 0x1F) << 6) | (p[i + 1] & 0x3F)));
      i += 2;
    }
    else {
      out.append(static_cast<char16_t>(b0));
      ++i;
    }
  }
  out.append(0);
}

void encodeUtf8(const char16_t* text, int length, QvArray<char>& out)
{
  checkTextArguments(text, length);
  if (!text) {
    out.append(0);
    return;
  }
  const std::ptrdiff_t limit = length > 0 ? length : PTRDIFF_MAX;
  for (std::ptrdiff_t i = 0; i < limit && text[i]; ++i) {
    const unsigned c = text[i];
    if (c < 0x80) {
      out.append(static_cast<char>(c));
    }
    else if (c < 0x800) {
      out.append(static_cast<char>(0xC0 | (c >> 6)));
      out.append(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < limit && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      const unsigned value = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      out.append(static_cast<char>(0xF0 | (value >> 18)));
      out.append(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
      out.append(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
      out.append(static_cast<char>(0x80 | (value & 0x3F)));
      ++i;
    }
    else {
      out.append(static_cast<char>(0xE0 | (c >> 12)));
      out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.append(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  out.append(0);
}

bool isUnicodeEscape(const char* p, std::ptrdiff_t available)
{
  return isUnicodeEscapeAt(p, available);
}

bool isUnicodeEscape(const char16_t* p, std::ptrdiff_t available)
{
  return isUnicodeEscapeAt(p, available);
}

bool isMultiByteEscape(const char* p, std::ptrdiff_t available)
{
  return isMultiByteEscapeAt(p, available);
}

bool isMultiByteEscape(const char16_t* p, std::ptrdiff_t available)
{
  return isMultiByteEscapeAt(p, available);
}

int hexRunValue(const char* p)
{
  return hexRunValueOf(p);
}

int hexRunValue(const char16_t* p)
{
  return hexRunValueOf(p);
}

int codePageOfEscapeDigit(char16_t digit)
{
  const int low = digit & 0xFF;
  return low >= '1' && low <= '5' ? kEscapeCodePages[low - '1'] : 0;
}

char16_t escapeDigitOfCodePage(int id)
{
  const int canonicalId = id == 22 ? 38 : id;
  for (int i = 0; i < 5; ++i) {
    if (kEscapeCodePages[i] == canonicalId)
      return static_cast<char16_t>(u'1' + i);
  }
  return u'0';
}

void appendUnicodeEscape(QvArray<char>& out, char16_t ch)
{
  appendHexEscape(out, 'U', 0, ch);
}

void appendMultiByteEscape(QvArray<char>& out, char16_t digit, std::uint16_t code)
{
  appendHexEscape(out, 'M', static_cast<char>(digit), code);
}
